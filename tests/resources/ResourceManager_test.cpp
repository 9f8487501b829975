// The resource manager over the fixture bundles (a over b over c, a bundle
// with an asset of each kind): dependencies first and their recursive
// sizes, joins, hits, failed and cyclic dependencies, a dependency listed
// twice, overrides and the patched key, manual ids with their reference
// trees, releases while loading and twice, duplicates, a synchronous load
// joining an asynchronous one, the empty path, callbacks that throw, and
// loads in flight across a stop. After every scenario no entry is left
// loading or counted.
#include "tests/resources/ResourceFixture.h"

namespace
{

// Drives the static ResourceManager through complete loads and checks what callers receive and
// what the cache keeps. A test mounts bundles, sends requests whose callbacks fill local Result
// objects, runs frames until the call counts move, and then reads the cache entries through the
// two lookup helpers. An id above 0 stands for a held manual load, 0 for a load without an id or
// one released early, and -1 for a failed one. Since the manager is static, teardown checks the
// state that a test leaves behind before the base fixture takes it down.
class ResourceManagerTest : public ResourceFixture
{
protected:
    void TearDown() override
    {
        // Has to come before the base teardown, so that it sees the entries as the test left them.
        ExpectSettled();
        ResourceFixture::TearDown();
    }

    // Returns -100 when the path has no entry, a value no test expects, so a missing entry cannot
    // pass for a real size of 0.
    static int RecursiveSize(const std::string& path)
    {
        const std::shared_ptr<AssetCache> cache = ResourceManager::FindAssetCache(path);
        return cache ? cache->recursiveSize : -100;
    }

    // Reads the count from the item of the entry's latest bundle id. A result of 0 therefore means
    // that the item still exists with no references, while -100 means that the entry or the item
    // is gone.
    static int RefCount(const std::string& path)
    {
        const std::shared_ptr<AssetCache> cache = ResourceManager::FindAssetCache(path);
        const ManualResItem* item = cache ? cache->FindItem(cache->lastAssetBunbleId) : nullptr;
        return item != nullptr ? item->refCount : -100;
    }

    // Puts "all" beside the chain of three. Loading a opens only a, b and c, which is why the
    // tests expect 3 loaded bundles and not 4.
    void MountAbc() { Mount({{"a"}, {"b", true}, {"c"}, {"all", true}}); }
};

TEST_F(ResourceManagerTest, DependenciesLoadFirstWithRecursiveSizes)
{
    MountAbc();
    Result result;
    // The backslash and the capitals are deliberate: the lookups below find the same entry as
    // "arts/a.rzbext", so the key is unified before the cache is searched.
    ResourceManager::AsyncLoadResourceEx("Arts\\A.rzbext", false, kAsync, Into(result));
    ASSERT_TRUE(RunUntil([&] { return result.calls > 0; }));
    ASSERT_NE(result.asset.Get(), nullptr);
    EXPECT_EQ(result.asset->Name(), "hero");
    EXPECT_EQ(result.id, 0);
    EXPECT_EQ(RecursiveSize("arts/c.rzbext"), 0) << "no dependencies keeps 0";
    // The size counts what lies below an entry: b has only c, which gives 1, and a has b and c,
    // which gives 2.
    EXPECT_EQ(RecursiveSize("arts/b.rzbext"), 1);
    EXPECT_EQ(RecursiveSize("arts/a.rzbext"), 2);
    EXPECT_TRUE(ResourceManager::FindAssetCache("arts/c.rzbext")->useGC) << "a load without id";
    EXPECT_TRUE(ResourceManager::IsResourceInCache("arts/A.rzbext"));
    // Runs on after the result has arrived, to show that the callback is not called a second time.
    RunFrames(2);
    EXPECT_EQ(result.calls, 1);
}

TEST_F(ResourceManagerTest, AJoinedRequestSharesTheLoadAndCallsBackInOrder)
{
    MountAbc();
    std::vector<int> order;
    Result first;
    Result second;
    // Each wrapper notes its number before passing the result on, so the order of the callbacks
    // can be checked apart from their contents.
    ResourceManager::AsyncLoadResourceEx("arts/a.rzbext", false, kAsync,
                                         [&](int id, Ostrel::Object* asset)
                                         {
                                             order.push_back(1);
                                             Into(first)(id, asset);
                                         });
    ResourceManager::AsyncLoadResourceEx("arts/a.rzbext", false, kAsync,
                                         [&](int id, Ostrel::Object* asset)
                                         {
                                             order.push_back(2);
                                             Into(second)(id, asset);
                                         });
    // Two requests are pending but the count is 1, because the second one attached itself to the
    // running load instead of starting another.
    EXPECT_EQ(ResourceManager::FindAssetCache("arts/a.rzbext")->concurrentLoadingCount, 1);
    ASSERT_TRUE(RunUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(first.asset, second.asset);
    EXPECT_EQ(Ostrel::AssetBundle::LoadedCount(), 3) << "each bundle opened once";
}

TEST_F(ResourceManagerTest, AHitIsServedFromTheCacheAndARealTimeOneBeforeReturning)
{
    MountAbc();
    Result load;
    const int id = ResourceManager::AsyncLoadResourceManually("arts/a.rzbext", kAsync, Into(load));
    ASSERT_TRUE(RunUntil([&] { return load.calls > 0; }));
    EXPECT_EQ(load.id, id);
    Result hit;
    // No frame runs between this call and the checks below, so the callback can only have come
    // from inside the call itself.
    const int hitId = ResourceManager::AsyncLoadResourceManually(
        "arts/a.rzbext", ResLoadOptions{false, false, TaskQueuePriority::RealTime}, Into(hit));
    EXPECT_EQ(hit.calls, 1) << "called back before the operation returned";
    EXPECT_EQ(hit.id, hitId);
    EXPECT_EQ(hit.asset, load.asset);
    // A manual request takes one reference on its own bundle and one on each bundle below it. The
    // load and the hit together make 2 on a, b and c alike.
    EXPECT_EQ(RefCount("arts/a.rzbext"), 2);
    EXPECT_EQ(RefCount("arts/b.rzbext"), 2);
    EXPECT_EQ(RefCount("arts/c.rzbext"), 2);
    EXPECT_EQ(Ostrel::AssetBundle::LoadedCount(), 3);
    ResourceManager::AsyncReleaseResourceManually(id);
    ResourceManager::AsyncReleaseResourceManually(hitId);
    EXPECT_EQ(RefCount("arts/a.rzbext"), 0);
    // Releasing the second id brings all three counts to 0, which queues three entries. They are
    // still found with a count of 0 because no frame has yet worked through the queue.
    EXPECT_EQ(ResourceManager::ManuallyReleaseQueue().size(), 3u) << "top first, then down the tree";
    EXPECT_EQ(*ResourceManager::ManuallyReleaseQueue().front().assetCache->path, "arts/a.rzbext");
}

TEST_F(ResourceManagerTest, AFailedDependencyLetsTheParentFinishWithItsOwnAsset)
{
    // Leaves out b, the direct dependency of a, so resolving it must fail while the file of a
    // itself can still be read.
    Mount({{"a"}, {"c"}});
    Result result;
    ResourceManager::AsyncLoadResourceEx("arts/a.rzbext", true, kAsync, Into(result));
    ASSERT_TRUE(RunUntil([&] { return result.calls > 0; }));
    ASSERT_NE(result.asset.Get(), nullptr);
    EXPECT_GT(result.id, 0);
    EXPECT_TRUE(Logged(Ostrel::LogType::Warning, "Failed to load assetbundle file: arts/b.rzbext"));
    EXPECT_TRUE(Logged(Ostrel::LogType::Warning, "Failed to resolve dependency when loading arts/a.rzbext"));
}

TEST_F(ResourceManagerTest, ACycleIsCutAndTheTopRequestGetsItsAsset)
{
    // x needs y, and y needs both x and itself. Loading x reaches y, whose two dependencies are
    // already being loaded, so the cut falls on y and the warning names y rather than x.
    Mount({{"x", false, "name x\ndep y arts/y.rzbext\nprefab x\n"},
           {"y", false, "name y\ndep x arts/x.rzbext\ndep y arts/y.rzbext\nprefab y\n"}});
    Result result;
    ResourceManager::AsyncLoadResourceEx("arts/x.rzbext", true, kAsync, Into(result));
    ASSERT_TRUE(RunUntil([&] { return result.calls > 0; }));
    ASSERT_NE(result.asset.Get(), nullptr);
    EXPECT_EQ(result.asset->Name(), "x");
    EXPECT_TRUE(Logged(Ostrel::LogType::Warning, "Failed to resolve dependency when loading arts/y.rzbext"));
    ResourceManager::AsyncReleaseResourceManually(result.id);
    // Both counts must return to 0 from the one release. A reference taken along the cut edges and
    // not given back would leave one of them above 0.
    EXPECT_EQ(RefCount("arts/x.rzbext"), 0);
    EXPECT_EQ(RefCount("arts/y.rzbext"), 0);
}

TEST_F(ResourceManagerTest, ADependencyListedTwiceIsCountedPerPath)
{
    Mount({{"twice", false, "name twice\ndep c arts/c.rzbext\ndep c arts/c.rzbext\nprefab t\n"}, {"c"}});
    Result result;
    ResourceManager::AsyncLoadResourceEx("arts/twice.rzbext", true, kAsync, Into(result));
    ASSERT_TRUE(RunUntil([&] { return result.calls > 0; }));
    ASSERT_NE(result.asset.Get(), nullptr);
    // The size counts c once although it is listed twice, whereas the references below follow the
    // listing: one request takes 2 on c, and its release gives both back.
    EXPECT_EQ(RecursiveSize("arts/twice.rzbext"), 1);
    EXPECT_EQ(RefCount("arts/c.rzbext"), 2);
    ResourceManager::AsyncReleaseResourceManually(result.id);
    EXPECT_EQ(RefCount("arts/c.rzbext"), 0);
}

TEST_F(ResourceManagerTest, OverridesChangeTheFileAndThePatchedKeyIsAskedOnce)
{
    m_tree.Pack("arts.png", {{"arts/b/x/y.rzbext", BuiltBundle("c")},
                             {"arts/c/x/y.rzbext", BuiltBundle("b")},
                             {"arts/plat/arts/z.rzbext", BuiltBundle("all")}});
    // The layer has to exist before the pack can be opened in it. This test mounts by hand because
    // it needs bundles under paths of its own choosing.
    ASSERT_TRUE(AFileWrapper::af_InitPackageLayer(0, m_tree.Root().string(), true));
    ASSERT_TRUE(AFileWrapper::af_OpenFilePackage(0, "arts.png", "arts"));
    ResourceManager::AddPathOverride("arts/a/", "arts/b/");
    // This prefix also matches the path loaded below and is the longer one. It would turn
    // arts/a/x/y.rzbext into arts/c/y.rzbext, which is not packed, while the first override gives
    // arts/b/x/y.rzbext, which is.
    ResourceManager::AddPathOverride("arts/a/x/", "arts/c/");
    bool finished = false;
    Ostrel::Object* asset = ResourceManager::LoadResource("arts/a/x/y.rzbext", finished);
    EXPECT_TRUE(finished);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->Name(), "hero_tex") << "the first override added wins";
    // An override changes only the file that is opened; the entry stays under the path that was
    // asked for.
    EXPECT_NE(ResourceManager::FindAssetCache("arts/a/x/y.rzbext"), nullptr);

    // The patch name is put in lower case and set before the path, so arts/z.rzbext becomes
    // arts/plat/arts/z.rzbext. Unlike an override, this changes the cache key as well.
    ResourceManager::SetPatchPackageName("arts/PLAT");
    Ostrel::Object* patched = ResourceManager::LoadResource("arts/z.rzbext", finished);
    ASSERT_NE(patched, nullptr);
    EXPECT_NE(ResourceManager::FindAssetCache("arts/plat/arts/z.rzbext"), nullptr);
    EXPECT_EQ(ResourceManager::TryPatchUnifiedPath("arts/c.rzbext"), "arts/c.rzbext") << "no patched file";
    ResourceManager::SetPatchPackageName("");

    // An override target is opened through the package file system's checks.
    ResourceManager::AddPathOverride("arts/escape/", "../");
    // The prefix is replaced as plain text, giving ../arts.png, and the warning carries this
    // rewritten path.
    EXPECT_EQ(ResourceManager::LoadResource("arts/escape/arts.png", finished), nullptr);
    EXPECT_TRUE(Logged(Ostrel::LogType::Warning, "Failed to LoadFile: ../arts.png"));
}

TEST_F(ResourceManagerTest, ReleasesWhileLoadingTwiceAndDuplicatesFollowTheProtocol)
{
    MountAbc();
    Result released;
    const int releasedId =
        ResourceManager::AsyncLoadResourceManually("arts/a.rzbext", kAsync, Into(released));
    EXPECT_EQ(ResourceManager::DuplicateResourceManually(releasedId), 0) << "still loading";
    // Releasing a loading id does not silence its callback: it still arrives, with id 0 and no
    // asset. The missing bundle requested next reports -1, so a caller can tell the two apart.
    ResourceManager::AsyncReleaseResourceManually(releasedId);
    Result failed;
    ResourceManager::AsyncLoadResourceManually("arts/none.rzbext", kAsync, Into(failed));
    ASSERT_TRUE(RunUntil([&] { return released.calls > 0 && failed.calls > 0; }));
    EXPECT_EQ(released.id, 0);
    EXPECT_EQ(released.asset.Get(), nullptr);
    // The freed entry is deleted only as frames run, so the lookup needs them before it can return
    // null.
    RunFrames(2);
    EXPECT_EQ(ResourceManager::FindAssetCache("arts/a.rzbext"), nullptr)
        << "the references of completion are dropped again and the freed entry deleted";
    EXPECT_EQ(failed.id, -1);
    EXPECT_EQ(ResourceManager::ManualResourceCount(), 0);

    Result held;
    const int heldId = ResourceManager::AsyncLoadResourceManually("arts/a.rzbext", kAsync, Into(held));
    ASSERT_TRUE(RunUntil([&] { return held.calls > 0; }));
    const int copy = ResourceManager::DuplicateResourceManually(heldId);
    // A copy gets a new, higher id and its own references down the tree, so b rises from 1 to 2
    // and each id must be released separately.
    EXPECT_GT(copy, heldId);
    EXPECT_EQ(RefCount("arts/b.rzbext"), 2);
    ResourceManager::AsyncReleaseResourceManually(heldId);
    ResourceManager::AsyncReleaseResourceManually(heldId);
    ResourceManager::AsyncReleaseResourceManually(0);
    ResourceManager::AsyncReleaseResourceManually(-1);
    EXPECT_EQ(RefCount("arts/b.rzbext"), 1) << "the second release changes nothing";
    EXPECT_EQ(ResourceManager::DuplicateResourceManually(heldId), 0) << "a spent id";
    ResourceManager::AsyncReleaseResourceManually(copy);
    EXPECT_EQ(RefCount("arts/a.rzbext"), 0);
}

TEST_F(ResourceManagerTest, ASynchronousLoadJoiningAnAsynchronousOneReturnsNothing)
{
    MountAbc();
    Result async;
    ResourceManager::AsyncLoadResourceManually("arts/a.rzbext", kAsync, Into(async));
    // Starts as true so that the false checked below must have been written by the call.
    bool finished = true;
    Ostrel::Object* asset = nullptr;
    EXPECT_EQ(ResourceManager::LoadResourceManually("arts/a.rzbext", asset, finished), -1);
    EXPECT_FALSE(finished);
    EXPECT_EQ(asset, nullptr);
    ASSERT_TRUE(RunUntil([&] { return async.calls > 0; }));
    EXPECT_NE(async.asset.Get(), nullptr);
    EXPECT_EQ(ResourceManager::ManualResourceCount(), 1) << "the synchronous id was released";
    EXPECT_EQ(RefCount("arts/a.rzbext"), 1);
    ResourceManager::AsyncReleaseResourceManually(async.id);
}

TEST_F(ResourceManagerTest, TheEmptyPathAndThrowingCallbacksDoNotBreakTheQueue)
{
    MountAbc();
    Result empty;
    EXPECT_EQ(ResourceManager::AsyncLoadResourceManually("", kAsync, Into(empty)), 0);
    EXPECT_TRUE(Logged(Ostrel::LogType::Warning, "AsyncLoadOrResolveResource path is empty"));
    Result after;
    // Both requests are for the same path and the throwing one is first in line, so the second
    // result arrives only if the exception is caught for each callback.
    ResourceManager::AsyncLoadResourceEx("arts/c.rzbext", false, kAsync,
                                         [](int, Ostrel::Object*)
                                         { throw std::runtime_error("caller broke"); });
    ResourceManager::AsyncLoadResourceEx("arts/c.rzbext", false, kAsync, Into(after));
    ASSERT_TRUE(RunUntil([&] { return empty.calls > 0 && after.calls > 0; }));
    EXPECT_EQ(empty.id, 0);
    EXPECT_EQ(empty.asset.Get(), nullptr);
    EXPECT_NE(after.asset.Get(), nullptr);
    EXPECT_TRUE(Logged(Ostrel::LogType::Exception, "caller broke"));
    // Starts with one element, so a size of 2 can only come from the callback. The batch keeps the
    // order of the request and leaves null in the place of a path that failed.
    std::vector<Ostrel::Object*> assets{nullptr};
    ResourceManager::AsyncLoadResource(std::vector<std::string>{"arts/all.rzbext", "arts/none.rzbext"},
                                       kAsync,
                                       [&](const std::vector<Ostrel::Object*>& got) { assets = got; });
    ASSERT_TRUE(RunUntil([&] { return assets.size() == 2; }));
    ASSERT_NE(assets[0], nullptr);
    EXPECT_EQ(assets[0]->Name(), "icon");
    EXPECT_EQ(assets[1], nullptr);
    const auto all = ResourceManager::FindAssetCache("arts/all.rzbext");
    EXPECT_EQ(all->assetsRef, nullptr) << "dropped once no request depends on it";
}

TEST_F(ResourceManagerTest, GarbageCollectedAssetsGoWithUnloadUnusedAssets)
{
    MountAbc();
    Result gc;
    ResourceManager::AsyncLoadResourceEx("arts/c.rzbext", false, kAsync, Into(gc));
    ASSERT_TRUE(RunUntil([&] { return gc.calls > 0; }));
    // Detaches the bundle while its asset is still alive. The next request must then return the
    // very same object rather than load a second one.
    ResourceManager::FindAssetCache("arts/c.rzbext")->UnloadAssetBundle();
    ASSERT_NE(gc.asset.Get(), nullptr) << "kept weakly after its bundle went";
    Result detached;
    ResourceManager::AsyncLoadResourceEx("arts/c.rzbext", false, kAsync, Into(detached));
    ASSERT_TRUE(RunUntil([&] { return detached.calls > 0; }));
    EXPECT_EQ(detached.asset, gc.asset) << "served at level None from the detached entry";
    Ostrel::UnloadUnusedAssets();
    RunFrames(1);
    // Neither Result keeps the asset alive, so both turn null once the unused assets are unloaded.
    EXPECT_EQ(gc.asset.Get(), nullptr);
}

TEST_F(ResourceManagerTest, LoadsInFlightAcrossAStopAreNeverDelivered)
{
    MountAbc();
    Result async;
    Result manual;
    ResourceManager::AsyncLoadResourceEx("arts/a.rzbext", false, kAsync, Into(async));
    ResourceManager::AsyncLoadResourceManually("arts/all.rzbext", ResLoadOptions{true, false}, Into(manual));
    // One frame gets the loads under way, so that the stop meets them in progress and not merely
    // queued.
    RunFrames(1);
    ResourceManager::UnloadAllResources();
    StopGameCleaner::ClearAll();
    // The queue is set up again after the clearing, since the frames and the new load below depend
    // on it.
    TaskQueue::Instance().CheckInit();
    TaskQueue::Instance().SetTaskTimeLimit(10.0f);
    // A callback that must not come cannot be waited for, so a fixed number of frames gives a late
    // one time to show itself.
    RunFrames(10);
    EXPECT_EQ(async.calls, 0);
    EXPECT_EQ(manual.calls, 0);
    // A load dropped halfway must not keep its shared hold on the lock.
    EXPECT_FALSE(ResourceLoader::LargePrefabLock().IsSharedLocked());
    Result again;
    ResourceManager::AsyncLoadResourceManually("arts/a.rzbext", kAsync, Into(again));
    ASSERT_TRUE(RunUntil([&] { return again.calls > 0; }));
    EXPECT_NE(again.asset.Get(), nullptr);
    ResourceManager::AsyncReleaseResourceManually(again.id);
}

TEST_F(ResourceManagerTest, AManualLoadRunningAcrossUnloadAllCallsBackReleased)
{
    MountAbc();
    Result manual;
    ResourceManager::AsyncLoadResourceManually("arts/a.rzbext", kAsync, Into(manual));
    // Here the task queue is not cleared, so the pending load still finishes and calls back, with
    // the same id 0 and null asset as a load released early.
    ResourceManager::UnloadAllResources();
    ASSERT_TRUE(RunUntil([&] { return manual.calls > 0; }));
    EXPECT_EQ(manual.id, 0);
    EXPECT_EQ(manual.asset.Get(), nullptr);
    EXPECT_EQ(ResourceManager::ManualResourceCount(), 0);
}

} // namespace
