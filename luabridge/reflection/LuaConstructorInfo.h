// LuaReflection.LuaConstructorInfo: a constructor of a host type found by
// the reflection path, called through its reflection invoker.
#pragma once

#include "luabridge/HostMember.h"
#include "luabridge/HostObject.h"
#include "luabridge/HostValue.h"
#include "luabridge/reflection/ReflectionUtils.h"

#include <span>
#include <vector>

namespace LuaReflection
{

class LuaConstructorInfo final : public HostObject
{
public:
    LuaConstructorInfo(const HostType& type, const HostMember& constructor);
    const HostType& GetHostType() const override;

    std::span<const ReflectionParameter> Parameters() const { return m_parameterInfoArray; }
    // The new object, made with the values converted for the parameters.
    // Throws "'{0}' arguments number mismatch, {1} expected, got {2}".
    HostValue Invoke(std::span<const HostValue> parameters) const;

private:
    const HostType& m_type;
    const HostMember& m_constructorInfo;
    std::vector<ReflectionParameter> m_parameterInfoArray;
};

} // namespace LuaReflection

KT_HOST_TYPE(LuaReflection::LuaConstructorInfo);
