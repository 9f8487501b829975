// The extraction of the packaged base resources: when nothing is to be done,
// the copy without expansion files and with one fetched from nginx and
// mounted first, expansion files that make up half of the size, and a
// destination that cannot be written.
#include "resources/AFileWrapper.h"
#include "support/ZipWriter.h"
#include "update/ObbFixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{

using namespace UpdateTesting;
namespace fs = std::filesystem;
using Retcode = ProgramUpdateRetcode;

// The tests drive the extraction coroutine through whole runs inside a game root on disk and judge
// it by the code it returns and the files it leaves. SetUp packages version 5 with 4000 bytes of
// pack data. A test may then prepare an older copy or expansion files, calls ObbHelper::InitConfig
// after writing their configuration, serves them from nginx and calls Extract. The last test calls
// the worker directly, without an engine, and records its two callbacks.
class ExtractTest : public ObbFixture
{
protected:
    // The streamed pack data is 3000 + 1000 = 4000 bytes, the figure the expansion file tests
    // measure against. package/ui.png is listed as a package file but not written here, so a copy
    // of it can come from an expansion file alone.
    void SetUp() override
    {
        ObbFixture::SetUp();
        m_host->packageFiles = {"package/arts.png", "package/ui.png"};
        WriteStreamingAsset("res_base/res_base_version.xml", Version(5));
        WriteStreamingAsset("res_base/package/arts.png", NginxServer::Pattern(0, 3000));
        WriteStreamingAsset("res_base/package/arts.pk1.png", NginxServer::Pattern(1, 1000));
        ASSERT_TRUE(
            AFileWrapper::setupAssetFILEWrapperFolderLayer((m_root / "Data/StreamingAssets").string(), 0));
    }

    static std::string Version(int value) { return "<res_base value=\"" + std::to_string(value) + "\"/>"; }

    Retcode Extract(bool extractResBase = true)
    {
        ProgramUpdate::VersionParam param;
        param.extractResBase = extractResBase;
        auto result = std::make_shared<GameUpdateManager::ProgramResult>();
        // Retry is a value no test here expects, so a coroutine that ends without setting its
        // result cannot pass for a success or a failure.
        result->value_0 = Retcode::Retry;
        const auto ended = Start(ProgramUpdate::ExtractResBaseCoroutine(param, nullptr, result));
        EXPECT_TRUE(RunUntil([&] { return *ended; }));
        // The worker's last messages are delivered with the next frame.
        RunFrames(1);
        return result->value_0;
    }

    fs::path Extracted() const { return m_root / "assets/res_base"; }
};

TEST_F(ExtractTest, NothingIsCopiedWhenNotAskedOrNotNewer)
{
    struct Case
    {
        const char* name;
        bool asked;
        int extracted;
    };
    // The package is version 5. The first case uses 4, an older copy that would be replaced if
    // asked, so there the flag alone holds the extraction back; 5 and 6 hold it back by version.
    for (const Case& c : {Case{"not asked", false, 4}, Case{"same version", true, 5}, Case{"newer", true, 6}})
    {
        SCOPED_TRACE(c.name);
        WriteFile(Extracted() / "res_base_version.xml", Version(c.extracted));
        EXPECT_EQ(Extract(c.asked), Retcode::Success);
        EXPECT_EQ(ReadWholeFile(Extracted() / "res_base_version.xml"), Version(c.extracted));
        EXPECT_FALSE(fs::exists(Extracted() / "package"));
    }
}

TEST_F(ExtractTest, WithoutExpansionFilesTheOlderCopyIsReplacedAndItsVersionWrittenLast)
{
    ObbHelper::InitConfig();
    WriteFile(Extracted() / "res_base_version.xml", Version(4));
    WriteFile(Extracted() / "stale.txt", "of the old copy");
    EXPECT_EQ(Extract(), Retcode::Success);
    EXPECT_EQ(ReadWholeFile(Extracted() / "package/arts.png"), NginxServer::Pattern(0, 3000));
    // arts.pk1.png is not listed in packageFiles and is copied all the same, alongside the listed
    // arts.png.
    EXPECT_EQ(ReadWholeFile(Extracted() / "package/arts.pk1.png"), NginxServer::Pattern(1, 1000));
    EXPECT_EQ(ReadWholeFile(Extracted() / "res_base_version.xml"), Version(5));
    EXPECT_FALSE(fs::exists(Extracted() / "stale.txt"));
    EXPECT_EQ(ProgramUpdate::LoadResBaseVersion(ResBaseType::Assets, false), 5);
}

TEST_F(ExtractTest, MissingExpansionFilesAreFetchedAndMountedFirst)
{
    // The expansion file holds the second pack; it is the smaller part.
    const fs::path archive = m_root / "obb.zip";
    WriteZip(archive.string(), {{"res_base/package/ui.png", NginxServer::Pattern(7, 2000)}});
    const std::string content = ReadWholeFile(archive);
    // Guards the premise: with 4000 packaged bytes, an archive under 4000 is less than half of the
    // total, so the extraction is not skipped.
    ASSERT_LT(content.size(), 4000u);
    WriteObbConfig({{9, content}});
    ObbHelper::InitConfig();
    Serve(0, content);
    ServeFromNginx();
    EXPECT_EQ(Extract(), Retcode::Success);
    EXPECT_TRUE(ObbHelper::IsLocalFilesReady());
    EXPECT_EQ(ReadWholeFile(Extracted() / "package/ui.png"), NginxServer::Pattern(7, 2000));
    EXPECT_EQ(ReadWholeFile(Extracted() / "package/arts.png"), NginxServer::Pattern(0, 3000));
    EXPECT_EQ(ReadWholeFile(Extracted() / "res_base_version.xml"), Version(5));
}

TEST_F(ExtractTest, ExpansionFilesOfHalfTheSizeOrMoreSkipTheExtraction)
{
    // 4000 of 4000 + 4000 bytes is exactly half, and the limit itself already skips. The sizes
    // decide before any download, so the request list stays empty.
    WriteObbConfig({{9, NginxServer::Pattern(0, 4000)}});
    ObbHelper::InitConfig();
    ServeFromNginx();
    EXPECT_EQ(Extract(), Retcode::Success);
    EXPECT_FALSE(fs::exists(Extracted()));
    EXPECT_TRUE(m_nginx->TakeRequests().empty());
}

TEST_F(ExtractTest, AnExpansionFileThatCannotBeMountedLeavesTheStageNotSuccessful)
{
    // 100 bytes stay well under half of the size, so the stage gets past the skip rule, and the
    // failure comes from content that is not a zip.
    const std::string notAnArchive = NginxServer::Pattern(0, 100);
    WriteObbConfig({{9, notAnArchive}});
    ObbHelper::InitConfig();
    Serve(0, notAnArchive);
    ServeFromNginx();
    EXPECT_EQ(Extract(), Retcode::NotSuccess);
    EXPECT_FALSE(fs::exists(Extracted() / "res_base_version.xml"));
}

TEST_F(ExtractTest, ADestinationThatCannotBeWrittenFails)
{
    ObbHelper::InitConfig();
    fs::remove_all(m_root / "assets");
    WriteFile(m_root / "assets", "a plain file where the assets folder belongs");
    EXPECT_EQ(Extract(), Retcode::Fail);
    EXPECT_TRUE(Logged("Failed to copy package file 'package/arts.png' to: " +
                       (Extracted() / "package/arts.png").string()));
}

TEST(ExtractWorkerTest, ReportsTheShareCopiedAndStopsAtTheFirstFailure)
{
    const fs::path dir = fs::path(::testing::TempDir()) / "kt_extract_worker";
    fs::remove_all(dir);
    fs::create_directories(dir / "src/p");
    std::ofstream(dir / "src/p/a", std::ios::binary) << std::string(300, 'a');
    std::ofstream(dir / "src/p/b", std::ios::binary) << std::string(100, 'b');
    std::vector<float> progress;
    std::vector<bool> finished;
    const auto run = [&](const std::vector<ProgramUpdate::PackageFileInfo>& list)
    {
        progress.clear();
        finished.clear();
        ProgramUpdate::ExtractResBaseWorker(
            list, (dir / "src").string(), (dir / "dst").string(), [&](float p) { progress.push_back(p); },
            [&](bool ok) { finished.push_back(ok); });
    };
    run({{"p/a", 300}, {"p/b", 100}});
    // With 400 bytes listed: 0 at the start, 300/400 = 0.75 after p/a, 400/400 after p/b, then a
    // closing 1.
    EXPECT_EQ(progress, (std::vector<float>{0.0f, 0.75f, 1.0f, 1.0f}));
    EXPECT_EQ(finished, (std::vector<bool>{true}));
    // The total is now 500, so p/a brings 300/500 = 0.6. The missing file ends the run: p/b gets
    // no report, and the end is told once, as false. dst still holds p/a from the first run, so it
    // is copied over an existing file.
    run({{"p/a", 300}, {"p/missing", 100}, {"p/b", 100}});
    EXPECT_EQ(progress, (std::vector<float>{0.0f, 0.6f}));
    EXPECT_EQ(finished, (std::vector<bool>{false}));
    fs::remove_all(dir);
}

} // namespace
