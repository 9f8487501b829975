// Calling a method through the reflection path, and the Lua functions of
// LuaReflection.LuaMethodInfo.
#include "luabridge/reflection/LuaMethodInfo.h"

#include "luabridge/LuaBind.h"
#include "luabridge/reflection/DescriptorCall.h"
#include "luabridge/reflection/ReflectionValue.h"

namespace LuaReflection
{

LuaMethodInfo::LuaMethodInfo(const HostMember& method)
    : m_methodInfo(method), m_parameterInfoArray(ReflectionUtils::ParametersOf(method))
{
    // A method that returns a number and has one input and one output parameter gets 1 + 1 = 2
    // slots. Invoke must fill the slots by the same two tests, or its index would run past the
    // array.
    std::size_t slots = method.signature->result.kind != HostValueKind::Void ? 1 : 0;
    for (const ReflectionParameter& parameter : m_parameterInfoArray)
        slots += parameter.mode != HostParamMode::In ? 1 : 0;
    // With no slots the optional stays empty, which is how Invoke knows that it has nothing to
    // hand back.
    if (slots > 0)
        m_returnValues.emplace(slots);
}

const HostType& LuaMethodInfo::GetHostType() const
{
    return TypeOf<LuaMethodInfo>();
}

bool LuaMethodInfo::IsMatch(std::span<const HostType* const> types) const
{
    // next counts the given types used so far; it falls behind the parameter position once an
    // output parameter is skipped.
    std::size_t next = 0;
    for (const ReflectionParameter& parameter : m_parameterInfoArray)
    {
        if (parameter.mode == HostParamMode::Out)
            continue;
        // Fails when the given types run out early and for a null type, which matches no
        // parameter.
        if (next >= types.size() || types[next] == nullptr || !types[next]->IsSubtypeOf(*parameter.type))
            return false;
        ++next;
    }
    // Given types left over mean that the caller wants a longer parameter list.
    return next == types.size();
}

const std::vector<HostValue>* LuaMethodInfo::Invoke(const HostValue& object,
                                                    std::span<const HostValue> parameters)
{
    // The vector has one element for each parameter, with output ones left empty, so the invoker
    // can write its by-reference and output values back into it.
    std::vector<HostValue> arguments =
        ReflectionUtils::PlaceArguments(Name(), m_parameterInfoArray, parameters);
    HostValue result = m_methodInfo.invoke(m_methodInfo.isStatic ? HostValue() : object, arguments);
    if (!m_returnValues)
        return nullptr;
    // The caller gets a pointer into this descriptor, so the values last only until the next
    // Invoke or the descriptor's end.
    std::vector<HostValue>& values = *m_returnValues;
    std::size_t next = 0;
    if (m_methodInfo.signature->result.kind != HostValueKind::Void)
        values[next++] = ReflectionUtils::ConvertEnum(result);
    // By-reference and output values follow in parameter order. For a method with a result and the
    // parameters (In, Out, Ref), the slots hold the result, arguments[1] and arguments[2].
    for (std::size_t i = 0; i < m_parameterInfoArray.size(); ++i)
    {
        if (m_parameterInfoArray[i].mode != HostParamMode::In)
            values[next++] = ReflectionUtils::ConvertEnum(arguments[i]);
    }
    return &values;
}

namespace
{

int InvokeBody(lua_State* L)
{
    LuaMethodInfo* info = CheckDescriptor<LuaMethodInfo>(L);
    int first = 2;
    HostValue object;
    // An instance method takes its object at position 2 and its values from 3 on; a static one has
    // no object, so its values start at 2.
    if (!info->IsStatic())
    {
        object = LuaStatic::GetValue(L, 2);
        first = 3;
    }
    std::vector<HostValue> parameters;
    for (int i = first; i <= LuaDLL::lua_gettop(L); ++i)
        parameters.push_back(LuaStatic::GetValue(L, i));
    const std::vector<HostValue>* shared = info->Invoke(object, parameters);
    if (shared == nullptr)
        return 0;
    // Copied out before the first push: pushing a value may run Lua code
    // that calls this descriptor again and refills its array.
    const std::vector<HostValue> results = *shared;
    for (const HostValue& value : results)
        ReflectionValue::PushValue(L, value);
    // The count includes null results, so each value keeps its position among the Lua results.
    return static_cast<int>(results.size());
}

int IsMatchBody(lua_State* L)
{
    const LuaMethodInfo* info = CheckDescriptor<LuaMethodInfo>(L);
    std::vector<const HostType*> types;
    // Each argument has to be a type handle; type names are not looked up here, unlike in
    // ReflectionUtils' GetMethodInfo.
    for (int i = 2; i <= LuaDLL::lua_gettop(L); ++i)
        types.push_back(&LuaStatic::CheckRequiredObj<HostTypeObject>(L, i).Type());
    LuaDLL::lua_pushboolean(L, info->IsMatch(types));
    return 1;
}

int IsStaticBody(lua_State* L)
{
    LuaDLL::lua_pushboolean(L, CheckDescriptor<LuaMethodInfo>(L)->IsStatic());
    return 1;
}

} // namespace

} // namespace LuaReflection

KT_BIND_CLASS(LuaReflection::LuaMethodInfo, HostObject, "LuaReflection.LuaMethodInfo", true,
              LuaBind::Function("Invoke", &LuaCFunction<&LuaReflection::InvokeBody>),
              LuaBind::Function("IsMatch", &LuaCFunction<&LuaReflection::IsMatchBody>),
              LuaBind::Function("get_IsStatic", &LuaCFunction<&LuaReflection::IsStaticBody>));
