// Calling a constructor through the reflection path, and the Lua function
// of LuaReflection.LuaConstructorInfo.
#include "luabridge/reflection/LuaConstructorInfo.h"

#include "luabridge/LuaBind.h"
#include "luabridge/reflection/DescriptorCall.h"
#include "luabridge/reflection/ReflectionValue.h"

namespace LuaReflection
{

// Type and constructor are kept by reference and must outlive this descriptor; only the parameter
// list is its own copy.
LuaConstructorInfo::LuaConstructorInfo(const HostType& type, const HostMember& constructor)
    : m_type(type), m_constructorInfo(constructor),
      m_parameterInfoArray(ReflectionUtils::ParametersOf(constructor))
{
}

const HostType& LuaConstructorInfo::GetHostType() const
{
    return TypeOf<LuaConstructorInfo>();
}

HostValue LuaConstructorInfo::Invoke(std::span<const HostValue> parameters) const
{
    // PlaceArguments checks the count and converts numbers; the type's short name stands for the
    // constructor in its mismatch message.
    std::vector<HostValue> arguments =
        ReflectionUtils::PlaceArguments(m_type.ShortName(), m_parameterInfoArray, parameters);
    // No instance exists yet, so an empty object is passed. Anything the invoker writes into
    // arguments is dropped with the vector, unlike in LuaMethodInfo::Invoke.
    return m_constructorInfo.invoke(HostValue(), arguments);
}

namespace
{

int InvokeBody(lua_State* L)
{
    const LuaConstructorInfo* info = CheckDescriptor<LuaConstructorInfo>(L);
    std::vector<HostValue> parameters;
    // Position 1 is the descriptor itself, so a call with the descriptor and two values gives two
    // parameters.
    for (int i = 2; i <= LuaDLL::lua_gettop(L); ++i)
        parameters.push_back(LuaStatic::GetValue(L, i));
    ReflectionValue::PushObject(L, info->Invoke(parameters));
    return 1;
}

} // namespace

} // namespace LuaReflection

KT_BIND_CLASS(LuaReflection::LuaConstructorInfo, HostObject, "LuaReflection.LuaConstructorInfo", true,
              LuaBind::Function("Invoke", &LuaCFunction<&LuaReflection::InvokeBody>));
