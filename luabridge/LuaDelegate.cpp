// Lua delegates: one wrapper and one reference number per live function, and
// their release.
#include "luabridge/LuaDelegate.h"

#include "luabridge/LuaStatic.h"

#include <stdexcept>

// Joins a Lua function to one C++ wrapper through two maps that share the registry number as their
// link: the Lua table behind LuaStatic::m_DelegateReference and the weak pointers in
// LuaStatic::m_delegs. ForFunction fills both, while Unref and ReleaseDropped undo both before the
// number goes back to the registry. That order matters, because ClearTableEntry finds the table
// key by reading the function out of the registry slot.
KT_HOST_TYPE_INFO(LuaDelegate, LuaRegistryRef, "LuaDelegate", false);

const HostType& LuaDelegate::GetHostType() const
{
    return TypeOf<LuaDelegate>();
}

std::shared_ptr<LuaDelegate> LuaDelegate::ForFunction(lua_State* L, int index)
{
    if (LuaStatic::m_DelegateReference == 0)
        throw std::logic_error("LuaDelegate: the object bridge's registry tables are not made");
    // Made absolute because the pushes below move relative indices: after one push, -1 would mean
    // the delegate table and not the function.
    const int function = LuaDLL::lua_absindex(L, index);
    LuaDLL::lua_rawgeti(L, LUA_REGISTRYINDEX, LuaStatic::m_DelegateReference);
    LuaDLL::lua_pushvalue(L, function);
    LuaDLL::lua_rawget(L, -2);
    if (LuaDLL::lua_type(L, -1) == LUA_TNUMBER)
    {
        const int refValue = LuaDLL::lua_tointeger(L, -1);
        LuaDLL::lua_pop(L, 2);
        std::weak_ptr<LuaDelegate>& slot = LuaStatic::m_delegs[refValue];
        std::shared_ptr<LuaDelegate> delegate = slot.lock();
        // The old wrapper is gone but its number is not yet released. If 7 is such a number, the
        // new wrapper takes over 7, and the queued ReleaseDropped for 7 then finds a live entry
        // and leaves it alone.
        if (delegate == nullptr)
        {
            delegate = CreateRef<LuaDelegate>(L, refValue);
            slot = delegate;
        }
        return delegate;
    }
    LuaDLL::lua_pop(L, 1);
    LuaDLL::lua_pushvalue(L, function);
    std::shared_ptr<LuaDelegate> delegate = CreateRef<LuaDelegate>(L);
    LuaStatic::m_delegs[delegate->refValue()] = delegate;
    LuaDLL::lua_pushvalue(L, function);
    LuaDLL::lua_pushinteger(L, delegate->refValue());
    LuaDLL::lua_rawset(L, -3);
    LuaDLL::lua_pop(L, 1);
    return delegate;
}

void LuaDelegate::Unref(lua_State* L)
{
    if (hasNonNilRef() && StateIdentity(L) == StateId())
    {
        ClearTableEntry(L, refValue());
        const auto found = LuaStatic::m_delegs.find(refValue());
        // An expired entry locks to null, which never equals this, so it stays for ReleaseDropped.
        if (found != LuaStatic::m_delegs.end() && found->second.lock().get() == this)
            LuaStatic::m_delegs.erase(found);
    }
    LuaRegistryRef::Unref(L);
}

void LuaDelegate::ReleaseDropped(lua_State* L, std::uint64_t stateId, int refValue)
{
    if (StateIdentity(L) != stateId)
    {
        LogStateChanged();
        return;
    }
    const auto found = LuaStatic::m_delegs.find(refValue);
    // Gone: the number was released already. Alive: made again meanwhile.
    if (found == LuaStatic::m_delegs.end() || !found->second.expired())
        return;
    LuaStatic::m_delegs.erase(found);
    ClearTableEntry(L, refValue);
    LuaDLL::luaL_unref(L, LUA_REGISTRYINDEX, refValue);
}

void LuaDelegate::ClearTableEntry(lua_State* L, int refValue)
{
    if (LuaStatic::m_DelegateReference == 0)
        return;
    LuaDLL::lua_rawgeti(L, LUA_REGISTRYINDEX, LuaStatic::m_DelegateReference);
    LuaDLL::lua_rawgeti(L, LUA_REGISTRYINDEX, refValue);
    // A nil key would make lua_rawset raise an error, so an empty registry slot ends the work
    // here.
    if (LuaDLL::lua_isnil(L, -1))
    {
        LuaDLL::lua_pop(L, 2);
        return;
    }
    LuaDLL::lua_pushnil(L);
    LuaDLL::lua_rawset(L, -3);
    LuaDLL::lua_pop(L, 1);
}
