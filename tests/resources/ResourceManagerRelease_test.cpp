// The resource manager's release side over the fixture bundles (a over b
// over c): the release routine over frames with DoDeleteUnusedAssetCache on
// and off and while the large-object-template lock is held, the keep rules
// of the unloads by path and of UnloadUsedAssetBundles, object-template
// release by reference count, a reload after UnloadAllResources with stale
// queued releases, a path loaded again after a clear that came while it
// loaded, and the listings and the log.
#include "tests/resources/ResourceFixture.h"

#include "luabridge/LuaDLL.h"

#include <functional>
#include <ostream>
#include <stdexcept>

namespace
{

// Adds waiting loads and cleanup to the fixture. The lock and the delete switch are static and
// would carry over into the next test.
class ResourceManagerReleaseTest : public ResourceFixture
{
protected:
    void TearDown() override
    {
        // The lock is freed whether or not a test still holds it, for instance after a failed
        // assertion. This comes before the base class cleans up, because releases do not run while
        // the lock is held exclusively.
        ResourceLoader::LargePrefabLock().UnlockExclusive();
        ResourceManager::SetDoDeleteUnusedAssetCache(true);
        ResourceFixture::TearDown();
    }

    // Loads a path and runs frames until it has called back; the callback writes to a local, so it
    // has to come before the return. A manual load gives an id that must be released, a GC-mode
    // load does not. The result holds a Handle, so callers can later see whether the asset was
    // destroyed.
    Result Load(const std::string& path, bool manually)
    {
        Result result;
        ResourceManager::AsyncLoadResourceEx(path, manually, kAsync, Into(result));
        EXPECT_TRUE(RunUntil([&] { return result.calls > 0; })) << path;
        return result;
    }

    // An entry can outlive its bundle, so finding the path is not enough.
    static bool HasBundle(const std::string& path)
    {
        const std::shared_ptr<AssetCache> cache = ResourceManager::FindAssetCache(path);
        return cache && cache->assetBundle.Get() != nullptr;
    }

    void MountAll() { Mount({{"a"}, {"b"}, {"c"}, {"kept"}, {"texture"}}); }
};

class ReleaseRoutineTest : public ResourceManagerReleaseTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(ReleaseRoutineTest, AReleasedTreeIsGivenBackWithinOneFrame)
{
    const bool deleteUnused = GetParam();
    ResourceManager::SetDoDeleteUnusedAssetCache(deleteUnused);
    MountAll();
    const Result a = Load("arts/a.rzbext", true);
    ASSERT_GT(a.id, 0);
    ASSERT_EQ(Ostrel::AssetBundle::LoadedCount(), 3);
    // Held by the test so that its "removed" flag can still be read after the manager has dropped
    // the entry.
    const std::shared_ptr<AssetCache> c = ResourceManager::FindAssetCache("arts/c.rzbext");
    ResourceManager::AsyncReleaseResourceManually(a.id);
    // Releasing a brings its own count and those of b and c to 0, and each of the three entries is
    // queued.
    ASSERT_EQ(ResourceManager::ManuallyReleaseQueue().size(), 3u);
    RunFrames(1);
    EXPECT_TRUE(ResourceManager::ManuallyReleaseQueue().empty()) << "one item per step within the budget";
    EXPECT_EQ(a.asset.Get(), nullptr) << "destroyed at once";
    EXPECT_EQ(Ostrel::AssetBundle::LoadedCount(), 0);
    // With deletion on, the entries leave the map. With it off they stay but are empty, which
    // IsFree confirms.
    for (const char* path : {"arts/a.rzbext", "arts/b.rzbext", "arts/c.rzbext"})
    {
        const std::shared_ptr<AssetCache> cache = ResourceManager::FindAssetCache(path);
        EXPECT_EQ(cache == nullptr, deleteUnused) << path;
        if (cache)
        {
            EXPECT_TRUE(cache->IsFree()) << path;
        }
    }
    EXPECT_EQ(c->removed, deleteUnused);
    // Both outcomes must allow a new load: a deleted entry is made anew and an empty one is filled
    // again.
    const Result again = Load("arts/a.rzbext", true);
    EXPECT_NE(again.asset.Get(), nullptr) << "loaded again from a deleted or an empty entry";
    ResourceManager::AsyncReleaseResourceManually(again.id);
}

INSTANTIATE_TEST_SUITE_P(DeleteUnused, ReleaseRoutineTest, ::testing::Bool());

TEST_F(ResourceManagerReleaseTest, ReleasesWaitWhileTheLargeLockIsHeldExclusively)
{
    MountAll();
    const Result a = Load("arts/a.rzbext", true);
    ASSERT_TRUE(ResourceLoader::LargePrefabLock().TryLockExclusive());
    ResourceManager::AsyncReleaseResourceManually(a.id);
    // Several frames pass to show that the queue is held back and not merely slow; the same work
    // takes one frame once the lock is free.
    RunFrames(5);
    EXPECT_EQ(ResourceManager::ManuallyReleaseQueue().size(), 3u);
    EXPECT_NE(a.asset.Get(), nullptr);
    ResourceLoader::LargePrefabLock().UnlockExclusive();
    RunFrames(1);
    EXPECT_TRUE(ResourceManager::ManuallyReleaseQueue().empty());
    EXPECT_EQ(a.asset.Get(), nullptr);
}

TEST_F(ResourceManagerReleaseTest, AReferencedInstanceIsLeftAloneByItsQueuedRelease)
{
    MountAll();
    const Result a = Load("arts/a.rzbext", true);
    // A second id for the same instance, which makes two references. Releasing the first leaves
    // one, so nothing is queued yet.
    const int copy = ResourceManager::DuplicateResourceManually(a.id);
    ResourceManager::AsyncReleaseResourceManually(a.id);
    EXPECT_TRUE(ResourceManager::ManuallyReleaseQueue().empty()) << "queued only at 0";
    ResourceManager::AsyncReleaseResourceManually(copy);
    // Asks for the path again before a frame runs. The three queued items stay in the queue, so
    // the routine has to check the reference count when it reaches them and leave the entries
    // alone.
    const int again = ResourceManager::AsyncLoadResourceManually("arts/a.rzbext", kAsync, nullptr);
    ASSERT_GT(again, 0);
    EXPECT_EQ(ResourceManager::ManuallyReleaseQueue().size(), 3u);
    RunFrames(2);
    EXPECT_NE(a.asset.Get(), nullptr) << "referenced again before the routine reached it";
    EXPECT_EQ(Ostrel::AssetBundle::LoadedCount(), 3);
    ResourceManager::AsyncReleaseResourceManually(again);
}

// A GC-mode entry of each kind, unloaded by path and as a used bundle.
TEST_F(ResourceManagerReleaseTest, KeepRulesProtectBundlesFromTheUnloads)
{
    // "c" is kept when its path is on the list. "kept" and "texture" are not listed and must be
    // protected by what their own bundles say.
    struct Case
    {
        const char* path;
        bool inKeepList;
        bool kept;
    };
    const Case cases[] = {
        {"arts/c.rzbext", false, false},
        {"arts/c.rzbext", true, true},
        {"arts/kept.rzbext", false, true},
        {"arts/texture.rzbext", false, true},
    };
    MountAll();
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::string(test.path) + (test.inKeepList ? " listed" : ""));
        if (test.inKeepList)
            ResourceManager::AddDonotReleaseBundlePath(test.path);
        Result loaded = Load(test.path, false);
        ASSERT_TRUE(HasBundle(test.path));
        ResourceManager::QueueUnloadCachedBundleRecursively(test.path);
        // The unload was just queued; this frame carries it out.
        RunFrames(1);
        EXPECT_EQ(HasBundle(test.path), test.kept) << "unloaded by path";
        EXPECT_NE(loaded.asset.Get(), nullptr) << "loaded assets stay";
        ResourceManager::UnloadAllResources();

        // Listed again after UnloadAllResources, so the second half does not depend on whether the
        // list outlives that call.
        if (test.inKeepList)
            ResourceManager::AddDonotReleaseBundlePath(test.path);
        loaded = Load(test.path, false);
        ASSERT_TRUE(HasBundle(test.path));
        ResourceManager::UnloadUsedAssetBundles();
        // Holds for the unlisted "c" too: a living main asset protects its bundle from this kind
        // of unload, whatever the keep rules say.
        EXPECT_TRUE(HasBundle(test.path)) << "its main asset is alive";
        // Removes that protection, so the second call is decided by the keep rules alone.
        Ostrel::DestroyImmediate(loaded.asset.Get(), true);
        ResourceManager::UnloadUsedAssetBundles();
        EXPECT_EQ(HasBundle(test.path), test.kept) << "unloaded as a used bundle";
        ResourceManager::UnloadAllResources();
    }
}

TEST_F(ResourceManagerReleaseTest, AQueuedUnloadWalksIntoTheDependenciesOfAKeptBundle)
{
    MountAll();
    // Written in another case than the path loaded below; the entry must be found on the list all
    // the same.
    ResourceManager::AddDonotReleaseBundlePath("Arts/A.rzbext");
    Load("arts/a.rzbext", false);
    ResourceManager::UnloadCachedBundleRecursively("arts/a.rzbext");
    RunFrames(1);
    // The keep rule stops at the bundle it names: a stays while b and c, which are not listed, are
    // unloaded.
    EXPECT_TRUE(HasBundle("arts/a.rzbext"));
    EXPECT_FALSE(HasBundle("arts/b.rzbext"));
    EXPECT_FALSE(HasBundle("arts/c.rzbext"));
}

TEST_F(ResourceManagerReleaseTest, ObjectTemplatesGoOnlyWhenOneIdHoldsThem)
{
    MountAll();
    for (const bool duplicated : {false, true})
    {
        SCOPED_TRACE(duplicated ? "held twice" : "held once");
        const Result a = Load("arts/a.rzbext", true);
        // Without a duplicate the copy is 0, and releasing that id further down has to be
        // harmless.
        const int copy = duplicated ? ResourceManager::DuplicateResourceManually(a.id) : 0;
        ResourceManager::ReleaseCopiableResourceManually(a.id);
        RunFrames(1);
        // With one id the template is destroyed although the id has not been released yet. With
        // two it stays, since the other holder still needs it.
        EXPECT_EQ(a.asset.Get() == nullptr, !duplicated);
        const std::shared_ptr<AssetCache> b = ResourceManager::FindAssetCache("arts/b.rzbext");
        Ostrel::Object* material = nullptr;
        b->GetCachedAsset(material);
        EXPECT_NE(material, nullptr) << "only object templates are destroyed";
        // The ids are still to be released in the ordinary way, and the frame below lets the
        // routine empty the entries before the next round loads a again.
        ResourceManager::AsyncReleaseResourceManually(a.id);
        ResourceManager::AsyncReleaseResourceManually(copy);
        RunFrames(1);
    }
    const Result held = Load("arts/a.rzbext", true);
    const int copy = ResourceManager::DuplicateResourceManually(held.id);
    // Unlike the release by id, this call ignores that two ids hold the template. The 1 it returns
    // stands for a's template; the assets of b and c are not counted.
    EXPECT_EQ(ResourceManager::ReleaseCopiableAssets(), 1) << "whatever the reference counts";
    EXPECT_EQ(held.asset.Get(), nullptr);
    ResourceManager::AsyncReleaseResourceManually(held.id);
    ResourceManager::AsyncReleaseResourceManually(copy);
}

TEST_F(ResourceManagerReleaseTest, AReloadAfterUnloadAllKeepsItsEntryAgainstStaleReleases)
{
    MountAll();
    const Result first = Load("arts/a.rzbext", true);
    ResourceManager::AsyncReleaseResourceManually(first.id);
    // Comes before a frame has run, so the three queued releases now refer to entries that are
    // gone.
    ResourceManager::UnloadAllResources();
    ASSERT_EQ(ResourceManager::ManuallyReleaseQueue().size(), 3u) << "the queues stay";
    // The frames run by this load already work through the old queue while new entries exist under
    // the same paths. A release matched by path alone would hit the new entries.
    const Result second = Load("arts/a.rzbext", true);
    RunFrames(3);
    ASSERT_TRUE(ResourceManager::ManuallyReleaseQueue().empty());
    ASSERT_NE(second.asset.Get(), nullptr);
    for (const char* path : {"arts/a.rzbext", "arts/b.rzbext", "arts/c.rzbext"})
        EXPECT_TRUE(HasBundle(path)) << path;
    // The report lists the resource first and then its dependencies. A refCount of 1 on each line
    // shows that the old releases took nothing from the new counts.
    EXPECT_EQ(ResourceManager::GetResInfoById(second.id),
              "arts/a.rzbext, bundleId: " + std::to_string(ResourceManager::TopResIndex(second.id).bundleId) +
                  ", refCount: 1\n"
                  "arts/b.rzbext, bundleId: " +
                  std::to_string(ResourceManager::FindAssetCache("arts/b.rzbext")->lastAssetBunbleId) +
                  ", refCount: 1\n"
                  "arts/c.rzbext, bundleId: " +
                  std::to_string(ResourceManager::FindAssetCache("arts/c.rzbext")->lastAssetBunbleId) +
                  ", refCount: 1\n");
    ResourceManager::AsyncReleaseResourceManually(second.id);
}

// A clear of the cache while a load runs: the load ends without its entry,
// and the path loads again afterwards, whichever clear it was.
struct ClearCase
{
    // Also becomes part of the test's name, so it may hold letters and digits but no spaces.
    const char* name;
    const char* path;
    // Gets the path of the case; UnloadAllResources has no use for it.
    std::function<void(const std::string& path)> clear;
};

// Found by GoogleTest through the argument's type, so it has to stay in the same namespace as
// ClearCase. Without it, a failure would print the bytes of the struct.
void PrintTo(const ClearCase& clear, std::ostream* out)
{
    *out << clear.name;
}

class ClearWhileLoadingTest : public ResourceManagerReleaseTest,
                              public ::testing::WithParamInterface<ClearCase>
{
};

TEST_P(ClearWhileLoadingTest, ThePathLoadsAgainAfterTheClear)
{
    const ClearCase& clear = GetParam();
    Mount({{"a"}, {"b"}, {"c"}, {"scene"}});
    Result first;
    ResourceManager::AsyncLoadResourceEx(clear.path, true, kAsync, Into(first));
    // Runs before the first frame, so the request is certainly still under way.
    clear.clear(clear.path);
    // The request must still call back after its entry was removed, or its caller would wait
    // without end.
    ASSERT_TRUE(RunUntil([&] { return first.calls > 0; }));
    EXPECT_EQ(first.asset.Get(), nullptr) << "its entry is gone";
    EXPECT_EQ(ResourceManager::FindAssetCache(clear.path), nullptr);
    EXPECT_EQ(Ostrel::AssetBundle::LoadedCount(), 0) << "the late bundle is unloaded";
    // The first round loads right after the clear, the second after an ordinary release. Something
    // left over from the interrupted load could block either one. The messages number them as
    // loads 2 and 3, since the interrupted one was the first.
    for (int round = 0; round < 2; ++round)
    {
        const Result again = Load(clear.path, true);
        EXPECT_NE(again.asset.Get(), nullptr) << "load " << round + 2;
        EXPECT_TRUE(HasBundle(clear.path)) << "load " << round + 2;
        ResourceManager::AsyncReleaseResourceManually(again.id);
        RunFrames(2);
    }
}

// The two removals by path expect true, which also proves that the entry existed when the clear
// came. The last argument names the tests after the clear and not by an index.
INSTANTIATE_TEST_SUITE_P(
    Clears, ClearWhileLoadingTest,
    ::testing::Values(ClearCase{"UnloadAllResources", "arts/a.rzbext",
                                [](const std::string&) { ResourceManager::UnloadAllResources(); }},
                      ClearCase{"RemoveAssetCache", "arts/c.rzbext",
                                [](const std::string& path)
                                { EXPECT_TRUE(ResourceManager::RemoveAssetCache(path)); }},
                      ClearCase{"RemoveSceneAssetCache", "arts/scene.rzbext",
                                [](const std::string& path)
                                { EXPECT_TRUE(ResourceManager::RemoveSceneAssetCache(path)); }}),
    [](const ::testing::TestParamInfo<ClearCase>& info) { return std::string(info.param.name); });

TEST_F(ResourceManagerReleaseTest, ListingsReadWithoutChangingTheMode)
{
    MountAll();
    // The id is given out at once, before anything is loaded, so the same id can be followed from
    // "<new res>" to "<released res>". A released id is still told apart from one that was not
    // handed out.
    const int loading = ResourceManager::AsyncLoadResourceManually("arts/c.rzbext", kAsync, nullptr);
    EXPECT_EQ(ResourceManager::GetResInfoById(loading), "<new res>");
    EXPECT_EQ(ResourceManager::GetAllLoadingResources(), "count: 1\narts/c.rzbext\n");
    ResourceManager::AsyncReleaseResourceManually(loading);
    EXPECT_EQ(ResourceManager::GetResInfoById(loading), "<released res>");
    EXPECT_EQ(ResourceManager::GetResInfoById(12345), "<invalid resId>");
    // The released load still ends on the loader's thread; its bundle is then
    // unloaded over later frames, so c comes back as a's dependency below.
    ASSERT_TRUE(RunUntil(
        [] {
            // Both conditions are needed: the list of loading resources is empty before the bundle
            // of the released load is gone.
            return ResourceManager::GetAllLoadingResources() == "count: 0\n" && !HasBundle("arts/c.rzbext");
        }));
    const Result gc = Load("arts/a.rzbext", false);
    EXPECT_EQ(ResourceManager::GetAllUseGCResources(false),
              "count: 3\narts/a.rzbext\narts/b.rzbext\narts/c.rzbext\n")
        << "in map order";
    EXPECT_EQ(ResourceManager::GetUseGCDependencies("arts/a.rzbext"),
              "arts/a.rzbext\narts/b.rzbext\narts/c.rzbext\n");
    // An unknown path is an error here, while the search by instance id answers an unknown id with
    // an empty string.
    EXPECT_THROW(ResourceManager::GetUseGCDependencies("arts/none.rzbext"), std::out_of_range);
    EXPECT_EQ(ResourceManager::SearchInstanceID(gc.asset->GetInstanceId()), "arts/a.rzbext");
    EXPECT_EQ(ResourceManager::SearchInstanceID(-1), "");
    // Loaded after the searches: if one of them had switched the manager to GC mode, this request
    // would get the id 0.
    const Result manual = Load("arts/kept.rzbext", true);
    EXPECT_GT(manual.id, 0) << "a search leaves manual requests manual";
    EXPECT_EQ(ResourceManager::GetAllManualResources(true), "count: 1\narts/kept.rzbext\n");
    EXPECT_EQ(ResourceManager::GetAllCachedBundles(),
              "count: 4\narts/a.rzbext\narts/b.rzbext\narts/c.rzbext\narts/kept.rzbext\n");

    lua_State* L = luaL_newstate();
    // The two tables lie at stack positions 1 and 2. The first is keyed by path and then by bundle
    // id, the second by resource id. Both are addressed by fixed position below, because the
    // values pushed since then shift the negative indexes.
    ASSERT_EQ(ResourceManager::GetAllManualResInfoForLua(L), 2);
    LuaDLL::lua_getfield(L, 1, "arts/kept.rzbext");
    LuaDLL::lua_rawgeti(L, -1, ResourceManager::TopResIndex(manual.id).bundleId);
    LuaDLL::lua_getfield(L, -1, "assets");
    LuaDLL::lua_rawgeti(L, -1, 1);
    EXPECT_STREQ(LuaDLL::lua_tolstring(L, -1, nullptr), "SceneObject");
    LuaDLL::lua_rawgeti(L, 2, manual.id);
    LuaDLL::lua_getfield(L, -1, "path");
    EXPECT_STREQ(LuaDLL::lua_tolstring(L, -1, nullptr), "arts/kept.rzbext");
    // The strings compared above belong to this state and are gone once it is closed.
    lua_close(L);

    // The manual load of "kept" was not released, yet the manual listing is empty from here on.
    ResourceManager::ForceUseGC();
    EXPECT_EQ(ResourceManager::GetAllManualResources(false), "count: 0\n");
    const Result forced = Load("arts/c.rzbext", true);
    EXPECT_EQ(forced.id, 0) << "force-GC mode makes requests without ids";
}

TEST_F(ResourceManagerReleaseTest, TheLogStartsOnceAndEndsWithItsTotals)
{
    ResourceManager::SetLogLevel(ResourceManager::LogLevel::Verbose);
    ResourceManager::Log("one");
    // Setting the same level again must not begin a second log. The totals are expected right
    // behind the line of "one", so a new head between them would be noticed.
    ResourceManager::SetLogLevel(ResourceManager::LogLevel::Verbose);
    ResourceManager::SetLogLevel(ResourceManager::LogLevel::Disable);
    const std::string log = ResourceManager::GetLog();
    // Searching backwards from position 0 can match at the start alone, which makes this a test
    // for the beginning of the text.
    EXPECT_EQ(log.rfind("===========Reslog==========\nF", 0), 0u) << log;
    EXPECT_NE(log.find(": one\ntotal load time: 0 ms\ntotal async load time: 0 ms\n"
                       "total CreateFromMemoryImmediate time: 0 ms\n"),
              std::string::npos)
        << log;
}

} // namespace
