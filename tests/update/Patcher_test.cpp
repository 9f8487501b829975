// The patcher bridge over the native patcher: stage results and failures on
// the stage thread, refused starts, message boxes by calling thread, the
// resumable download (resume after a drop, a bad MD5), refused paths, and a
// whole update from version 1 to 3 over loopback nginx with its installs.
#include "util/EngineTaskFixture.h"

#include "UpdateFixture.h"
#include "platform/native/PatcherEngine.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/ServiceRecorder.h"
#include "resources/AFileWrapper.h"
#include "support/AllocationCounter.h"
#include "support/ForkedChild.h"
#include "support/HttpFaultServer.h"
#include "support/NginxServer.h"
#include "support/PackTree.h"
#include "support/ReadWholeFile.h"
#include "update/GameUpdateManager.h"
#include "update/Patcher.h"
#include "update/UpdateHost.h"
#include "util/MainThreadTask.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using PatcherSpace::Patcher;
using PatcherSpace::PatcherConfig;

class PatcherTest : public EngineTaskFixture
{
protected:
    void SetUp() override
    {
        EngineTaskFixture::SetUp();
        MainThreadTask::Init();
        Patcher::ClearStaticState();
        // A new bridge registers its callbacks with the native patcher.
        Patcher::instance();
        Patcher::OverrideMessageBoxImpl({});
        PatcherEngine::Instance().SetStageScript({});
        ServiceRecorder::Clear();
        // No stored mobile-data answer and the default network: the
        // downloads ask nothing.
        GameUpdateManager::ClearStaticState();
        DeviceServices::Reset();
        // A host that was not just resumed: a failed attempt is not retried
        // for a resume.
        m_previousHost = UpdateHost::Install(std::make_shared<UpdateTesting::RecordingHost>());
        m_root =
            fs::path(::testing::TempDir()) /
            ("kt_patcher_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "assets");
    }
    void TearDown() override
    {
        Patcher::ClearStaticState();
        Patcher::OverrideMessageBoxImpl({});
        PatcherEngine::Instance().SetStageScript({});
        GameUpdateManager::ClearStaticState();
        UpdateHost::Install(m_previousHost);
        fs::remove_all(m_root);
        EngineTaskFixture::TearDown();
    }

    PatcherConfig Config(const std::vector<std::string>& addresses = {}, const std::string& list = "") const
    {
        PatcherConfig config;
        config.resBaseVersion.ver = 1;
        config.resourcePath = MakeKTString((m_root / "assets").string());
        config.cachePath = MakeKTString((m_root / "assets/cache").string());
        config.project = MakeKTString("sample");
        config.addressArray.emplace();
        for (int i = 0; i < PatcherConfig::MAX_ADDRESS_COUNT; ++i)
            config.addressArray->push_back(
                {MakeKTString(i < static_cast<int>(addresses.size()) ? addresses[i] : "")});
        config.newVersionFromDirInfo = MakeKTString(list);
        return config;
    }

    // Runs frames until the stage thread has ended.
    void WaitForStage()
    {
        while (Patcher::instance().isBusy())
        {
            RunFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        RunFrame();
    }

    // The telemetry step reports, as "code extra1 extra2".
    static std::vector<std::string> Steps()
    {
        std::vector<std::string> steps;
        for (const ServiceCall& call : ServiceRecorder::Calls("Velmora"))
        {
            if (call.name == "VmLogStepLogReport" && call.args.size() == 3)
                steps.push_back(call.args[0] + " " + call.args[1] + " " + call.args[2]);
        }
        return steps;
    }

    fs::path m_root;
    std::shared_ptr<UpdateHost> m_previousHost;
};

TEST_F(PatcherTest, StageResultsAreTheStagesCodes)
{
    Patcher::instance().Init(Config());
    for (const Patcher::ErrorCode code : {Patcher::ErrorCode::OK, Patcher::ErrorCode::Cancel,
                                          Patcher::ErrorCode::Restart, Patcher::ErrorCode::Fail})
    {
        std::string seen;
        PatcherEngine::Instance().SetStageScript(
            [&seen, code](const std::string& stage)
            {
                seen = stage;
                return static_cast<std::int32_t>(code);
            });
        ASSERT_TRUE(Patcher::instance().startAutoUpdate());
        WaitForStage();
        EXPECT_EQ(Patcher::instance().getErrorCode(), code);
        EXPECT_EQ(seen, "autoupdate");
    }
    EXPECT_TRUE(Patcher::instance().isSubThreadMode());
}

TEST_F(PatcherTest, AnExceptionOnTheStageThreadIsAFailure)
{
    Patcher::instance().Init(Config());
    PatcherEngine::Instance().SetStageScript([](const std::string&) -> std::int32_t
                                             { throw std::runtime_error("broken stage"); });
    ASSERT_TRUE(Patcher::instance().startInitResource());
    WaitForStage();
    EXPECT_EQ(Patcher::instance().getErrorCode(), Patcher::ErrorCode::Fail);
    EXPECT_EQ(Patcher::instance().getErrorText(), "initresource: broken stage");

    // An error of the stage body itself reaches the handler.
    std::atomic<bool> handled{false};
    ASSERT_TRUE(Patcher::instance().startThread([] { throw std::runtime_error("thread body"); },
                                                [&](std::exception_ptr error)
                                                {
                                                    try
                                                    {
                                                        std::rethrow_exception(error);
                                                    }
                                                    catch (const std::runtime_error& e)
                                                    {
                                                        handled = std::string(e.what()) == "thread body";
                                                    }
                                                }));
    WaitForStage();
    EXPECT_TRUE(handled.load());
}

TEST_F(PatcherTest, ARefusedStartIsAFailureAndTheRunningStageNoLongerCounts)
{
    Patcher::instance().Init(Config());
    std::atomic<bool> release{false};
    std::atomic<bool> entered{false};
    PatcherEngine::Instance().SetStageScript(
        [&](const std::string&)
        {
            entered = true;
            while (!release.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return static_cast<std::int32_t>(Patcher::ErrorCode::OK);
        });
    ASSERT_TRUE(Patcher::instance().startInitResource());
    while (!entered.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(Patcher::instance().isBusy());
    EXPECT_FALSE(Patcher::instance().startAutoUpdate());
    EXPECT_EQ(Patcher::instance().getErrorCode(), Patcher::ErrorCode::Fail);
    release = true;
    WaitForStage();
    EXPECT_EQ(Patcher::instance().getErrorCode(), Patcher::ErrorCode::Fail);
}

Ostrel::Routine AnswerAfterAFrame(UpdateMessageBox::ResultHolder holder,
                                  UpdateMessageBox::MessageBoxResult answer)
{
    co_yield nullptr;
    holder->value_0 = answer;
}

TEST_F(PatcherTest, MessageBoxesShowWithoutWaitingOnTheMainThreadAndWaitElsewhere)
{
    std::vector<std::string> asked;
    Patcher::OverrideMessageBoxImpl(
        [&asked](const std::string& message, UpdateMessageBox::MessageBoxType type,
                 UpdateMessageBox::ResultHolder h)
        {
            asked.push_back(message + "/" + std::to_string(static_cast<int>(type)));
            return AnswerAfterAFrame(std::move(h), UpdateMessageBox::MessageBoxResult::YES);
        });
    const PatcherPopMessageBoxCallback pop = PatcherEngine::Instance().Callbacks().popMessageBox.load();
    ASSERT_NE(pop, nullptr);
    EXPECT_EQ(pop("on main", 2), 0) << "None at once";
    RunFrame();
    EXPECT_TRUE(asked.empty()) << "the main thread shows the box itself";

    std::atomic<int> answer{-1};
    std::thread stage([&] { answer = pop("on stage", 2); });
    while (answer.load() < 0)
    {
        RunFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stage.join();
    EXPECT_EQ(answer.load(), static_cast<int>(UpdateMessageBox::MessageBoxResult::YES));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "on stage/2");
}

TEST_F(PatcherTest, ReleaseEndsAWaitForAMessageBox)
{
    Patcher::instance().Init(Config());
    Patcher::OverrideMessageBoxImpl(
        [](const std::string&, UpdateMessageBox::MessageBoxType,
           UpdateMessageBox::ResultHolder) -> Ostrel::Routine
        {
            while (true)
                co_yield nullptr;
        });
    std::atomic<int> answer{-1};
    PatcherEngine::Instance().SetStageScript(
        [&](const std::string&)
        {
            answer = PatcherEngine::Instance().Callbacks().popMessageBox.load()("wait", 1);
            return static_cast<std::int32_t>(Patcher::ErrorCode::Cancel);
        });
    ASSERT_TRUE(Patcher::instance().startAutoUpdate());
    RunFrame();
    Patcher::instance().Release();
    EXPECT_EQ(answer.load(), 0);
    EXPECT_FALSE(Patcher::instance().isBusy());
}

TEST_F(PatcherTest, ReleaseEndsAWaitForTheMobileDataQuestion)
{
    Patcher::instance().Init(Config());
    std::atomic<int> asked{-1};
    PatcherEngine::Instance().SetStageScript(
        [&](const std::string&)
        {
            bool canDownload = false;
            asked = PatcherEngine::Instance().Callbacks().needConfirmWirelessDownloading.load()(&canDownload);
            return static_cast<std::int32_t>(Patcher::ErrorCode::Cancel);
        });
    // No frame runs: the question waits for the main thread until the
    // release ends the wait.
    ASSERT_TRUE(Patcher::instance().startAutoUpdate());
    Patcher::instance().Release();
    EXPECT_EQ(asked.load(), 0);
    EXPECT_FALSE(Patcher::instance().isBusy());
}

// What the native patcher's download callbacks saw.
struct Seen
{
    std::atomic<int> verify{0};
    std::atomic<int> done{0};
    std::atomic<int> retError{-1};
    std::atomic<int> netError{-1};
};

PatcherDownloadFileCallback SeenCallbacks()
{
    return PatcherDownloadFileCallback{
        [](void*, std::int64_t) {},
        [](void* p) { ++static_cast<Seen*>(p)->done; },
        [](void*, std::int64_t) { return true; },
        [](void* p) { ++static_cast<Seen*>(p)->verify; },
        [](void* p, std::int32_t code) { static_cast<Seen*>(p)->retError = code; },
        [](void* p, std::int32_t net, std::int32_t) { static_cast<Seen*>(p)->netError = net; },
    };
}

TEST_F(PatcherTest, ResumableDownloadResumesAfterTheServerDropsMidFile)
{
    Patcher::instance().Init(Config());
    const std::string target = (m_root / "assets/cache/pack.bin").string();
    fs::create_directories(m_root / "assets/cache");
    constexpr std::size_t kSize = 300000;
    const std::string md5 = []
    {
        PackTree tree;
        tree.Write("x", NginxServer::Pattern(0, kSize));
        return Patcher::CalcFileMd5(tree.Path("x"));
    }();

    HttpFaultServer faults;
    Seen first;
    EXPECT_FALSE(Patcher::instance().downloadFileResumable(faults.Url("/short/300000/100000"), target, md5,
                                                           &first, SeenCallbacks()));
    EXPECT_EQ(Steps().size(), 6u) << "three attempts, each with a 30210 and a 30211 step";
    EXPECT_GE(first.netError.load(), 0);
    EXPECT_TRUE(fs::exists(target + ".fp")) << "the partial file is kept for a resume";

    NginxServer nginx("patcher_resume");
    nginx.WriteFile("pack.bin", kSize, 1704067200); // the fault server's Last-Modified
    Seen second;
    EXPECT_TRUE(Patcher::instance().downloadFileResumable(nginx.Url("/pack.bin"), target, md5, &second,
                                                          SeenCallbacks()));
    EXPECT_EQ(second.verify.load(), 1) << "a partial file is not checked before the resume";
    EXPECT_EQ(second.done.load(), 1);
    EXPECT_EQ(ReadWholeFile(target), NginxServer::Pattern(0, kSize));
    bool ranged = false;
    for (const std::string& line : nginx.TakeRequests())
        ranged = ranged || line.find(" 206 ") != std::string::npos;
    EXPECT_TRUE(ranged) << "the rest came by a range request";
}

TEST_F(PatcherTest, ResumableDownloadWithABadMd5FailsWithoutRetry)
{
    Patcher::instance().Init(Config());
    NginxServer nginx("patcher_md5");
    nginx.WriteFile("pack.bin", 5000);
    const std::string target = (m_root / "assets/cache/pack.bin").string();
    fs::create_directories(m_root / "assets/cache");
    Seen seen;
    EXPECT_FALSE(Patcher::instance().downloadFileResumable(
        nginx.Url("/pack.bin"), target, "00000000000000000000000000000000", &seen, SeenCallbacks()));
    RunFrame();
    EXPECT_TRUE(Logged(Ostrel::LogType::Log, "MD5 checked failed."));
    EXPECT_EQ(Steps(), (std::vector<std::string>{"30210 pack.bin ", "30211 pack.bin success"}))
        << "one attempt";
    EXPECT_FALSE(fs::exists(target));

    // A complete file of the right name but wrong bytes is checked first
    // and fetched again.
    std::ofstream(target) << "corrupt";
    const std::string good = Patcher::CalcFileMd5((nginx.Root() / "pack.bin").string());
    EXPECT_TRUE(Patcher::instance().downloadFileResumable(nginx.Url("/pack.bin"), target, good, &seen,
                                                          SeenCallbacks()));
    EXPECT_EQ(Patcher::CalcFileMd5(target), good);
}

TEST_F(PatcherTest, PathsOutsideTheConfiguredFoldersAreRefused)
{
    Patcher::instance().Init(Config());
    fs::create_directories(m_root / "outside");
    std::ofstream(m_root / "outside/keep") << "x";
    Patcher::instance().deleteDirectory((m_root / "outside").string());
    Patcher::instance().deleteDirectory((m_root / "assets/cache/../../outside").string());
    Patcher::instance().deleteDirectory((m_root / "assets").string());
    EXPECT_TRUE(fs::exists(m_root / "outside/keep"));
    EXPECT_TRUE(fs::exists(m_root / "assets"));

    Seen seen;
    EXPECT_FALSE(Patcher::instance().downloadFileResumable(
        "http://127.0.0.1:1/x", (m_root / "outside/x").string(), "", &seen, SeenCallbacks()));
    EXPECT_EQ(seen.retError.load(), 4);
    Seen plain;
    EXPECT_FALSE(Patcher::instance().downloadFile("http://127.0.0.1:1/x", "/tmp/kt_outside_x", 1000, &plain,
                                                  SeenCallbacks()));
    EXPECT_EQ(plain.retError.load(), 4);
    EXPECT_TRUE(Steps().empty()) << "nothing was attempted";
}

TEST_F(PatcherTest, PlainDownloadOverwritesAndReportsFailuresToThePatcher)
{
    Patcher::instance().Init(Config());
    NginxServer nginx("patcher_plain");
    nginx.WriteFile("list.txt", 70000);
    const std::string target = (m_root / "assets/cache/list.txt").string();
    fs::create_directories(m_root / "assets/cache");
    std::ofstream(target) << "an older, longer file that is overwritten whole " << std::string(80000, 'x');
    Seen ok;
    EXPECT_TRUE(Patcher::instance().downloadFile(nginx.Url("/list.txt"), target, 5000, &ok, SeenCallbacks()));
    EXPECT_EQ(ok.done.load(), 1);
    EXPECT_EQ(ReadWholeFile(target), NginxServer::Pattern(0, 70000));
    EXPECT_FALSE(fs::exists(target + ".fp")) << "no fingerprint";

    Seen missing;
    EXPECT_FALSE(
        Patcher::instance().downloadFile(nginx.Url("/none.txt"), target, 5000, &missing, SeenCallbacks()));
    EXPECT_EQ(missing.netError.load(), 7) << "ProtocolError";

    // A progress callback that answers false cancels: false, no error call.
    Seen cancelled;
    PatcherDownloadFileCallback cancelling = SeenCallbacks();
    cancelling.OnProgressChange = [](void*, std::int64_t) { return false; };
    EXPECT_FALSE(
        Patcher::instance().downloadFile(nginx.Url("/list.txt"), target, 5000, &cancelled, cancelling));
    EXPECT_EQ(cancelled.netError.load(), -1);
    EXPECT_EQ(cancelled.retError.load(), -1);
    EXPECT_EQ(cancelled.done.load(), 0);
}

// The update server tree of three versions: version 1 is the base, 2 changes
// one pack, 3 changes both.
struct UpdateTree
{
    explicit UpdateTree(NginxServer& nginx)
    {
        PackTree packs;
        const auto pack = [&](int version, const std::string& name, const std::string& text)
        {
            const std::string relative = std::to_string(version) + "/package/" + name;
            packs.Pack(relative, {{name + "/version.txt", text}});
            fs::create_directories((nginx.Root() / "sample" / relative).parent_path());
            fs::copy_file(packs.Path(relative), nginx.Root() / "sample" / relative);
            std::int64_t size = 0;
            const std::string md5 = Patcher::CalcFileMd5AndSize(packs.Path(relative), size);
            return "file package/" + name + " " + std::to_string(size) + " " + md5 + "\n";
        };
        list = "ktpatch 1\nversion 1\nversion 2\n" + pack(2, "lua.png", "lua 2") + "version 3\n" +
               pack(3, "lua.png", "lua 3") + pack(3, "arts.png", "arts 3");
    }
    std::string list;
};

TEST_F(PatcherTest, UpdatesFromVersionOneToThreeOverNginx)
{
    NginxServer nginx("patcher_update");
    const UpdateTree tree(nginx);
    Patcher::instance().Init(Config({"http://127.0.0.1:1", nginx.Url("")}, tree.list));
    EXPECT_EQ(Patcher::instance().loadLocalVersion(), 0);
    EXPECT_EQ(Patcher::instance().getLocalVersion().ver, 1) << "the base version";
    ASSERT_TRUE(Patcher::instance().startInitResource());
    WaitForStage();
    ASSERT_EQ(Patcher::instance().getErrorCode(), Patcher::ErrorCode::OK);
    ASSERT_TRUE(Patcher::instance().startAutoUpdate());
    WaitForStage();
    ASSERT_EQ(Patcher::instance().getErrorCode(), Patcher::ErrorCode::OK)
        << Patcher::instance().getErrorText();
    EXPECT_EQ(Patcher::instance().loadLocalVersion(), 3);
    EXPECT_EQ(Patcher::instance().getServerVersion().ver, 3);
    EXPECT_DOUBLE_EQ(Patcher::instance().getTotalProgress(), 1.0);
    EXPECT_EQ(Patcher::instance().getStatusText(), "update finished");
    EXPECT_EQ(Patcher::CalcFileMd5((m_root / "assets/package/lua.png").string()),
              Patcher::CalcFileMd5((nginx.Root() / "sample/3/package/lua.png").string()));
    EXPECT_TRUE(fs::exists(m_root / "assets/package/arts.png"));
    EXPECT_FALSE(fs::exists(m_root / "assets/cache/patcher")) << "the downloads are cleared";
    EXPECT_FALSE(fs::exists(m_root / "assets/package/lua.png.kttmp"));

    // Up to date: nothing is fetched again.
    nginx.TakeRequests();
    ASSERT_TRUE(Patcher::instance().startAutoUpdate());
    WaitForStage();
    EXPECT_EQ(Patcher::instance().getErrorCode(), Patcher::ErrorCode::OK);
    EXPECT_TRUE(nginx.TakeRequests().empty());
}

TEST_F(PatcherTest, APlainFileWhereTheFolderBelongsFailsTheUpdateAndInstallsNothing)
{
    NginxServer nginx("patcher_access");
    const UpdateTree tree(nginx);
    std::ofstream(m_root / "assets/package") << "a file where the folder belongs";
    Patcher::instance().Init(Config({nginx.Url("")}, tree.list));
    ASSERT_TRUE(Patcher::instance().startAutoUpdate());
    WaitForStage();
    EXPECT_EQ(Patcher::instance().getErrorCode(), Patcher::ErrorCode::Fail);
    EXPECT_NE(Patcher::instance().getErrorText().find("package"), std::string::npos)
        << Patcher::instance().getErrorText();
    EXPECT_EQ(Patcher::instance().loadLocalVersion(), 0);
}

TEST_F(PatcherTest, AVersionListWithAPathLeavingTheFolderIsRefused)
{
    NginxServer nginx("patcher_refused");
    Patcher::instance().Init(Config(
        {nginx.Url("")}, "ktpatch 1\nversion 2\nfile ../../evil 1 0123456789abcdef0123456789abcdef\n"));
    ASSERT_TRUE(Patcher::instance().startAutoUpdate());
    WaitForStage();
    EXPECT_EQ(Patcher::instance().getErrorCode(), Patcher::ErrorCode::Fail);
    EXPECT_NE(Patcher::instance().getErrorText().find("refused path"), std::string::npos);
    EXPECT_TRUE(nginx.TakeRequests().empty());
}

TEST_F(PatcherTest, ARenameThatFailsMidwayPutsEveryReplacedPackBack)
{
    NginxServer nginx("patcher_rollback");
    const UpdateTree tree(nginx);
    Patcher::instance().Init(Config({nginx.Url("")}, tree.list.substr(0, tree.list.find("version 3"))));
    ASSERT_TRUE(Patcher::instance().startAutoUpdate());
    WaitForStage();
    ASSERT_EQ(Patcher::instance().loadLocalVersion(), 2);
    const std::string lua2 = Patcher::CalcFileMd5((m_root / "assets/package/lua.png").string());

    // Version 3 replaces lua.png, then arts.png, which is a folder here.
    fs::create_directories(m_root / "assets/package/arts.png/inside");
    Patcher::instance().Init(Config({nginx.Url("")}, tree.list));
    ASSERT_TRUE(Patcher::instance().startAutoUpdate());
    WaitForStage();
    EXPECT_EQ(Patcher::instance().getErrorCode(), Patcher::ErrorCode::Fail);
    EXPECT_NE(Patcher::instance().getErrorText().find("arts.png"), std::string::npos)
        << Patcher::instance().getErrorText();
    EXPECT_EQ(Patcher::CalcFileMd5((m_root / "assets/package/lua.png").string()), lua2)
        << "the replaced pack is back";
    EXPECT_EQ(Patcher::instance().loadLocalVersion(), 2);
    EXPECT_TRUE(fs::is_directory(m_root / "assets/package/arts.png/inside"));
    for (const auto& entry : fs::recursive_directory_iterator(m_root / "assets/package"))
    {
        EXPECT_FALSE(entry.path().string().ends_with(PatcherEngine::kInstallSuffix)) << entry.path();
        EXPECT_FALSE(entry.path().string().ends_with(PatcherEngine::kReplacedSuffix)) << entry.path();
    }

    // With the folder gone the same update installs whole, keeping nothing.
    fs::remove_all(m_root / "assets/package/arts.png");
    ASSERT_TRUE(Patcher::instance().startAutoUpdate());
    WaitForStage();
    ASSERT_EQ(Patcher::instance().getErrorCode(), Patcher::ErrorCode::OK)
        << Patcher::instance().getErrorText();
    EXPECT_EQ(Patcher::instance().loadLocalVersion(), 3);
    EXPECT_EQ(Patcher::CalcFileMd5((m_root / "assets/package/lua.png").string()),
              Patcher::CalcFileMd5((nginx.Root() / "sample/3/package/lua.png").string()));
    EXPECT_FALSE(fs::exists(m_root / "assets/package/lua.png.ktold"));
}

TEST_F(PatcherTest, TheNextStartPutsBackWhatAnInstallCutShortReplaced)
{
    NginxServer nginx("patcher_cut_short");
    const UpdateTree tree(nginx);
    Patcher::instance().Init(Config({nginx.Url("")}, tree.list.substr(0, tree.list.find("version 3"))));
    ASSERT_TRUE(Patcher::instance().startAutoUpdate());
    WaitForStage();
    ASSERT_EQ(Patcher::instance().loadLocalVersion(), 2);
    const fs::path lua = m_root / "assets/package/lua.png";
    const fs::path kept = m_root / ("assets/package/lua.png" + std::string(PatcherEngine::kReplacedSuffix));
    const std::string lua2 = ReadWholeFile(lua);
    const std::string lua3 = ReadWholeFile(nginx.Root() / "sample/3/package/lua.png");

    // Cut short before the record: version 3's pack is in place, version 2's
    // kept beside it, and the record says 2. Or cut short after the record:
    // the pack in place is the recorded one.
    const struct
    {
        const char* when;
        std::string inPlace;
        std::string kept;
    } cases[] = {{"before the record", lua3, lua2}, {"after the record", lua2, "the pack it replaced"}};
    for (const auto& c : cases)
    {
        std::ofstream(lua, std::ios::binary | std::ios::trunc) << c.inPlace;
        std::ofstream(kept, std::ios::binary | std::ios::trunc) << c.kept;
        ASSERT_TRUE(Patcher::instance().startInitResource());
        WaitForStage();
        EXPECT_EQ(ReadWholeFile(lua), lua2) << c.when;
        EXPECT_FALSE(fs::exists(kept)) << c.when;
        EXPECT_EQ(Patcher::instance().loadLocalVersion(), 2) << c.when;
    }
}

TEST_F(PatcherTest, InstallingAPackCopiesItInBlocks)
{
    // A local update pack with one 8 MiB pack of version 2.
    const fs::path source = m_root / "local";
    fs::create_directories(source / "2/package");
    {
        std::ofstream out(source / "2/package/big.png", std::ios::binary);
        std::string block(1 << 16, '\0');
        for (int i = 0; i < 128; ++i)
        {
            for (std::size_t j = 0; j < block.size(); ++j)
                block[j] = static_cast<char>((i * 131 + j * 7) & 0xff);
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    std::int64_t size = 0;
    const std::string md5 = Patcher::CalcFileMd5AndSize((source / "2/package/big.png").string(), size);
    std::ofstream(source / "version.txt")
        << "ktpatch 1\nversion 1\nversion 2\nfile package/big.png " << size << " " << md5 << "\n";
    Patcher::instance().Init(Config());

    // The stage runs on this thread, whose largest allocation is watched.
    const AllocationCounter counter;
    ASSERT_EQ(PatcherEngine::Instance().LocalUpdate(source.string(), 0.0, 1.0), 0)
        << Patcher::instance().getErrorText();
    EXPECT_LT(AllocationCounter::LargestBytes(), std::size_t{1} << 20);
    EXPECT_EQ(Patcher::CalcFileMd5((m_root / "assets/package/big.png").string()), md5);
    EXPECT_EQ(Patcher::instance().loadLocalVersion(), 2);
}

std::atomic<int> g_installsBeforeKill{0};

void KillOnSecondInstall(const char* text)
{
    if (std::string(text).starts_with("installing ") && g_installsBeforeKill.fetch_sub(1) == 0)
        std::raise(SIGKILL);
}

TEST_F(PatcherTest, AProcessKilledDuringTheInstallLeavesReadablePacks)
{
    NginxServer nginx("patcher_kill");
    const UpdateTree tree(nginx);
    // Version 2 is installed.
    Patcher::instance().Init(Config({nginx.Url("")}, tree.list.substr(0, tree.list.find("version 3"))));
    ASSERT_TRUE(Patcher::instance().startAutoUpdate());
    WaitForStage();
    ASSERT_EQ(Patcher::instance().loadLocalVersion(), 2);
    Patcher::instance().Init(Config({nginx.Url("")}, tree.list));

    const ChildResult child = RunInChild(
        []
        {
            g_installsBeforeKill = 1;
            PatcherEngine::Instance().Callbacks().setStatusText.store(&KillOnSecondInstall);
            Patcher_autoupdate();
        });
    EXPECT_EQ(child.signal, SIGKILL) << child.output;

    // Each pack is the old or the new one, whole; the record still says 2.
    EXPECT_EQ(Patcher::instance().loadLocalVersion(), 2);
    const std::string lua = Patcher::CalcFileMd5((m_root / "assets/package/lua.png").string());
    EXPECT_TRUE(lua == Patcher::CalcFileMd5((nginx.Root() / "sample/2/package/lua.png").string()) ||
                lua == Patcher::CalcFileMd5((nginx.Root() / "sample/3/package/lua.png").string()));
    // The next start clears what the killed install left, and the update
    // completes.
    ASSERT_TRUE(Patcher::instance().startInitResource());
    WaitForStage();
    for (const auto& entry : fs::recursive_directory_iterator(m_root / "assets"))
        EXPECT_FALSE(entry.path().string().ends_with(".kttmp")) << entry.path();
    ASSERT_TRUE(Patcher::instance().startAutoUpdate());
    WaitForStage();
    EXPECT_EQ(Patcher::instance().getErrorCode(), Patcher::ErrorCode::OK)
        << Patcher::instance().getErrorText();
    EXPECT_EQ(Patcher::instance().loadLocalVersion(), 3);
}

TEST_F(PatcherTest, TheBuildsUpdateTreeBringsTheSampleGameToVersionThree)
{
    NginxServer nginx("patcher_sample");
    fs::copy(fs::path(KT_BINARY_DIR) / "game/update-server", nginx.Root(), fs::copy_options::recursive);
    fs::create_directories(m_root / "assets/package");
    fs::copy_file(fs::path(KT_BINARY_DIR) / "game/assets/package/lua.png", m_root / "assets/package/lua.png");
    // No version list from the directory: the patcher fetches it.
    Patcher::instance().Init(Config({nginx.Url("")}));
    ASSERT_TRUE(Patcher::instance().startAutoUpdate());
    WaitForStage();
    ASSERT_EQ(Patcher::instance().getErrorCode(), Patcher::ErrorCode::OK)
        << Patcher::instance().getErrorText();
    EXPECT_EQ(Patcher::instance().loadLocalVersion(), 3);

    // The resource layer now serves the new scripts.
    AFileWrapper::exp_af_RemoveAllPackageLayers();
    ASSERT_TRUE(AFileWrapper::af_InitPackageLayer(0, (m_root / "assets").string(), false));
    ASSERT_TRUE(AFileWrapper::af_OpenFilePackage(0, "package/lua.png", "lua"));
    const auto script = AFileWrapper::af_ReadFileAllBytes("lua/game/resource_version.lua");
    AFileWrapper::exp_af_CloseAllFilePackages();
    AFileWrapper::exp_af_RemoveAllPackageLayers();
    ASSERT_TRUE(script.has_value());
    EXPECT_NE(std::string(script->begin(), script->end()).find("return 3"), std::string::npos);
}

} // namespace
