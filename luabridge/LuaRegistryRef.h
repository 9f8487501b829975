// LuaRegistryRef: a Lua value that the host keeps beyond the call that
// handed it over (above all a callback function), held as a reference in the
// Lua registry. It remembers the state it was taken in, pushes the value on
// demand and is released either explicitly (Unref) or, when the host drops
// a wrapper that still holds a reference, by its destructor, which hands the
// release to the main thread (MainThreadTask::RunAsync) and touches neither
// Lua nor the bridge itself; it may run on any thread.
//
// A reference belongs to one Lua state. The state is told by an identity
// kept in its own registry, not by its address, so that a state created
// after a restart at the address of the old one is not taken for it (nor is
// a coroutine of the same state taken for another state).
//
// Held with shared ownership (std::shared_ptr); made by CreateRef.
#pragma once

#include "luabridge/HostObject.h"
#include "luabridge/LuaDLL.h"
#include "util/NullableString.h"

#include <cstdint>
#include <memory>

class LuaRegistryRef : public HostObject
{
public:
    // No reference and no state until Init.
    LuaRegistryRef() = default;
    ~LuaRegistryRef() override;
    LuaRegistryRef(const LuaRegistryRef&) = delete;
    LuaRegistryRef& operator=(const LuaRegistryRef&) = delete;

    // Takes the value on top of the stack (popped) into the registry; nil
    // gives the number LUA_REFNIL.
    static std::shared_ptr<LuaRegistryRef> CreateRef(lua_State* L) { return CreateRef<LuaRegistryRef>(L); }
    template <class M> static std::shared_ptr<M> CreateRef(lua_State* L)
    {
        return CreateRef<M>(L, LuaDLL::luaL_ref(L, LUA_REGISTRYINDEX));
    }
    // Wraps an existing reference number; takes no new reference.
    template <class M> static std::shared_ptr<M> CreateRef(lua_State* L, int refValue)
    {
        auto wrapper = std::make_shared<M>();
        wrapper->Init(L, refValue);
        return wrapper;
    }

    // Stores the state and the number; with the LuaRegistryRefTrace switch on
    // also records where the reference was taken ("Traceback: " + host stack
    // + "\n" + Lua traceback).
    void Init(lua_State* L, int refValue);
    // Pushes the referenced value (nil for LUA_REFNIL). Without a reference
    // it logs "LuaError: try to pushValue when refValue is invalid", for a
    // reference of another state "LuaError: try to pushValue after LuaState
    // changed", and pushes nil.
    void PushValue(lua_State* L) const;
    // Releases the reference in L's state. A reference of another state is
    // not released but logged ("LuaError: try to dispose after LuaState
    // changed"). Afterwards the wrapper holds nothing and its destructor
    // releases nothing; a second call does nothing.
    virtual void Unref(lua_State* L);

    // Forgets a reference of a state that has been closed (its registry went
    // with it) without touching Lua; the destructor then releases nothing.
    void Abandon()
    {
        m_L = nullptr;
        m_refValue = LUA_NOREF;
    }

    int refValue() const { return m_refValue; }
    bool hasRef() const { return m_refValue != LUA_NOREF; }
    bool hasNonNilRef() const { return m_refValue != LUA_NOREF && m_refValue != LUA_REFNIL; }
    lua_State* State() const { return m_L; }
    // Whether the reference was taken in L's state (not one closed before).
    bool BelongsTo(lua_State* L) const { return m_stateId != 0 && StateIdentity(L) == m_stateId; }
    // Where the reference was taken; null unless traced.
    const KTString& StackTrace() const { return m_stackTrace; }

    // The debug switch that records where references are taken.
    static bool LuaRegistryRefTrace();
    static void SetLuaRegistryRefTrace(bool on);

    // The identity of L's state, the same for all its coroutines.
    static std::uint64_t StateIdentity(lua_State* L);

    const HostType& GetHostType() const override;

protected:
    // For LuaDelegate, whose dropped reference is released together with its
    // delegate-table entry.
    explicit LuaRegistryRef(bool isDelegate) : m_isDelegate(isDelegate) {}

    std::uint64_t StateId() const { return m_stateId; }
    // Logs the release of a reference of another state.
    static void LogStateChanged();

private:
    // The release that a destructor posted, on the main thread.
    static void ReleaseDropped(std::uint64_t stateId, int refValue, bool isDelegate);

    lua_State* m_L = nullptr;
    int m_refValue = LUA_NOREF;
    KTString m_stackTrace;
    std::uint64_t m_stateId = 0;
    bool m_isDelegate = false;
};

KT_HOST_TYPE(LuaRegistryRef);
