// LuaReflection.LuaValueInfo: a field or property of a host type found by
// the reflection path, read and written through its accessors' reflection
// invokers. Values written are converted for the member's type; values read
// pass through ConvertEnum.
#pragma once

#include "luabridge/HostMember.h"
#include "luabridge/HostObject.h"
#include "luabridge/HostValue.h"

#include <string_view>

namespace LuaReflection
{

class LuaValueInfo final : public HostObject
{
public:
    // getter or setter may be null, not both.
    LuaValueInfo(std::string_view name, const HostMember* getter, const HostMember* setter);
    const HostType& GetHostType() const override;

    // The getter's static flag, else the setter's.
    bool IsStatic() const;
    // object null for a static member. Throws "Can not get write-only
    // property: {0}" without getter.
    HostValue GetValue(const HostValue& object) const;
    // Throws "Can not set read-only property: {0}" without setter.
    void SetValue(const HostValue& object, const HostValue& value) const;

private:
    std::string_view m_name;
    const HostMember* m_getter;
    const HostMember* m_setter;
};

} // namespace LuaReflection

KT_HOST_TYPE(LuaReflection::LuaValueInfo);
