// LuaReflection.LuaMethodInfo: a method of a host type found by the
// reflection path. Its parameters are read once, and its result array is
// made once, at construction: one slot for the result when the method
// returns a value, one per by-reference and output parameter; every call
// refills it. (The Lua function Invoke copies the results out before it
// pushes any, so a call that re-enters through the same descriptor while
// they are pushed cannot change them.)
#pragma once

#include "luabridge/HostMember.h"
#include "luabridge/HostObject.h"
#include "luabridge/HostValue.h"
#include "luabridge/reflection/ReflectionUtils.h"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace LuaReflection
{

class LuaMethodInfo final : public HostObject
{
public:
    explicit LuaMethodInfo(const HostMember& method);
    const HostType& GetHostType() const override;

    bool IsStatic() const { return m_methodInfo.isStatic; }
    std::string_view Name() const { return m_methodInfo.memberName; }
    std::span<const ReflectionParameter> Parameters() const { return m_parameterInfoArray; }
    // True when the types match the non-output parameters in order, each
    // the parameter's type or a subtype of it, none left over.
    bool IsMatch(std::span<const HostType* const> types) const;
    // Calls the method on object (ignored for a static method) with the
    // values of the non-output parameters, converted for them. Throws
    // "'{0}' arguments number mismatch, {1} expected, got {2}". The result
    // array: the result (after ConvertEnum), then each by-reference and
    // output value after the call; null when there is none.
    const std::vector<HostValue>* Invoke(const HostValue& object, std::span<const HostValue> parameters);

private:
    const HostMember& m_methodInfo;
    std::vector<ReflectionParameter> m_parameterInfoArray;
    std::optional<std::vector<HostValue>> m_returnValues;
};

} // namespace LuaReflection

KT_HOST_TYPE(LuaReflection::LuaMethodInfo);
