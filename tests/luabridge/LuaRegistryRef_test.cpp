// Registry references and Lua delegates: taking, pushing and releasing,
// the release of dropped wrappers on the main thread (also from a worker
// thread), references of a replaced state, the trace switch, one delegate
// per function, and the queued release of a delegate that was made again.
#include "BridgeFixture.h"

#include <memory>
#include <string>
#include <thread>

namespace
{

// Checks the life of registry references by asking the registry itself: a test takes a reference
// to a global, releases or drops it, then compares the slot under its number with that global.
// Unref releases at once, while dropping the last shared_ptr only queues the release, which
// RunFrame carries out. Tests therefore look at the slot or the logs on both sides of a frame.
class RegistryRefs : public BridgeFixture
{
protected:
    void SetUp() override
    {
        BridgeFixture::SetUp();
        MainThreadTask::Init();
    }

    void TearDown() override
    {
        // The switch is static, and a failed ASSERT leaves a test before it turns the trace off
        // itself, so it is reset here for the tests that follow.
        LuaRegistryRef::SetLuaRegistryRefTrace(false);
        BridgeFixture::TearDown();
    }

    void RunFrame() { Ostrel::Engine::Instance().RunFrame(); }

    // A reference to a new table that is also the global name.
    std::shared_ptr<LuaRegistryRef> RefToGlobal(const char* name)
    {
        LuaDLL::lua_newtable(L);
        // lua_setglobal pops this copy; the original table stays on top for CreateRef, which takes
        // it off, so the stack ends at the height it had.
        LuaDLL::lua_pushvalue(L, -1);
        LuaDLL::lua_setglobal(L, name);
        return LuaRegistryRef::CreateRef(L);
    }

    // True while the registry still holds the global name under refValue.
    bool Holds(int refValue, const char* name)
    {
        // The comparison is raw, so no metamethod can make two objects look equal. The global must
        // still hold its object: if it were nil, an empty slot would count as a match.
        LuaDLL::lua_rawgeti(L, LUA_REGISTRYINDEX, refValue);
        LuaDLL::lua_getglobal(L, name);
        const bool same = LuaDLL::lua_rawequal(L, -1, -2) != 0;
        LuaDLL::lua_pop(L, 2);
        return same;
    }

    std::shared_ptr<LuaDelegate> DelegateOf(const char* global)
    {
        LuaDLL::lua_getglobal(L, global);
        auto delegate = LuaDelegate::ForFunction(L, -1);
        // ForFunction reads the function in place, so the value pushed by lua_getglobal is still
        // there to pop.
        LuaDLL::lua_pop(L, 1);
        return delegate;
    }

    // The number the delegate table holds for the global function, or -2.
    int DelegateTableEntry(const char* global)
    {
        LuaDLL::lua_rawgeti(L, LUA_REGISTRYINDEX, LuaStatic::m_DelegateReference);
        LuaDLL::lua_getglobal(L, global);
        // The table maps a function to its reference number. lua_rawget replaces the key with the
        // entry, leaving table and entry as the two values to pop.
        LuaDLL::lua_rawget(L, -2);
        const int entry = LuaDLL::lua_isnil(L, -1) ? LUA_NOREF : LuaDLL::lua_tointeger(L, -1);
        LuaDLL::lua_pop(L, 2);
        return entry;
    }
};

TEST_F(RegistryRefs, AReferenceToNilHasARefButNoValue)
{
    LuaDLL::lua_pushnil(L);
    const auto ref = LuaRegistryRef::CreateRef(L);
    // luaL_ref gives LUA_REFNIL for nil without using a slot. That differs from LUA_NOREF, so
    // hasRef holds here although hasNonNilRef does not.
    EXPECT_EQ(ref->refValue(), LUA_REFNIL);
    EXPECT_TRUE(ref->hasRef());
    EXPECT_FALSE(ref->hasNonNilRef());
    ref->PushValue(L);
    EXPECT_TRUE(LuaDLL::lua_isnil(L, -1));
    LuaDLL::lua_pop(L, 1);
    ref->Unref(L);
    EXPECT_FALSE(ref->hasRef());
    EXPECT_TRUE(m_logs.empty());
}

TEST_F(RegistryRefs, UnrefReleasesOnceAndLeavesAnInertWrapper)
{
    const int top = LuaDLL::lua_gettop(L);
    const auto ref = RefToGlobal("t");
    EXPECT_EQ(LuaDLL::lua_gettop(L), top);
    const int number = ref->refValue();
    ref->PushValue(L);
    LuaDLL::lua_getglobal(L, "t");
    EXPECT_TRUE(LuaDLL::lua_rawequal(L, -1, -2));
    LuaDLL::lua_settop(L, top);

    ref->Unref(L);
    EXPECT_FALSE(Holds(number, "t"));
    EXPECT_EQ(ref->State(), nullptr);
    ref->Unref(L); // nothing, and nothing logged
    EXPECT_TRUE(m_logs.empty());
    ref->PushValue(L);
    // Even an invalid reference pushes one value, nil, so callers can count on the same stack
    // height in both cases.
    EXPECT_TRUE(LuaDLL::lua_isnil(L, -1));
    LuaDLL::lua_pop(L, 1);
    EXPECT_TRUE(Logged(Ostrel::LogType::Error, "LuaError: try to pushValue when refValue is invalid"));
    RunFrame(); // no release was posted
    // The one error is that of PushValue above; neither the second Unref nor the frame added
    // another.
    EXPECT_EQ(CountLogs(Ostrel::LogType::Error), 1);
}

TEST_F(RegistryRefs, AReferenceDroppedOnAWorkerThreadIsReleasedOnTheMainThread)
{
    auto ref = RefToGlobal("t");
    const int number = ref->refValue();
    // Moving ref into the closure makes the worker the sole owner, so its reset drops the last
    // count there. The join comes before any Lua call, so the two threads never overlap.
    std::thread worker([dropped = std::move(ref)]() mutable { dropped.reset(); });
    worker.join();
    EXPECT_TRUE(Holds(number, "t")); // nothing touched Lua off the main thread
    RunFrame();
    EXPECT_FALSE(Holds(number, "t"));
    EXPECT_TRUE(m_logs.empty()); // untraced: released silently
}

TEST_F(RegistryRefs, WithTheTraceSwitchOnADroppedReferenceSaysWhereItWasTaken)
{
    // The traceback is recorded when a reference is taken, so the switch has to be on before
    // RefToGlobal.
    LuaRegistryRef::SetLuaRegistryRefTrace(true);
    auto ref = RefToGlobal("t");
    ASSERT_NE(ref->StackTrace(), nullptr);
    ref.reset();
    // The warning arrives with the drop itself, before any frame runs.
    ASSERT_EQ(m_logs.size(), 1u);
    EXPECT_EQ(m_logs[0].first, Ostrel::LogType::Warning);
    EXPECT_EQ(m_logs[0].second.rfind("lua registry ref released by gc: Traceback: ", 0), 0u)
        << m_logs[0].second;
    EXPECT_NE(m_logs[0].second.find("Lua traceback:"), std::string::npos);
    RunFrame();

    LuaRegistryRef::SetLuaRegistryRefTrace(false);
    auto silent = RefToGlobal("u");
    EXPECT_EQ(silent->StackTrace(), nullptr);
    silent.reset();
    RunFrame();
    EXPECT_EQ(m_logs.size(), 1u);
}

TEST_F(RegistryRefs, AReferenceOfAReplacedStateIsReportedNotReleased)
{
    auto old = RefToGlobal("t");
    auto dropped = RefToGlobal("u");
    // A restart: the old state goes, a new one (maybe at the same address)
    // comes.
    wLua::L.reset();
    LuaStatic::Clear();
    wLua::L = std::make_unique<LuaState>();
    L = wLua::L->L();
    LuaStatic::MakeObjectReferenceTable(L);
    LuaDLL::lua_newtable(L);
    // Takes a slot in the new registry that a number from the old state might equal; releasing
    // such a number here would free the wrong object.
    const int fresh = LuaDLL::luaL_ref(L, LUA_REGISTRYINDEX);

    old->PushValue(L);
    EXPECT_TRUE(LuaDLL::lua_isnil(L, -1));
    LuaDLL::lua_pop(L, 1);
    EXPECT_TRUE(Logged(Ostrel::LogType::Error, "LuaError: try to pushValue after LuaState changed"));
    old->Unref(L);
    EXPECT_TRUE(Logged(Ostrel::LogType::Error, "LuaError: try to dispose after LuaState changed"));
    EXPECT_FALSE(old->hasRef());

    dropped.reset();
    RunFrame();
    // One error each from PushValue, Unref and the queued release of the dropped reference.
    EXPECT_EQ(CountLogs(Ostrel::LogType::Error), 3);
    LuaDLL::lua_rawgeti(L, LUA_REGISTRYINDEX, fresh);
    EXPECT_TRUE(LuaDLL::lua_istable(L, -1)); // the new state's references are intact
    LuaDLL::lua_pop(L, 1);
}

TEST_F(RegistryRefs, AReferenceDroppedWithoutAStateIsForgotten)
{
    auto ref = RefToGlobal("t");
    wLua::L.reset();
    ref.reset();
    RunFrame();
    EXPECT_TRUE(m_logs.empty());
    // L pointed into the closed state, so both the host and L are renewed before the fixture's
    // teardown.
    wLua::L = std::make_unique<LuaState>();
    L = wLua::L->L();
}

TEST_F(RegistryRefs, OneFunctionHasOneDelegateWhileItLives)
{
    EXPECT_EQ(Run("f = function() end"), "ok");
    const auto first = DelegateOf("f");
    const auto again = DelegateOf("f");
    EXPECT_EQ(first, again);
    EXPECT_EQ(DelegateTableEntry("f"), first->refValue());
    EXPECT_EQ(LuaStatic::m_delegs.count(first->refValue()), 1u);

    // An explicit Unref clears both the delegate table and m_delegs, although first and again
    // still own the wrapper.
    first->Unref(L);
    EXPECT_EQ(DelegateTableEntry("f"), LUA_NOREF);
    EXPECT_TRUE(LuaStatic::m_delegs.empty());
    const auto fresh = DelegateOf("f");
    // Since first is still alive, a new wrapper cannot reuse its address, and the pointers must
    // differ.
    EXPECT_NE(fresh, first);
    EXPECT_TRUE(fresh->hasNonNilRef());
    EXPECT_TRUE(Holds(fresh->refValue(), "f"));
}

TEST_F(RegistryRefs, ADelegateMadeAgainBeforeTheQueuedReleaseKeepsItsReference)
{
    EXPECT_EQ(Run("f = function() return 'f' end"), "ok");
    auto first = DelegateOf("f");
    const int number = first->refValue();
    first.reset(); // its release is queued
    const auto again = DelegateOf("f");
    // Until the queue runs, the delegate table still maps f to the old number, so the new delegate
    // takes that number over.
    EXPECT_EQ(again->refValue(), number);

    RunFrame(); // the stale release runs
    EXPECT_TRUE(Holds(number, "f"));
    EXPECT_EQ(DelegateTableEntry("f"), number);
    EXPECT_EQ(DelegateOf("f"), again);
    again->PushValue(L);
    LuaDLL::lua_getglobal(L, "f");
    EXPECT_TRUE(LuaDLL::lua_rawequal(L, -1, -2));
    LuaDLL::lua_pop(L, 2);
    EXPECT_TRUE(m_logs.empty());
}

TEST_F(RegistryRefs, TwoQueuedReleasesOfOneNumberFreeItOnce)
{
    EXPECT_EQ(Run("f = function() end"), "ok");
    auto first = DelegateOf("f");
    const int number = first->refValue();
    first.reset();
    auto second = DelegateOf("f");
    ASSERT_EQ(second->refValue(), number);
    // Two releases of the same number are now queued, with no live delegate left to keep it.
    second.reset();
    RunFrame();
    EXPECT_FALSE(Holds(number, "f"));
    EXPECT_EQ(DelegateTableEntry("f"), LUA_NOREF);
    // A number freed twice would be handed out twice.
    LuaDLL::lua_newtable(L);
    const int a = LuaDLL::luaL_ref(L, LUA_REGISTRYINDEX);
    LuaDLL::lua_newtable(L);
    const int b = LuaDLL::luaL_ref(L, LUA_REGISTRYINDEX);
    EXPECT_NE(a, b);
}

} // namespace
