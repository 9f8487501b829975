// The released-instance cache under a manual clock of one second a frame:
// caching and taking back oldest first, eviction by count (the path's own
// oldest or the oldest overall), a count limit of 0, expiry by age through
// the sweep routine, objects other than scene objects, and the destroy
// callbacks: called once on eviction, released without a call when taken
// back or when they hold nil, dropped when their Lua state is gone.
#include "resources/ResCacheMan.h"

#include "luabridge/LuaState.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "util/MainThreadTask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// An empty component, needed because Init takes a behaviour on a scene object and because one test
// caches a component.
class Host : public Ostrel::Behaviour
{
};

class ResCacheManTest : public ::testing::Test
{
protected:
    // With a step of one second a frame, the tests can count ages in frames. The log handler
    // captures this fixture, so TearDown has to remove it before the fixture goes away.
    void SetUp() override
    {
        Ostrel::EngineLog::SetEchoToStderr(false);
        Ostrel::Engine::Instance().Reset();
        Ostrel::Engine::Instance().SetClock(std::make_unique<Ostrel::ManualClock>(1.0f));
        m_handler = Ostrel::EngineLog::AddHandler([this](const std::string& condition, const std::string&,
                                                         Ostrel::LogType) { m_logs.push_back(condition); });
        wLua::L = std::make_unique<LuaState>();
    }

    void TearDown() override
    {
        // The cache is cleared while the Lua state still exists, because its entries may hold
        // references into that state.
        ResCacheMan::ClearStaticState();
        wLua::L.reset();
        MainThreadTask::ClearStaticState();
        Ostrel::EngineLog::RemoveHandler(m_handler);
        Ostrel::Engine::Instance().Reset();
        Ostrel::EngineLog::SetEchoToStderr(true);
    }

    static ResCacheMan& Cache() { return ResCacheMan::Instance(); }

    // The 7 is the extra data that Taken() expects back. The returned pointer is plain: tests that
    // run frames until the object is destroyed hold a Handle instead.
    static Ostrel::SceneObject* Add(const std::string& path, const std::string& name,
                                    std::shared_ptr<LuaRegistryRef> callback = nullptr)
    {
        Ostrel::SceneObject* object = Ostrel::SceneObject::Create(name);
        Cache().AddResCache(path, object, 0, 7, std::move(callback));
        return object;
    }

    // A callback that counts its calls in the global "calls".
    static std::shared_ptr<LuaRegistryRef> Counter()
    {
        // "calls or 0" keeps a count already made, so several callbacks in one test add to the
        // same total, and it sets a new count after "calls" was nil.
        EXPECT_TRUE(wLua::L->DoString("calls = calls or 0; function counter() calls = calls + 1 end", true));
        LuaDLL::lua_getglobal(wLua::L->L(), "counter");
        return LuaRegistryRef::CreateRef(wLua::L->L());
    }

    // A real reference whose value is nil, which is a different case from an entry with no
    // callback at all.
    static std::shared_ptr<LuaRegistryRef> NilRef()
    {
        LuaDLL::lua_pushnil(wLua::L->L());
        return LuaRegistryRef::CreateRef(wLua::L->L());
    }

    static int Calls()
    {
        lua_State* L = wLua::L->L();
        LuaDLL::lua_getglobal(L, "calls");
        const int calls = static_cast<int>(LuaDLL::lua_tointeger(L, -1));
        // Empties the whole Lua stack, so repeated calls leave nothing behind on it.
        LuaDLL::lua_settop(L, 0);
        return calls;
    }

    bool LoggedLuaError() const
    {
        for (const std::string& line : m_logs)
        {
            if (line.find("LuaError") != std::string::npos)
                return true;
        }
        return false;
    }

    // Gives the name of the instance taken back, "-" when the path has none, or "dead" when an
    // entry came back but its object is gone. It also checks that the callback is not handed out
    // with the entry.
    static std::string Taken(const std::string& path)
    {
        ResCacheMan::entry ent;
        if (!Cache().FindResCache(path, ent))
            return "-";
        EXPECT_EQ(ent.extraData, 7);
        EXPECT_EQ(ent.destroyCallback, nullptr);
        return ent.res.Get() != nullptr ? ent.res->Name() : "dead";
    }

    int m_handler = 0;
    std::vector<std::string> m_logs;
};

TEST_F(ResCacheManTest, InstancesComeBackOldestFirstPerPath)
{
    Ostrel::Engine::Instance().RunFrame();
    Cache().Init(*Ostrel::SceneObject::Create("host")->AddComponent<Host>());
    Ostrel::SceneObject* first = Add("p", "first", Counter());
    Add("p", "second");
    Add("q", "other");
    EXPECT_EQ(first->GetTransform()->Parent(), Cache().ResCacheRoot());
    EXPECT_EQ(Cache().ResCacheRoot()->GetSceneObject()->Name(), "ResCacheRoot");
    EXPECT_EQ(Cache().CacheCount(), 3);
    EXPECT_EQ(Taken("p"), "first");
    EXPECT_EQ(Taken("p"), "second");
    EXPECT_EQ(Taken("p"), "-");
    EXPECT_EQ(Cache().CacheCount(), 1);
    // Filled with values that are not defaults, so the checks below show that a failed search
    // resets the entry instead of leaving old data in it.
    ResCacheMan::entry cleared{first, 5, 5, 1.0f, "x", NilRef()};
    EXPECT_FALSE(Cache().FindResCache("p", cleared));
    EXPECT_EQ(cleared.res.Get(), nullptr);
    EXPECT_EQ(cleared.resId, 0);
    EXPECT_EQ(cleared.destroyCallback, nullptr);
    EXPECT_EQ(Calls(), 0) << "taking back never calls the callback";
}

TEST_F(ResCacheManTest, AFullCacheEvictsThePathsOwnOldestOrTheOldestOverall)
{
    // With room for two, adding "c" under q evicts b although a is older, because q has an entry
    // of its own. Path r has none, so adding "d" falls back to a, the oldest of the cache. No
    // frame runs here: the eviction happens inside AddResCache.
    Cache().max_cache_count = 2;
    Ostrel::SceneObject* a = Add("p", "a", Counter());
    Ostrel::SceneObject* b = Add("q", "b", Counter());
    Add("q", "c");
    EXPECT_FALSE(a->IsMarkedForDestroy());
    EXPECT_TRUE(b->IsMarkedForDestroy()) << "the path's own oldest";
    Add("r", "d");
    EXPECT_TRUE(a->IsMarkedForDestroy()) << "the oldest overall";
    EXPECT_EQ(Cache().CacheCount(), 2);
    EXPECT_EQ(Calls(), 2);
    EXPECT_EQ(Taken("q"), "c");
    EXPECT_EQ(Taken("r"), "d");
}

TEST_F(ResCacheManTest, ALimitOfZeroKeepsAtMostOneEntry)
{
    Cache().max_cache_count = 0;
    // Each path differs from the one before it, so each add has to evict the entry of another
    // path. The new entry is still kept, which is why the count is 1 and not 0.
    for (const char* path : {"p", "q", "p", "r"})
    {
        Add(path, path);
        EXPECT_EQ(Cache().CacheCount(), 1) << path;
    }
    EXPECT_EQ(Taken("r"), "r");
}

TEST_F(ResCacheManTest, TheSweepDestroysEntriesOlderThanTheTimeLimit)
{
    Ostrel::Engine::Instance().RunFrame();
    // A Handle, because the object is really destroyed while frames run and a plain pointer would
    // dangle.
    const Ostrel::Handle<Ostrel::SceneObject> old(Add("p", "old"));
    Cache().Init(*Ostrel::SceneObject::Create("host")->AddComponent<Host>());
    // No frame runs between the two adds, so this is the time stamp of both entries.
    const float start = Ostrel::Time::ScaledTime();
    Add("q", "young");
    float gone = -1.0f;
    for (int frame = 0; frame < 20 && gone < 0.0f; ++frame)
    {
        Ostrel::Engine::Instance().RunFrame();
        if (old.Get() == nullptr)
            gone = Ostrel::Time::ScaledTime() - start;
    }
    // The age must pass 10 seconds; the upper bound adds one sweep interval of 2.732 and one
    // frame. In whole-second frames that leaves 11, 12 or 13.
    EXPECT_GT(gone, 10.0f);
    EXPECT_LE(gone, 10.0f + 2.732f + 1.0f);
    EXPECT_EQ(Cache().CacheCount(), 0) << "added in the same second, swept together";

    Add("p", "edge");
    const float added = Ostrel::Time::ScaledTime();
    Cache().max_cache_time = 3.0f;
    // Stops at an age of exactly 3 seconds. The comparison is strict, so the entry stays.
    while (Ostrel::Time::ScaledTime() < added + 3.0f)
        Ostrel::Engine::Instance().RunFrame();
    // Called directly, so the result does not depend on when the routine sweeps next.
    Cache().UpdateResCache();
    EXPECT_EQ(Cache().CacheCount(), 1) << "exactly the limit old survives";
    // Ages are measured in scaled time: ten frames at scale 0 add nothing, and one frame at scale
    // 1 brings the age to 4, over the limit of 3.
    Ostrel::Time::SetTimeScale(0.0f);
    for (int frame = 0; frame < 10; ++frame)
        Ostrel::Engine::Instance().RunFrame();
    Cache().UpdateResCache();
    EXPECT_EQ(Cache().CacheCount(), 1) << "game time stands still";
    Ostrel::Time::SetTimeScale(1.0f);
    Ostrel::Engine::Instance().RunFrame();
    Cache().UpdateResCache();
    EXPECT_EQ(Cache().CacheCount(), 0);
}

TEST_F(ResCacheManTest, OtherObjectsAreCachedWithoutReparenting)
{
    // Init comes first, so a null parent below means the owner was left alone and not that there
    // was no root to move it to.
    Cache().Init(*Ostrel::SceneObject::Create("host")->AddComponent<Host>());
    Ostrel::SceneObject* owner = Ostrel::SceneObject::Create("owner");
    const Ostrel::Handle<Host> component(owner->AddComponent<Host>());
    Cache().AddResCache("c", component.Get(), 0, 7, nullptr);
    EXPECT_EQ(owner->GetTransform()->Parent(), nullptr);
    Cache().RemoveAll();
    // The destruction takes effect during a frame. It removes the component alone and leaves the
    // scene object that carries it.
    Ostrel::Engine::Instance().RunFrame();
    EXPECT_EQ(component.Get(), nullptr);
    EXPECT_FALSE(owner->IsDestroyed());
}

TEST_F(ResCacheManTest, CallbacksRunOnceAndNeverForNilOrAClosedState)
{
    Add("p", "counted", Counter());
    Add("p", "nil", NilRef());
    Cache().RemoveAll();
    EXPECT_EQ(Calls(), 1);
    EXPECT_FALSE(LoggedLuaError()) << "a nil callback is not called";

    Add("p", "failing", Counter());
    // Must follow Counter(), which would set the global to 0 again. With "calls" nil, the addition
    // inside the callback raises a Lua error. The entry has to leave the cache all the same.
    ASSERT_TRUE(wLua::L->DoString("calls = nil", true));
    Cache().RemoveAll();
    EXPECT_TRUE(LoggedLuaError()) << "a failing callback is logged";
    EXPECT_EQ(Cache().CacheCount(), 0);

    // Drops the error logged just before, so the last check sees new lines alone.
    m_logs.clear();
    Add("p", "orphan", Counter());
    // The entry still holds its reference when the state closes, so RemoveAll must notice that and
    // skip the call.
    wLua::L.reset();
    Cache().RemoveAll();
    EXPECT_FALSE(LoggedLuaError());
    EXPECT_EQ(Cache().CacheCount(), 0);
}

} // namespace
