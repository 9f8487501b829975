// LuaDelegate: the registry reference made for a Lua function that is passed
// where a host argument of the general object type is expected. The
// delegate table (Lua: function -> reference number) and LuaStatic::m_delegs
// (number -> the live wrapper) make sure that one function keeps one number
// while its wrapper lives, and that the host gets the same wrapper each time
// it receives the function again.
//
// A number is released once: m_delegs keeps an entry for each number from
// its first wrapper until its release. The release that a dropped wrapper
// posted frees the number only when its entry still exists and no live
// wrapper uses it again; so a wrapper made again for the same function while
// that release was queued keeps a valid reference.
#pragma once

#include "luabridge/LuaRegistryRef.h"

#include <cstdint>
#include <memory>

class LuaDelegate final : public LuaRegistryRef
{
public:
    LuaDelegate() : LuaRegistryRef(true) {}

    // The delegate of the Lua function at index (found or made).
    static std::shared_ptr<LuaDelegate> ForFunction(lua_State* L, int index);

    // Also removes the function's entry from the delegate table.
    void Unref(lua_State* L) override;

    // The release posted for a dropped delegate, on the main thread.
    static void ReleaseDropped(lua_State* L, std::uint64_t stateId, int refValue);

    const HostType& GetHostType() const override;

private:
    // delegate table[registry[refValue]] = nil; the stack is left as found.
    static void ClearTableEntry(lua_State* L, int refValue);
};

KT_HOST_TYPE(LuaDelegate);
