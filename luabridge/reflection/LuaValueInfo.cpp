// Reading and writing a field or property through the reflection path, and
// the Lua functions of LuaReflection.LuaValueInfo.
#include "luabridge/reflection/LuaValueInfo.h"

#include "luabridge/LuaBind.h"
#include "luabridge/reflection/DescriptorCall.h"
#include "luabridge/reflection/ReflectionException.h"
#include "luabridge/reflection/ReflectionUtils.h"
#include "luabridge/reflection/ReflectionValue.h"

#include <string>

namespace LuaReflection
{

LuaValueInfo::LuaValueInfo(std::string_view name, const HostMember* getter, const HostMember* setter)
    : m_name(name), m_getter(getter), m_setter(setter)
{
}

const HostType& LuaValueInfo::GetHostType() const
{
    return TypeOf<LuaValueInfo>();
}

bool LuaValueInfo::IsStatic() const
{
    // Without this check the line below would read the flag through a null setter.
    if (m_getter == nullptr && m_setter == nullptr)
        throw ReflectionException("'" + std::string(m_name) + "' has no get and set method, impossible");
    return m_getter != nullptr ? m_getter->isStatic : m_setter->isStatic;
}

HostValue LuaValueInfo::GetValue(const HostValue& object) const
{
    if (m_getter == nullptr)
        throw ReflectionException("Can not get write-only property: " + std::string(m_name));
    // The getter is called with no arguments, and an enum result reaches the caller as a 32-bit
    // integer.
    return ReflectionUtils::ConvertEnum(m_getter->invoke(object, {}));
}

void LuaValueInfo::SetValue(const HostValue& object, const HostValue& value) const
{
    if (m_setter == nullptr)
        throw ReflectionException("Can not set read-only property: " + std::string(m_name));
    // The target type is the setter's first parameter, so a setter must have a signature with at
    // least one. Convert changes only doubles and passes other values on as they are.
    HostValue argument = ReflectionUtils::Convert(value, &m_setter->signature->params.front().typeOf());
    // The invoker takes a span of writable values, so it gets the local copy and the caller's
    // value stays untouched.
    m_setter->invoke(object, std::span<HostValue>(&argument, 1));
}

namespace
{

int GetValueBody(lua_State* L)
{
    const LuaValueInfo* info = CheckDescriptor<LuaValueInfo>(L);
    // A missing or nil object becomes an empty value, which is what a static member is read with.
    const HostValue object = LuaDLL::lua_isnoneornil(L, 2) ? HostValue() : LuaStatic::GetValue(L, 2);
    ReflectionValue::PushValue(L, info->GetValue(object));
    return 1;
}

int SetValueBody(lua_State* L)
{
    const LuaValueInfo* info = CheckDescriptor<LuaValueInfo>(L);
    const int count = LuaDLL::lua_gettop(L);
    HostValue object;
    HostValue value;
    // The argument count picks the form: descriptor, object and value for an instance member, or
    // descriptor and value for a static one. A nil object passed explicitly still counts, so the
    // three-argument form also reaches a static member. Any other count leaves both object and
    // value empty.
    if (count == 3)
    {
        object = LuaStatic::GetValue(L, 2);
        value = LuaStatic::GetValue(L, 3);
    }
    else if (count == 2)
        value = LuaStatic::GetValue(L, 2);
    info->SetValue(object, value);
    return 0;
}

int IsStaticBody(lua_State* L)
{
    // IsStatic throws when the descriptor has neither accessor, so nothing is pushed in that case.
    LuaDLL::lua_pushboolean(L, CheckDescriptor<LuaValueInfo>(L)->IsStatic());
    return 1;
}

} // namespace

} // namespace LuaReflection

KT_BIND_CLASS(LuaReflection::LuaValueInfo, HostObject, "LuaReflection.LuaValueInfo", true,
              LuaBind::Function("GetValue", &LuaCFunction<&LuaReflection::GetValueBody>),
              LuaBind::Function("SetValue", &LuaCFunction<&LuaReflection::SetValueBody>),
              LuaBind::Function("get_IsStatic", &LuaCFunction<&LuaReflection::IsStaticBody>));
