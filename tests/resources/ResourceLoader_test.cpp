// The bundle loader: the creation form chosen for a stored or compressed
// entry (stream window, memory copy for textures, kept bundles and with
// streams off), the immediate action against the routine by threshold, the
// routine held back by the large-object-template lock, failures that call
// back once with nothing, and the pending creations handed to the restart.
#include "tests/resources/ResourceFixture.h"

#include "resources/ResSharedLock.h"
#include "tests/support/VectorStream.h"

namespace
{

// One way of storing and loading a bundle, with the creation form expected for it. When both
// expected flags are false, the bundle was created from a copy in memory.
struct FormCase
{
    const char* bundle;
    bool compressed;
    bool enableStream;
    bool createFromFile;
    // Whether the loader must hand back the stream that the bundle reads from.
    bool sourceStream;
};

class CreationForms : public ResourceFixture, public ::testing::WithParamInterface<FormCase>
{
};

TEST_P(CreationForms, TheFormFollowsTheEntryAndTheHeader)
{
    const FormCase& c = GetParam();
    Mount({{c.bundle, c.compressed}});
    ResourceLoader::SetEnableLoadFromStream(c.enableStream);
    int calls = 0;
    BundleFileInfo info;
    Ostrel::AssetBundle* bundle = nullptr;
    // The callback runs before this call returns: no frame is run before the checks, and the
    // lambda may therefore write to locals.
    ResourceLoader::LoadAssetBundleImmediate(
        std::string("arts/") + c.bundle + ".rzbext",
        [&](Ostrel::AssetBundle* b, ResourceLoader::Header h, BundleFileInfo i)
        {
            ++calls;
            bundle = b;
            info = i;
            EXPECT_NE(h, nullptr);
        });
    ASSERT_EQ(calls, 1);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->BundleName(), c.bundle);
    EXPECT_EQ(info.createFromFile, c.createFromFile);
    EXPECT_EQ(info.sourceStream != nullptr, c.sourceStream);
    // The header is parsed again from the built file to learn its size, which is the stream's
    // position after Load. The reported length must cover the bytes behind the header and not the
    // whole file.
    KTAssetBundleHeader header;
    const std::string file = BuiltBundle(c.bundle);
    std::vector<std::uint8_t> bytes(file.begin(), file.end());
    std::int64_t headerSize = 0;
    {
        VectorStream stream(bytes);
        header.Load(stream);
        headerSize = stream.Position();
    }
    EXPECT_EQ(info.fileLength, static_cast<std::int32_t>(bytes.size() - headerSize));
    // The assets are read after the callback has returned, so the bundle's data must still be
    // reachable at this point.
    EXPECT_FALSE(bundle->LoadAllAssets().empty());
}

// The values are the bundle, compressed, streams enabled, then the expected createFromFile and
// source stream. A compressed "c" gets a stream window while "texture" and "kept" do not. The last
// case shows that a stored texture is still created from the file, so its header matters for the
// compressed form.
INSTANTIATE_TEST_SUITE_P(Forms, CreationForms,
                         ::testing::Values(FormCase{"c", false, true, true, false},
                                           FormCase{"c", true, true, false, true},
                                           FormCase{"c", true, false, false, false},
                                           FormCase{"texture", true, true, false, false},
                                           FormCase{"kept", true, true, false, false},
                                           FormCase{"texture", false, true, true, false}));

using ResourceLoaderTest = ResourceFixture;

TEST_F(ResourceLoaderTest, ThresholdChoosesTheActionOrTheRoutine)
{
    Mount({{"c"}});
    struct Case
    {
        // The entry is smaller than 1 << 20 = 1048576 bytes, so that threshold selects the action
        // without createImmediate. With 0 the size selects nothing and the flag decides.
        std::int32_t threshold;
        bool createImmediate;
        // Frames until onFinish: the action runs in the first, the routine
        // waits for the engine's creation.
        int frames;
    } cases[] = {{0, false, 3}, {0, true, 1}, {1 << 20, false, 1}};
    for (const Case& c : cases)
    {
        ResourceLoader::SetCreateImmidiateThreshold(c.threshold);
        int calls = 0;
        Ostrel::AssetBundle* bundle = nullptr;
        // The first option makes the file open synchronous, so no worker thread disturbs the frame
        // counts.
        ResourceLoader::AsyncLoadAssetBundle(
            "arts/c.rzbext", ResLoadOptions{true, c.createImmediate},
            [&](Ostrel::AssetBundle* b, ResourceLoader::Header, BundleFileInfo)
            {
                ++calls;
                bundle = b;
            });
        int frames = 0;
        // The limit of 10 ends the loop if the callback does not come; the check on calls then
        // fails.
        while (calls == 0 && frames < 10)
        {
            RunFrames(1);
            ++frames;
        }
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(frames, c.frames) << "threshold " << c.threshold << " immediate " << c.createImmediate;
        ASSERT_NE(bundle, nullptr);
        // The next case loads the same bundle, and one whose name is still loaded would be
        // refused.
        bundle->Unload(true);
    }
}

TEST_F(ResourceLoaderTest, TheRoutineWaitsForTheExclusiveLockAndHoldsItShared)
{
    Mount({{"c"}});
    ResSharedLock& lock = ResourceLoader::LargePrefabLock();
    // Stands in for a large object template being loaded, which must not overlap with bundle
    // creation.
    ASSERT_TRUE(lock.TryLockExclusive());
    int calls = 0;
    ResourceLoader::AsyncLoadAssetBundle("arts/c.rzbext", ResLoadOptions{true, true},
                                         [&](Ostrel::AssetBundle*, ResourceLoader::Header, BundleFileInfo)
                                         { ++calls; });
    RunFrames(3);
    EXPECT_EQ(calls, 0) << "the routine is used even with createImmediate, and waits";
    lock.UnlockExclusive();
    // The first frame after the unlock lets the routine take the shared lock and start the
    // creation; the second finishes it, calls back and gives the lock up.
    RunFrames(1);
    EXPECT_TRUE(lock.IsSharedLocked()) << "held while the engine creates";
    EXPECT_FALSE(lock.TryLockExclusive());
    RunFrames(1);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(lock.IsSharedLocked());
}

TEST_F(ResourceLoaderTest, FailuresCallBackOnceWithNothing)
{
    Mount({{"c"}, {"bad", false, "name c\nprefab x\n"}});
    struct Case
    {
        const char* path;
        bool syncIO;
        bool failCreate;
    } cases[] = {{"arts/missing.rzbext", true, false},
                 {"arts/missing.rzbext", false, false},
                 {"arts/c.rzbext", true, true},
                 {"arts/c.rzbext", false, true}};
    for (const Case& c : cases)
    {
        // This switch belongs to the engine and outlasts a single load, so it is set for each
        // case, to false as well.
        Ostrel::AssetBundle::Async().failCreate = c.failCreate;
        int calls = 0;
        ResourceLoader::AsyncLoadAssetBundle(
            c.path, ResLoadOptions{c.syncIO, false},
            [&](Ostrel::AssetBundle* b, ResourceLoader::Header h, BundleFileInfo i)
            {
                ++calls;
                EXPECT_EQ(b, nullptr);
                EXPECT_EQ(h, nullptr);
                EXPECT_EQ(i.fileLength, 0);
                EXPECT_EQ(i.sourceStream, nullptr);
            });
        // The asynchronous cases open the file on another thread, so the number of frames until
        // the callback is not fixed.
        EXPECT_TRUE(RunUntil([&] { return calls > 0; })) << c.path;
        // Extra frames give a wrong second callback time to show up.
        RunFrames(3);
        EXPECT_EQ(calls, 1) << c.path;
    }
    // The synchronous and the asynchronous open log different texts, so both paths are checked to
    // have reported the missing file.
    EXPECT_TRUE(Logged(Ostrel::LogType::Warning, "Failed to LoadFile: arts/missing.rzbext"));
    EXPECT_TRUE(Logged(Ostrel::LogType::Warning, "Failed to AsyncLoadFile: arts/missing.rzbext"));
}

TEST_F(ResourceLoaderTest, ABundleWhoseNameIsLoadedIsRefusedAndTheHeaderStillArrives)
{
    // "twin" has its own path but carries the name "c" inside, so the clash is one of bundle names
    // and not of paths.
    Mount({{"c"}, {"twin", false, "name c\ndep x arts/x.rzbext\nprefab x\n"}});
    Ostrel::AssetBundle* first = nullptr;
    ResourceLoader::LoadAssetBundleImmediate(
        "arts/c.rzbext", [&](Ostrel::AssetBundle* b, ResourceLoader::Header, BundleFileInfo) { first = b; });
    ASSERT_NE(first, nullptr);
    ResourceLoader::Header header;
    // Starts as a valid pointer, so the null checked below must have come from the callback.
    Ostrel::AssetBundle* second = first;
    ResourceLoader::LoadAssetBundleImmediate(
        "arts/twin.rzbext",
        [&](Ostrel::AssetBundle* b, ResourceLoader::Header h, BundleFileInfo)
        {
            second = b;
            header = h;
        });
    EXPECT_EQ(second, nullptr);
    ASSERT_NE(header, nullptr);
    // The one "dep" line in the description has to arrive: a refused bundle still tells the caller
    // its dependencies.
    ASSERT_TRUE(header->deps);
    EXPECT_EQ(header->deps->size(), 1u);
    EXPECT_TRUE(Logged(Ostrel::LogType::Warning, "arts/twin.rzbext"));
}

TEST_F(ResourceLoaderTest, PendingCreationsAreHandedOverOnceAndAStopFreesTheLock)
{
    Mount({{"c"}});
    // Holds the engine's creation open for several frames, so the stop below falls in the middle
    // of it.
    Ostrel::AssetBundle::Async().createFrames = 5;
    int calls = 0;
    ResourceLoader::AsyncLoadAssetBundle("arts/c.rzbext", ResLoadOptions{true, false},
                                         [&](Ostrel::AssetBundle*, ResourceLoader::Header, BundleFileInfo)
                                         { ++calls; });
    // The shared lock is the sign that the routine has reached the creation and that a request is
    // pending.
    EXPECT_TRUE(RunUntil([] { return ResourceLoader::LargePrefabLock().IsSharedLocked(); }));
    // Reading the set also empties it, so the caller becomes the one who has to deal with the
    // pending requests. That is why the second read gives nothing.
    const ResourceLoader::BundleRequestSet pending = ResourceLoader::LoadingBundleReqSet();
    EXPECT_EQ(pending.size(), 1u);
    EXPECT_TRUE(ResourceLoader::LoadingBundleReqSet().empty());
    StopGameCleaner::ClearAll();
    EXPECT_FALSE(ResourceLoader::LargePrefabLock().IsSharedLocked());
    // Taking the exclusive lock proves that no shared hold was left behind. It is released again
    // at once so that it cannot hold up later loads.
    EXPECT_TRUE(ResourceLoader::LargePrefabLock().TryLockExclusive());
    ResourceLoader::LargePrefabLock().UnlockExclusive();
    // Eight frames outlast the five of the creation, so a late delivery or a second unlock would
    // show here.
    RunFrames(8);
    EXPECT_EQ(calls, 0) << "nothing is delivered after the stop";
    EXPECT_FALSE(ResourceLoader::LargePrefabLock().IsSharedLocked());
}

TEST_F(ResourceLoaderTest, TheTimingLogListsOpensAndTheirTotal)
{
    Mount({{"c"}});
    // Before logging is enabled the report still has its head line and a total of zero.
    EXPECT_EQ(FileLoader::GetLog(), "=============iolog=============\ntotal time: 0 ms\n");
    FileLoader::EnableLog(true);
    EXPECT_NE(FileLoader::LoadFile("arts/c.rzbext", false), nullptr);
    EXPECT_EQ(FileLoader::LoadFile("arts/none.rzbext", false), nullptr);
    const std::string log = FileLoader::GetLog();
    EXPECT_NE(log.find("\narts/c.rzbext @ "), std::string::npos) << log;
    // The open that failed leaves no line.
    EXPECT_EQ(log.find("none"), std::string::npos) << log;
}

} // namespace
