// The host array's own Lua functions. Position 1 that holds no array is the
// error "nullobj call" with the Lua traceback; a wrong number of indices, an
// index out of range and a value the element does not take are host
// exceptions (their text and the traceback).
//
// Host arrays are one-dimensional, so of the index forms (one, two or three
// indices, or any other number as an index list) only one index reaches an
// element; every other number of indices fails on the array's rank.
#include "luabridge/reflection/HostArrayLua.h"

#include "luabridge/LuaDLL.h"
#include "luabridge/LuaStatic.h"
#include "luabridge/reflection/DescriptorCall.h"
#include "luabridge/reflection/HostContainers.h"
#include "luabridge/reflection/ReflectionException.h"
#include "luabridge/reflection/ReflectionUtils.h"
#include "luabridge/reflection/ReflectionValue.h"

#include <string>
#include <vector>

namespace
{

// Positions first to last as checked integers.
std::vector<int> ReadIndices(lua_State* L, int first, int last)
{
    std::vector<int> indices;
    for (int position = first; position <= last; ++position)
        indices.push_back(LuaDLL::luaL_checkinteger(L, position));
    return indices;
}

int SingleIndex(const std::vector<int>& indices)
{
    if (indices.size() != 1)
        throw ReflectionException("Wrong number of indices: " + std::to_string(indices.size()) +
                                  " given for an array of rank 1");
    return indices.front();
}

// The value as the stored element's type when both are present and their
// types differ: numbers through the reflection path's conversion (integers
// rounded half to even); a value that does not become that type fails.
HostValue ForStoredElement(const HostValue& value, const HostValue& stored)
{
    const HostType* storedType = ReflectionValue::TypeOfValue(stored);
    const HostType* valueType = ReflectionValue::TypeOfValue(value);
    if (storedType == nullptr || valueType == nullptr || valueType->IsSubtypeOf(*storedType))
        return value;
    HostValue converted =
        LuaReflection::ReflectionUtils::Convert(ReflectionValue::Unboxed(value), storedType);
    const HostType* convertedType = ReflectionValue::TypeOfValue(converted);
    if (convertedType == nullptr || !convertedType->IsSubtypeOf(*storedType))
        ReflectionValue::ThrowMismatch(value, *storedType);
    return converted;
}

} // namespace

int HostArrayLua::GetValue(lua_State* L)
{
    const HostArray* array = LuaReflection::CheckDescriptor<HostArray>(L);
    const std::vector<int> indices = ReadIndices(L, 2, LuaDLL::lua_gettop(L));
    ReflectionValue::PushValue(L, array->GetValue(SingleIndex(indices)));
    return 1;
}

int HostArrayLua::SetValue(lua_State* L)
{
    HostArray* array = LuaReflection::CheckDescriptor<HostArray>(L);
    const int last = LuaDLL::lua_gettop(L);
    const HostValue value = LuaStatic::GetValue(L, last);
    const int index = SingleIndex(ReadIndices(L, 2, last - 1));
    array->SetValue(ForStoredElement(value, array->GetValue(index)), index);
    return 0;
}
