// Streaming-asset reads: the override copy taken without touching the
// packaged one, the packaged copy through the engine's local-file request,
// missing files and folders read as none, and the asset-folder copy through
// the Android class, at once and from a worker thread.
#include "platform/engine/Application.h"
#include "platform/services/ServiceRecorder.h"
#include "resources/StreamingAssetHelper.h"
#include "util/MainThreadTask.h"

#include "tests/util/EngineTaskFixture.h"

#include <gmock/gmock.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using ::testing::ElementsAre;

namespace
{

// Each test gets its own folder tree with a "packaged" and a "base" side. SetUp points the
// engine's streaming-assets path at the packaged side and leaves the override unset, so a test
// opts in through SetDebugBaseDir. Both settings outlive a test object, so TearDown puts them back
// before the folders go.
class StreamingAssetHelperTest : public EngineTaskFixture
{
protected:
    void SetUp() override
    {
        EngineTaskFixture::SetUp();
        // One folder per test: ctest runs the tests of a file at once.
        m_root = fs::path(::testing::TempDir()) /
                 (std::string("kt_streaming_assets_") +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // TearDown is what removes the folder, so a run cut short leaves files behind; clearing
        // first keeps them from being read as assets.
        fs::remove_all(m_root);
        fs::create_directories(m_root / "packaged" / "config");
        // Tests pass "base" to SetDebugBaseDir, and the helper looks in "streamingassets" below
        // it, as the DebugDir check shows.
        fs::create_directories(m_root / "base" / "streamingassets" / "config");
        // Must be read before the next line replaces it, or TearDown would restore the test's own
        // path.
        m_savedPackaged = Ostrel::Application::StreamingAssetsPath();
        Ostrel::Application::SetStreamingAssetsPath((m_root / "packaged").string());
        ServiceRecorder::Clear();
    }
    void TearDown() override
    {
        StreamingAssetHelper::ClearDebugBaseDir();
        Ostrel::Application::SetStreamingAssetsPath(m_savedPackaged);
        fs::remove_all(m_root);
        EngineTaskFixture::TearDown();
    }

    // The path starts at m_root, so it names its side: "packaged/..." or
    // "base/streamingassets/...". The parent folder must exist, because ofstream creates none. The
    // temporary stream closes at the end of the statement, so the bytes can be read back at once.
    void Write(const fs::path& relative, const std::string& bytes)
    {
        std::ofstream(m_root / relative, std::ios::binary) << bytes;
    }
    // Keeps "none" apart from "empty": nullopt stays nullopt, while zero bytes become "". Building
    // from the iterator range also keeps zero bytes inside the data.
    static std::optional<std::string> Text(const std::optional<StreamingAssetHelper::Bytes>& bytes)
    {
        return bytes ? std::optional<std::string>(std::string(bytes->begin(), bytes->end())) : std::nullopt;
    }

    fs::path m_root;
    std::string m_savedPackaged;
};

TEST_F(StreamingAssetHelperTest, TheOverrideCopyIsReadWithoutThePackagedOne)
{
    Write("packaged/config/local_version.xml", "packaged");
    // The explicit length 3 keeps the zero byte and the "b"; without it the string would end after
    // "a".
    Write("packaged/only_packaged.txt", std::string("a\0b", 3));
    Write("base/streamingassets/config/local_version.xml", "override");

    EXPECT_EQ(Text(StreamingAssetHelper::ReadFileBytes("config/local_version.xml")), "packaged")
        << "no override folder set yet";
    StreamingAssetHelper::SetDebugBaseDir((m_root / "base").string());
    EXPECT_EQ(StreamingAssetHelper::DebugDir(), (m_root / "base" / "streamingassets").string());
    EXPECT_EQ(Text(StreamingAssetHelper::ReadFileBytes("config/local_version.xml")), "override");
    EXPECT_EQ(StreamingAssetHelper::FilePath("config/local_version.xml"),
              (m_root / "base" / "streamingassets" / "config" / "local_version.xml").string());
    EXPECT_EQ(Text(StreamingAssetHelper::ReadFileBytes("only_packaged.txt")), std::string("a\0b", 3))
        << "a file the override folder lacks comes from the package, bytes exact";
    // MakePath still gives the packaged path with the override folder set, unlike FilePath above.
    EXPECT_EQ(StreamingAssetHelper::MakePath("only_packaged.txt"),
              (m_root / "packaged" / "only_packaged.txt").string());
}

TEST_F(StreamingAssetHelperTest, MissingFilesAndFoldersReadAsNone)
{
    StreamingAssetHelper::SetDebugBaseDir((m_root / "base").string());
    // A folder in the override place is no override; the packaged copy is
    // then a folder too.
    fs::create_directories(m_root / "base" / "streamingassets" / "dir");
    fs::create_directories(m_root / "packaged" / "dir");
    // The four paths cover a name absent at the top, one absent inside an existing folder, and two
    // names that are folders on both sides ("config" comes from SetUp).
    for (const char* path : {"missing.txt", "config/missing.xml", "dir", "config"})
    {
        EXPECT_EQ(StreamingAssetHelper::ReadFileBytes(path), std::nullopt) << path;
        EXPECT_EQ(StreamingAssetHelper::ReadFileText(path), std::nullopt) << path;
    }
    // TryReadAllBytes takes a full path, so the override plays no part here: first a missing path,
    // then a folder.
    EXPECT_EQ(StreamingAssetHelper::TryReadAllBytes((m_root / "missing").string()), std::nullopt);
    EXPECT_EQ(StreamingAssetHelper::TryReadAllBytes((m_root / "packaged").string()), std::nullopt);
    Write("packaged/empty.txt", "");
    EXPECT_EQ(Text(StreamingAssetHelper::ReadFileBytes("empty.txt")), "") << "empty is not none";
}

TEST_F(StreamingAssetHelperTest, TextIsUtf8WithoutAByteOrderMark)
{
    // EF BB BF is the UTF-8 byte order mark and is dropped. FF cannot occur in UTF-8, so it
    // becomes U+FFFD, which is EF BF BD in the expected text.
    Write("packaged/t.txt", "\xEF\xBB\xBFok\xFF!");
    EXPECT_EQ(StreamingAssetHelper::ReadFileText("t.txt"), "ok\xEF\xBF\xBD!");
}

TEST_F(StreamingAssetHelperTest, CopyAssetDirectoryCallsTheAndroidClassAndLogsEachStep)
{
    EXPECT_TRUE(StreamingAssetHelper::CopyAssetDirectory("res", "/data/res", "Copying"));
    const auto calls = ServiceRecorder::Calls("AndroidJava");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "com.tesq.copyassetdirectory.CopyAssetDirectory.execute");
    EXPECT_THAT(calls[0].args, ElementsAre("currentActivity", "res", "/data/res", "Copying"));
    std::vector<std::string> logged;
    for (const auto& entry : m_logs)
        logged.push_back(entry.condition);
    EXPECT_THAT(logged, ElementsAre("CopyAssetDirectory, sourceDir = res, destDir = /data/res",
                                    "CopyAssetDirectory before execute", "CopyAssetDirectory finished"));
}

TEST_F(StreamingAssetHelperTest, CopyAssetDirectoryInThreadRunsOnTheMainThread)
{
    MainThreadTask::Init();
    std::atomic<bool> done{false};
    // A plain bool is enough: the worker writes it before it ends, and it is read after join.
    bool result = false;
    std::thread worker(
        [&]
        {
            result = StreamingAssetHelper::CopyAssetDirectoryInThread("a", "b", "t");
            done = true;
        });
    // This thread has to keep running frames while it waits. Joining at once would stop them, and
    // a worker waiting for main-thread work would not finish.
    while (!done.load())
    {
        RunFrame();
        std::this_thread::yield();
    }
    worker.join();
    EXPECT_TRUE(result);
    EXPECT_EQ(ServiceRecorder::Calls("AndroidJava").size(), 1u);
}

} // namespace
