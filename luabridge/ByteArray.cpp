// Byte arrays for Lua and their two read-only properties.
#include "luabridge/ByteArray.h"

#include "luabridge/LuaCFunction.h"
#include "luabridge/LuaStatic.h"

#include <stdexcept>
#include <string>

namespace
{

// The ByteArray of the handle at 1; throws a host exception otherwise.
std::shared_ptr<const LuaDLL::Bytes> SelfBytes(lua_State* L)
{
    ObjectRef object;
    // Taken before the test, so a plain Lua value is named by its Lua type: a number at 1 gives
    // "ByteArray expected, got number".
    std::string got = *LuaDLL::luaL_typename(L, 1);
    if (LuaDLL::lua_type(L, 1) == LUA_TUSERDATA && LuaStatic::RawGetObj(LuaDLL::lua_touserdata(L, 1), object))
    {
        // The cast yields null for a null object or one of another class, and control goes on to
        // the error text.
        if (const auto* byteArray = dynamic_cast<const ByteArray*>(object.GetHostObject().get()))
            return byteArray->SharedBytes();
        if (const HostType* type = object.DynamicType(TypeOf<Ostrel::Object>()))
            got = type->FullName();
    }
    throw std::invalid_argument("ByteArray expected, got " + got);
}

int GetBytesBody(lua_State* L)
{
    const std::shared_ptr<const LuaDLL::Bytes> bytes = SelfBytes(L);
    const int count = static_cast<int>(bytes->size());
    LuaDLL::lua_createtable(L, count, 0);
    for (int i = 0; i < count; ++i)
    {
        LuaDLL::lua_pushinteger(L, (*bytes)[static_cast<std::size_t>(i)]);
        // The value lies on top and the table below it at -2; the call pops the value. Lua counts
        // from 1, so bytes {7, 255} become t[1] = 7 and t[2] = 255.
        LuaDLL::lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

int GetStringBody(lua_State* L)
{
    LuaDLL::lua_pushlstring(L, *SelfBytes(L));
    return 1;
}

constexpr HostMember kMembers[] = {
    {LuaMemberName("get_bytes"), &LuaCFunction<&GetBytesBody>},
    {LuaMemberName("get_string"), &LuaCFunction<&GetStringBody>},
};

} // namespace

KT_HOST_TYPE_INFO(ByteArray, HostObject, "ByteArray", true, kMembers);

ByteArray::ByteArray(LuaDLL::Bytes bytes) : m_bytes(std::make_shared<const LuaDLL::Bytes>(std::move(bytes)))
{
}

// Null is replaced by an empty array, so m_bytes is never null after construction and bytes() can
// dereference it unchecked.
ByteArray::ByteArray(std::shared_ptr<const LuaDLL::Bytes> bytes)
    : m_bytes(bytes != nullptr ? std::move(bytes) : std::make_shared<const LuaDLL::Bytes>())
{
}

const HostType& ByteArray::GetHostType() const
{
    return TypeOf<ByteArray>();
}
