// The installer's download and launch against nginx on loopback, with a
// closed port as the first address: a complete installer reused, a partial
// one resumed, an MD5 mismatch, a description without an MD5, every address
// failing, an unwritable folder, the free space at its margin, a cancel;
// the temporary folder's clearing; the program stage's installer method
// from the disk guard to its stop message.
#include "update/UpdateFixture.h"

#include "resources/MD5Helper.h"
#include "support/NginxServer.h"
#include "support/ReadWholeFile.h"
#include "update/Launcher.h"
#include "update/PlatformConfig.h"
#include "update/ProgramUpdate.h"
#include "update/ProgramUpdateHelper.h"
#include "update/downloader/DownloadData.h"
#include "update/downloader/FileDownloader.h"
#include "util/MainThreadTask.h"

#include <gmock/gmock.h>

#include <pugixml.hpp>

#include <chrono>
#include <set>
#include <span>
#include <thread>

namespace
{

namespace fs = std::filesystem;
using PatcherSpace::Launcher;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ErrorCode = Launcher::ErrorCode;

const char* const kNginxStamp = "Tue, 14 Nov 2023 22:13:20 GMT";
constexpr std::size_t kInstallerSize = 300000;

std::string Md5Of(const std::string& bytes)
{
    return MD5Helper::CalcMD5(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Runs the installer download against a real local server. The server is shared by the suite,
// while each test gets its files, an empty request record and a closed port from SetUp. Launcher
// is a single instance that keeps its worker and state between calls, so TearDown resets it for
// the next test.
class LauncherTest : public UpdateTesting::UpdateFixture
{
protected:
    static void SetUpTestSuite() { s_nginx = new NginxServer("launcher"); }
    static void TearDownTestSuite()
    {
        delete s_nginx;
        s_nginx = nullptr;
    }
    void SetUp() override
    {
        UpdateFixture::SetUp();
        MainThreadTask::Init();
        // On Android the launch goes through the recorded Java call InstallApk, which Launches
        // reads back; TearDown sets the platform back for the tests of other fixtures.
        Ostrel::Application::SetPlatform(Ostrel::RuntimePlatform::Android);
        s_nginx->WriteFile("files/installer.apk", kInstallerSize);
        s_nginx->WriteFile("slow/installer.apk", 1 << 20);
        s_nginx->TakeRequests();
        // No server listens on this port, so the first address fails to connect and a successful
        // download has to come from the second one.
        m_closed = "http://127.0.0.1:" + std::to_string(NginxServer::FreePort()) + "/files/installer.apk";
        // The file name carries the version, 101, and has to agree with the one Config hands to
        // the launcher.
        m_path = (fs::path(ProgramUpdate::makeLauncherTempDir()) / "installer_101.apk").string();
    }
    void TearDown() override
    {
        // The worker goes first: it reads the free-space source.
        Launcher::ClearStaticState();
        // A test may set a source that refers to its own local variables, so the source must not
        // outlive the test.
        ProgramUpdate::m_diskFreeSpaceSource = nullptr;
        UpdateFixture::TearDown();
        Ostrel::Application::SetPlatform(Ostrel::RuntimePlatform::LinuxPlayer);
    }

    PatcherSpace::LauncherConfig Config(std::vector<std::string> urls, std::string md5) const
    {
        return PatcherSpace::LauncherConfig{m_host->assetsPath,
                                            {},
                                            101,
                                            std::move(urls),
                                            std::move(md5),
                                            ProgramUpdate::makeLauncherTempDir()};
    }
    std::vector<std::string> Urls(const std::string& path = "/files/installer.apk") const
    {
        return {m_closed, s_nginx->Url(path)};
    }
    static std::string GoodMd5() { return Md5Of(NginxServer::Pattern(0, kInstallerSize)); }

    // Runs the launcher to its end, frames going on meanwhile (the log and
    // the main-thread hand-over).
    ErrorCode Install(PatcherSpace::LauncherConfig config)
    {
        Launcher& launcher = Launcher::instance();
        launcher.init(std::move(config));
        EXPECT_TRUE(launcher.startInstall([this](std::exception_ptr) { ++m_exceptions; }));
        WaitWhileBusy();
        // Messages logged by the worker arrive with the frames, so two more are run after it ends
        // and before a test searches m_logs.
        RunFrames(2);
        return launcher.getErrorCode();
    }
    static void WaitWhileBusy()
    {
        // Frames have to go on here because the worker hands tasks to the main thread. With a
        // pause of at least 1 ms a round, the limit of 20000 rounds is 20 seconds or more, after
        // which the assertion fails.
        for (int i = 0; i < 20000 && Launcher::instance().isBusy(); ++i)
        {
            RunFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(Launcher::instance().isBusy());
    }
    bool Logged(const std::string& text) const
    {
        for (const EngineTesting::LoggedMessage& m : m_logs)
            if (m.condition.find(text) != std::string::npos)
                return true;
        return false;
    }
    static std::vector<std::string> Launches()
    {
        std::vector<std::string> lines;
        for (const ServiceCall& call : ServiceRecorder::Calls("AndroidJava"))
            lines.push_back(call.name + " " + (call.args.empty() ? "" : call.args[0]));
        return lines;
    }

    static NginxServer* s_nginx;
    std::string m_closed;
    std::string m_path;
    int m_exceptions = 0;
};

NginxServer* LauncherTest::s_nginx = nullptr;

TEST_F(LauncherTest, DownloadsOverTheSecondAddressVerifiesAndLaunches)
{
    EXPECT_EQ(Install(Config(Urls(), GoodMd5())), ErrorCode::OK);
    EXPECT_EQ(ReadWholeFile(m_path), NginxServer::Pattern(0, kInstallerSize));
    EXPECT_FALSE(Downloader::FileDownloader::IsFileInProgress(m_path));
    EXPECT_EQ(Launcher::instance().getTotalProgress(), 1.0);
    EXPECT_EQ(Launcher::instance().getUpdateTotalSize(), static_cast<std::int64_t>(kInstallerSize));
    EXPECT_EQ(Launcher::instance().getStatusText(), "verifying installer");
    EXPECT_THAT(Launches(), ElementsAre("com.korvat.KVUtility.KVUtility.InstallApk " + m_path));
    EXPECT_TRUE(Logged("begin download installer: {" + m_closed + ", " +
                       s_nginx->Url("/files/installer.apk") + "} to: " + m_path));
    EXPECT_TRUE(Logged("LaunchApk RunAsync"));
    EXPECT_EQ(m_exceptions, 0);
}

TEST_F(LauncherTest, CompleteInstallerIsReusedWithoutARequest)
{
    // A whole file with no fingerprint beside it. Its MD5 matches, so the download is left out but
    // the launch still takes place.
    WriteFile(m_path, NginxServer::Pattern(0, kInstallerSize));
    EXPECT_EQ(Install(Config(Urls(), GoodMd5())), ErrorCode::OK);
    EXPECT_TRUE(s_nginx->TakeRequests().empty());
    EXPECT_TRUE(Logged("Installer already exist before download: " + m_path));
    EXPECT_THAT(Launches(), ElementsAre("com.korvat.KVUtility.KVUtility.InstallApk " + m_path));
}

TEST_F(LauncherTest, PartialInstallerResumes)
{
    WriteFile(m_path, NginxServer::Pattern(0, 1000));
    // The fingerprint tells which served file the 1000 bytes belong to, by date and full size. The
    // request then starts at byte 1000, the 206 answer brings the other 299000 bytes, and the
    // whole-file comparison shows that they were joined in the right place.
    Downloader::DownloadData::SaveFingerPrint(m_path, kNginxStamp, kInstallerSize);
    EXPECT_EQ(Install(Config(Urls(), GoodMd5())), ErrorCode::OK);
    EXPECT_THAT(s_nginx->TakeRequests(), Contains("/files/installer.apk 206 bytes=1000-"));
    EXPECT_EQ(ReadWholeFile(m_path), NginxServer::Pattern(0, kInstallerSize));
}

TEST_F(LauncherTest, FailuresAreFailAndNeverLaunch)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> urls;
        std::string md5;
        bool requests; // the server was asked
        const char* status;
        const char* logged;
    };
    // The status shows how far each case got. A wrong MD5 is found after a full download, in the
    // verifying phase; a missing MD5 and an empty address list stop before the server is asked;
    // the missing file costs one refused connection and one error answer from the server.
    const Case cases[] = {
        {"wrong MD5", Urls(), Md5Of("other"), true, "verifying installer",
         "The installer's MD5 does not match; it is deleted"},
        {"no MD5", Urls(), "", false, "download error", "names no MD5 for the installer"},
        {"every address fails", Urls("/files/missing.apk"), GoodMd5(), true, "download error",
         "Download failed"},
        {"no address", {}, GoodMd5(), false, "download error", "Url list empty."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases share one fixture and one launcher, so the log is cleared for each. The
        // launches are not cleared and have to stay empty over all of them.
        m_logs.clear();
        EXPECT_EQ(Install(Config(c.urls, c.md5)), ErrorCode::Fail);
        EXPECT_FALSE(fs::exists(m_path)) << "nothing unverified is kept";
        EXPECT_EQ(!s_nginx->TakeRequests(c.requests ? 1 : 0).empty(), c.requests);
        EXPECT_EQ(Launcher::instance().getStatusText(), c.status);
        EXPECT_TRUE(Logged(c.logged));
        EXPECT_TRUE(Launches().empty());
    }
}

TEST_F(LauncherTest, MismatchingInstallerInTheFolderIsDownloadedAgain)
{
    WriteFile(m_path, NginxServer::Pattern(1, kInstallerSize + 1));
    EXPECT_EQ(Install(Config(Urls(), GoodMd5())), ErrorCode::OK);
    EXPECT_EQ(ReadWholeFile(m_path), NginxServer::Pattern(0, kInstallerSize));
}

TEST_F(LauncherTest, UnwritableFolderFails)
{
    // A plain file where the temporary folder belongs (the tests may run as
    // root, so no permission bits).
    WriteFile(fs::path(m_host->assetsPath) / "temp", "not a folder");
    EXPECT_EQ(Install(Config(Urls(), GoodMd5())), ErrorCode::Fail);
    EXPECT_EQ(Launcher::instance().getStatusText(), "download error");
}

TEST_F(LauncherTest, FreeSpaceAtTheMargin)
{
    // The installer needs its own size plus a reserve. One byte less gives NoSpace and exactly
    // this amount passes, which fixes the comparison: free < need is refused, free == need is not.
    constexpr std::int64_t need = kInstallerSize + ProgramUpdate::kExtraDiskSpace;
    // need is a constant expression of which just the value is used, so the lambda can read it
    // without a capture and does not depend on this function's locals later.
    ProgramUpdate::m_diskFreeSpaceSource = [] { return need - 1; };
    EXPECT_EQ(Install(Config(Urls(), GoodMd5())), ErrorCode::NoSpace);
    EXPECT_TRUE(Logged("downloadFileResumable checkDiskFreeSpace no space"));
    EXPECT_TRUE(Downloader::FileDownloader::IsFileInProgress(m_path)) << "kept for the next attempt";
    EXPECT_TRUE(Launches().empty());

    ProgramUpdate::m_diskFreeSpaceSource = [] { return need; };
    EXPECT_EQ(Install(Config(Urls(), GoodMd5())), ErrorCode::OK);
    EXPECT_EQ(ReadWholeFile(m_path), NginxServer::Pattern(0, kInstallerSize));
}

TEST_F(LauncherTest, CancelStopsTheDownloadAndOneWorkerRunsAtATime)
{
    Launcher& launcher = Launcher::instance();
    launcher.init(Config(Urls("/slow/installer.apk"), GoodMd5()));
    ASSERT_TRUE(launcher.startInstall(nullptr));
    // A total size other than 0 shows that the worker has learnt the size of the file. No frames
    // run in this loop, so the figure has to arrive without the main thread; the cancel then meets
    // a download under way.
    for (int i = 0; i < 20000 && launcher.getUpdateTotalSize() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(launcher.getUpdateTotalSize(), 1 << 20);
    EXPECT_FALSE(launcher.startInstall(nullptr)) << "still busy";
    EXPECT_TRUE(launcher.cancel());
    WaitWhileBusy();
    EXPECT_EQ(launcher.getErrorCode(), ErrorCode::Cancel);
    EXPECT_LT(launcher.getTotalProgress(), 1.0);
    // A cancel keeps the part already loaded as resumable, unlike a wrong MD5, which deletes the
    // file.
    EXPECT_TRUE(Downloader::FileDownloader::IsFileInProgress(m_path));
}

TEST_F(LauncherTest, ClearingKeepsOnlyTheInstallerOfTheVersion)
{
    const fs::path dir = ProgramUpdate::makeLauncherTempDir();
    for (const char* name : {"installer_100.apk", "installer_101.apk", "installer_101.apk.fp", "x.txt"})
        WriteFile(dir / name, "x");
    WriteFile(dir / "full/inner.txt", "x");
    fs::create_directories(dir / "empty");
    // The version selects what is kept: installer_101.apk and, since it belongs to it, the .fp
    // file beside it. installer_100.apk goes although it is an installer too.
    Launcher::ClearTempDir(101, dir.string());
    std::set<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        left.insert(entry.path().filename().string());
    // A folder that is not empty stays, and ends the clearing there.
    EXPECT_TRUE(left.count("installer_101.apk") && left.count("installer_101.apk.fp") && left.count("full"));
    EXPECT_FALSE(left.count("installer_100.apk") || left.count("x.txt"));
    EXPECT_TRUE(Logged("clearTempDirExceptForPackFile: installer_101.apk"));

    // Without a version the installer is no longer spared. The last call shows that a folder that
    // does not exist must pass without an exception.
    Launcher::ClearTempDir(dir.string());
    EXPECT_FALSE(fs::exists(dir / "installer_101.apk"));
    Launcher::ClearTempDir((dir / "missing").string());
}

TEST_F(LauncherTest, FolderInPlaceOfTheInstallerFails)
{
    // Whether the download refuses the target or a file error escapes the
    // worker, the result is a failure, never OK.
    WriteFile(fs::path(m_path) / "inner", "x");
    // The file inside makes installer_101.apk a folder that is not empty, so it can neither be
    // written as a file nor be deleted by a plain remove.
    EXPECT_EQ(Install(Config(Urls(), GoodMd5())), ErrorCode::Fail);
    EXPECT_TRUE(Launches().empty());
}

TEST_F(LauncherTest, OneAddressDownloadReportsItsFigures)
{
    struct Case
    {
        const char* name;
        std::string url;
        ProgramUpdateHelper::DownloadFileResumableRet ret;
        std::int64_t totalSize;
        int httpStatus;
    };
    // httpStatus is 0 in two different cases: the served file, where nothing failed, and the
    // closed port, where no HTTP answer came at all. Just the missing file yields a status, 404.
    const Case cases[] = {
        {"served", s_nginx->Url("/files/installer.apk"),
         ProgramUpdateHelper::DownloadFileResumableRet::SUCCESS, kInstallerSize, 0},
        {"missing", s_nginx->Url("/files/missing.apk"), ProgramUpdateHelper::DownloadFileResumableRet::FAILED,
         0, 404},
        {"closed port", m_closed, ProgramUpdateHelper::DownloadFileResumableRet::FAILED, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::remove_all(fs::path(m_path).parent_path());
        // The start values here and below differ from the expected results, so a figure the call
        // leaves unwritten fails the checks.
        std::int64_t totalSize = -1;
        std::int64_t downloadSize = -1;
        std::string ipAddress = "x";
        int httpStatus = -1;
        std::vector<std::int64_t> finished;
        EXPECT_EQ(ProgramUpdateHelper::downloadFileResumable(
                      c.url, m_path,
                      [&finished](std::int64_t, std::int64_t done)
                      {
                          finished.push_back(done);
                          return true;
                      },
                      totalSize, downloadSize, ipAddress, httpStatus),
                  c.ret);
        EXPECT_EQ(totalSize, c.totalSize);
        EXPECT_EQ(downloadSize, c.totalSize);
        EXPECT_EQ(httpStatus, c.httpStatus);
        if (c.totalSize > 0)
        {
            EXPECT_EQ(ipAddress, "127.0.0.1");
            ASSERT_FALSE(finished.empty());
            EXPECT_EQ(finished.back(), c.totalSize);
        }
    }
}

TEST_F(LauncherTest, Md5CheckIgnoresCaseAndDeletesWhatFails)
{
    WriteFile(m_path, "abc");
    // This is the published MD5 of "abc", here in upper case. The second check changes its last
    // digit from 2 to 3, fails and deletes the file, so the third one fails although its MD5 is
    // right.
    EXPECT_TRUE(ProgramUpdateHelper::VerifyFileMd5(m_path, "900150983CD24FB0D6963F7D28E17F72"));
    EXPECT_TRUE(fs::exists(m_path));
    EXPECT_FALSE(ProgramUpdateHelper::VerifyFileMd5(m_path, "900150983cd24fb0d6963f7d28e17f73"));
    EXPECT_FALSE(fs::exists(m_path));
    EXPECT_FALSE(ProgramUpdateHelper::VerifyFileMd5(m_path, "900150983cd24fb0d6963f7d28e17f72"));
}

// Drives the whole program stage rather than the launcher alone: UpdateProgram runs as a routine
// on m_runner, starts the launcher, and reports through message boxes recorded in m_dialogs. After
// a launch or a stop box the routine does not end, so the tests wait for boxes and not for its
// end.
class InstallMethodTest : public LauncherTest
{
protected:
    void SetUp() override
    {
        LauncherTest::SetUp();
        // The installer's relative address under two resource-update
        // addresses, the first a closed port.
        ASSERT_TRUE(m_updateConfig.load_string(
            ("<resource_update packprefix=\"p\" packext=\".x\" project=\"pr\"><address url=\"" +
             m_closed.substr(0, m_closed.find("/files")) + "\"/><address url=\"" + s_nginx->Url("") +
             "\"/></resource_update>")
                .c_str()));
        // The config is handed over as a node, which in pugixml just points into its document.
        // m_updateConfig is therefore a member and lives as long as the test.
        PlatformConfig::SetResourceUpdateConfig(m_updateConfig.document_element());
        m_panel = Ostrel::SceneObject::Create("panel");
    }
    ProgramUpdate::VersionParam Param(std::string md5, std::int64_t size) const
    {
        ProgramUpdate::VersionParam param;
        param.newestVersion = 101;
        param.updateMethod = "install";
        param.updateUrl = "files/installer.apk";
        // An empty string leaves updateMd5 unset, which is the case of a description without an
        // MD5.
        if (!md5.empty())
            param.updateMd5 = md5;
        param.updateSize = size;
        return param;
    }
    // A routine of an earlier start, waiting forever, is ended first.
    Ostrel::RoutineHandle Start(ProgramUpdate::VersionParam param,
                                std::shared_ptr<GameUpdateManager::ProgramResult> result)
    {
        if (m_runner != nullptr)
            Ostrel::Object::DestroyImmediate(m_runner->GetSceneObject());
        m_runner = MakeRecorder("stage");
        return m_runner->StartRoutine(ProgramUpdate::UpdateProgram(std::move(param), m_panel, result));
    }
    // Frames go on until the boxes asked for so far are that many.
    void RunUntilBoxes(std::size_t boxes)
    {
        for (int i = 0; i < 20000 && Boxes().size() < boxes; ++i)
        {
            RunFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> boxes;
        for (const std::string& call : m_dialogs->calls)
            if (call.rfind("Pop ", 0) == 0)
                boxes.push_back(call);
        return boxes;
    }

    pugi::xml_document m_updateConfig;
    Ostrel::SceneObject* m_panel = nullptr;
    EngineTesting::Recorder* m_runner = nullptr;
};

TEST_F(InstallMethodTest, GuardsTheDiskThenInstallsAndWaits)
{
    const std::int64_t need = kInstallerSize + ProgramUpdate::kExtraDiskSpace;
    std::int64_t free = need - 1;
    // Captured by reference, so raising free below changes what the next check of the disk reads.
    ProgramUpdate::m_diskFreeSpaceSource = [&free] { return free; };
    const auto result = std::make_shared<GameUpdateManager::ProgramResult>();
    const Ostrel::RoutineHandle run = Start(Param(GoodMd5(), kInstallerSize), result);
    RunFrames(3);
    // The shortfall is one byte, which vanishes in rounding: needed and available both print as
    // 10.29 MB.
    EXPECT_THAT(Boxes(), ElementsAre("Pop 1 no disk space, 10.29 MB needed, 10.29 MB available"));
    // Has to come before the answer, because OK makes the stage check the space again; with the
    // old value the space would still be short.
    free = need;
    m_dialogs->Answer(UpdateDialogs::MessageBoxResult::OK);
    RunUntilBoxes(2);
    EXPECT_THAT(Boxes(), ElementsAre("Pop 1 no disk space, 10.29 MB needed, 10.29 MB available",
                                     "Pop 0 waiting for finish install"));
    EXPECT_TRUE(run.IsRunning());
    EXPECT_EQ(result->value_0, ProgramUpdateRetcode::Success);
    EXPECT_THAT(Launches(), ElementsAre("com.korvat.KVUtility.KVUtility.InstallApk " + m_path));
    EXPECT_THAT(m_dialogs->calls, Contains("PanelProgress 1.00 292.97 KB/292.97 KB"));
    EXPECT_THAT(m_dialogs->calls, Contains("PanelStatus verifying installer"));
}

TEST_F(InstallMethodTest, LauncherFailuresStopWithTheirMessage)
{
    struct Case
    {
        const char* name;
        std::string md5;
        std::int64_t free;
        const char* box;
    };
    const std::int64_t need = kInstallerSize + ProgramUpdate::kExtraDiskSpace;
    const Case cases[] = {
        {"no MD5", "", need, "Pop 0 update failed"},
        {"wrong MD5", Md5Of("other"), need, "Pop 0 update failed"},
        {"no space at the download", GoodMd5(), need - 1, "Pop 0 no disk space"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::remove_all(ProgramUpdate::makeLauncherTempDir());
        m_dialogs->calls.clear();
        const std::int64_t free = c.free;
        ProgramUpdate::m_diskFreeSpaceSource = [free] { return free; };
        const auto result = std::make_shared<GameUpdateManager::ProgramResult>();
        // With a size of 0 the stage's own guard asks for less than need and lets the run through
        // at need - 1 bytes. The shortage is then found by the launcher, once the download knows
        // the real size, and the box is the plain stop message without figures.
        const Ostrel::RoutineHandle run = Start(Param(c.md5, 0), result);
        RunUntilBoxes(1);
        EXPECT_THAT(Boxes(), ElementsAre(c.box));
        EXPECT_TRUE(run.IsRunning());
        EXPECT_TRUE(Launches().empty());
    }
}

} // namespace
