// The expansion files: the configuration and names, the start-up's
// permission flow and clean-up, and the download attempts against nginx on
// loopback (missing files with failover, a complete or partial file in the
// temporary folder, wrong MD5, no address, an unwritable temporary folder,
// too little space found during the download).
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "update/ObbFixture.h"
#include "update/downloader/DownloadData.h"
#include "update/downloader/FileDownloader.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using namespace UpdateTesting;
namespace fs = std::filesystem;

// Drives the expansion-file helper through static state that each test fills in order: the
// configuration goes out as a streaming asset, InitConfig or Init reads it, and the names, folders
// and lists follow from it. The parser is tested as a plain function over a table of texts. The
// start-up and download tests run routines frame by frame and then judge them by what they leave
// behind: files on disk, recorded steps and service calls, log lines and the requests that nginx
// saw.
const std::string kMd5 = "0123456789ABCDEF0123456789abcdef";

// Each row is parsed on its own, and a refusal must arrive as a std::runtime_error with exactly
// the row's message. Another exception type is not caught here and fails the test as a whole.
TEST(ObbConfigTest, ParsesOrRefuses)
{
    struct Case
    {
        const char* name;
        std::string text;
        const char* error; // null: parses
    };
    const std::string file = "<obb_file versionCode=\"7\" md5=\"" + kMd5 + "\" size=\"123\"/>";
    // The limit of two files depends on the flag being exactly "true": three files are refused
    // there but pass with "TRUE", which counts as false. 2147483648 is one more than the largest
    // 32-bit signed number. "1k" shows that trailing characters are refused rather than cut off.
    // An md5 must be 32 hexadecimal digits because it becomes part of file names, where "../"
    // would lead out of the folder.
    const Case cases[] = {
        {"two files and an other child", "<c>" + file + "<note/>" + file + "</c>", nullptr},
        {"three in a Google Play build",
         "<c isGooglePlayStorePackage=\"true\">" + file + file + file + "</c>",
         "obb file count can not be larger than 2"},
        {"three elsewhere", "<c isGooglePlayStorePackage=\"TRUE\">" + file + file + file + "</c>", nullptr},
        {"no versionCode", "<c><obb_file md5=\"" + kMd5 + "\" size=\"1\"/></c>",
         "obb_file without versionCode"},
        {"no md5", "<c><obb_file versionCode=\"1\" size=\"1\"/></c>", "obb_file without md5"},
        {"no size", "<c><obb_file versionCode=\"1\" md5=\"" + kMd5 + "\"/></c>", "obb_file without size"},
        {"versionCode beyond 32 bits",
         "<c><obb_file versionCode=\"2147483648\" md5=\"" + kMd5 + "\" size=\"1\"/></c>",
         "obb_file versionCode is not a 32-bit number"},
        {"size not a number", "<c><obb_file versionCode=\"1\" md5=\"" + kMd5 + "\" size=\"1k\"/></c>",
         "obb_file size is not a size"},
        {"negative size", "<c><obb_file versionCode=\"1\" md5=\"" + kMd5 + "\" size=\"-1\"/></c>",
         "obb_file size is not a size"},
        {"md5 with a path in it", "<c><obb_file versionCode=\"1\" md5=\"../../../../x\" size=\"1\"/></c>",
         "obb_file md5 is not 32 hexadecimal digits"},
        {"not XML", "<c>", "obb_config.xml is not well-formed"},
    };
    for (const Case& c : cases)
    {
        // Adds the row's name to a failure message, since all rows share the same assertions.
        SCOPED_TRACE(c.name);
        if (c.error == nullptr)
        {
            // Neither accepted row sets the flag to "true": the first lacks the attribute and the
            // other writes it in capitals, so false is expected for both.
            const ObbHelper::ObbConfig config = ObbHelper::ParseObbConfig(c.text);
            EXPECT_FALSE(config.isGooglePlayStorePackage);
            // The note element between the two files is skipped, so that row gives 2. This is an
            // ASSERT because the next lines index files[1].
            ASSERT_EQ(config.files.size(), std::string(c.name) == "three elsewhere" ? 3u : 2u);
            EXPECT_EQ(config.files[1].versionCode, 7);
            // The parser keeps the mixed case of the digits; lower case appears first in the file
            // names built from them.
            EXPECT_EQ(config.files[1].md5, kMd5);
            EXPECT_EQ(config.files[1].size, 123);
            continue;
        }
        try
        {
            ObbHelper::ParseObbConfig(c.text);
            // Reached when no exception was thrown, so a text that should be refused cannot pass
            // silently.
            ADD_FAILURE() << "parsed";
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_STREQ(error.what(), c.error);
        }
    }
}

class ObbHelperTest : public ObbFixture
{
};

// Loads two configurations one after the other in the same test, which also shows that a second
// InitConfig replaces what the first one read.
TEST_F(ObbHelperTest, NamesAndFoldersOfBothKindsOfBuild)
{
    WriteStreamingAsset("config/obb_config.xml", "<c><obb_file versionCode=\"7\" md5=\"" + kMd5 +
                                                     "\" size=\"1\"/><obb_file versionCode=\"8\" md5=\"" +
                                                     kMd5 + "\" size=\"2\"/></c>");
    ObbHelper::InitConfig();
    EXPECT_FALSE(ObbHelper::IsGooglePlayerPackage());
    EXPECT_EQ(ObbHelper::GetObbDir(), m_host->assetsPath + "/obb");
    EXPECT_EQ(ObbHelper::GetObbTempDir(), m_host->assetsPath + "/obb/temp");
    // The index counts from 0 but the part number from 1, so index 1 gives part2 with version code
    // 8. The digits of the md5 are turned to lower case here.
    EXPECT_EQ(ObbHelper::GetObbRemoteFileName(1), "obb.8.part2.0123456789abcdef0123456789abcdef.obb");
    EXPECT_EQ(ObbHelper::GetObbLocalFileName(1), ObbHelper::GetObbRemoteFileName(1));
    // The sum of the configured sizes, 1 + 2, whether or not the files exist.
    EXPECT_EQ(ObbHelper::TotalObbSize(), 3);

    // The identifier and the Java answer have to be in place before InitConfig, which takes the
    // package name and the folder from them.
    Ostrel::Application::SetIdentifier("com.example.game");
    AndroidJavaObject::SetAnswer("java.io.File.getAbsolutePath", "/sdcard/Android/obb/com.example.game/");
    WriteStreamingAsset("config/obb_config.xml",
                        "<c isGooglePlayStorePackage=\"true\"><obb_file versionCode=\"7\" md5=\"" + kMd5 +
                            "\" size=\"1\"/><obb_file versionCode=\"8\" md5=\"" + kMd5 +
                            "\" size=\"2\"/></c>");
    ObbHelper::InitConfig();
    // Changed before the checks on purpose of the test: the names below still carry
    // com.example.game, so they use the identifier held since InitConfig and not the current one.
    Ostrel::Application::SetIdentifier("com.kthost.client");
    EXPECT_TRUE(ObbHelper::IsGooglePlayerPackage());
    EXPECT_EQ(ObbHelper::GetObbDir(), "/sdcard/Android/obb/com.example.game/");
    // The folder already ends in a slash, and the temporary folder is appended without doubling
    // it.
    EXPECT_EQ(ObbHelper::GetObbTempDir(), "/sdcard/Android/obb/com.example.game/temp");
    // In a Google Play build the local name depends on the position: index 0 is main, index 1 is
    // patch. The remote name keeps the part and md5 form, so local and remote names differ here,
    // unlike in the other kind of build.
    EXPECT_EQ(ObbHelper::GetObbLocalFileName(0), "main.7.com.example.game.obb");
    EXPECT_EQ(ObbHelper::GetObbLocalFileName(1), "patch.8.com.example.game.obb");
    EXPECT_EQ(ObbHelper::GetObbRemoteFileName(0), "obb.7.part1.0123456789abcdef0123456789abcdef.obb");
}

TEST_F(ObbHelperTest, WithoutConfigurationNothingIsToBeDone)
{
    // No configuration asset was written; InitConfig accepts that and leaves an empty list, for
    // which being ready holds trivially.
    ObbHelper::InitConfig();
    EXPECT_TRUE(ObbHelper::ObbFileList().empty());
    EXPECT_TRUE(ObbHelper::IsLocalFilesReady());
    EXPECT_TRUE(ObbHelper::SetupAssetFILEWrapper());
}

// The expansion folder cannot be written (a plain file stands in its place):
// on Android the permission is asked for once, and the start-up goes on only when the
// folder can be written; then the strict clean-up keeps only configured
// files of the right length and the temporary folder.
TEST_F(ObbHelperTest, StartupAsksForThePermissionUntilTheFolderCanBeWrittenThenDeletesOldFiles)
{
    const std::string first = NginxServer::Pattern(0, 300);
    const std::string second = NginxServer::Pattern(5, 200);
    WriteObbConfig({{3, first}, {3, second}});
    // A file in the folder's place blocks writing for every user, whereas permission bits would
    // not stop a test run as root.
    WriteFile(ObbDir(), "a plain file where the folder belongs");
    Ostrel::Application::SetPlatform(Ostrel::RuntimePlatform::Android);
    // InitConfig is not called here: Init reads the configuration itself, as the download list at
    // the end of the test shows.
    const auto ended = Start(ObbHelper::Init());
    RunFrames(5);
    EXPECT_FALSE(*ended);
    EXPECT_TRUE(
        Logged("The folder " + ObbDir().string() + " cannot be written; asking for the storage permission"));
    // On Android the routine waits for the user while the engine keeps running; on other platforms
    // the same condition ends the run.
    EXPECT_TRUE(Ostrel::Engine::Instance().IsRunning());
    const std::vector<ServiceCall> calls = ServiceRecorder::Calls("AndroidJava");
    std::vector<std::string> names;
    for (const ServiceCall& call : calls)
        names.push_back(call.name);
    const std::string dialog = "com.korvat.sdk.KVPermission$AlterDialogStr";
    // One GetPermission after five frames shows that waiting does not repeat the request. The
    // three dialog texts are built before it because they are passed to it as arguments.
    EXPECT_EQ(names, (std::vector<std::string>{"com.korvat.sdk.KVPermission.<init>", dialog + ".<init>",
                                               dialog + ".<init>", dialog + ".<init>",
                                               "com.korvat.sdk.KVPermission.GetPermission"}));
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"currentActivity()"}));
    EXPECT_EQ(calls[1].args,
              (std::vector<std::string>{"request permission", "request external write permisson content",
                                        "confirm", ""}));
    // An object argument is recorded as its class with its constructor arguments, so the last
    // three entries are the three dialogs in the order they were built.
    EXPECT_EQ(calls[4].args,
              (std::vector<std::string>{
                  "false", "android.permission.WRITE_EXTERNAL_STORAGE", "true",
                  dialog + "(request permission, request external write permisson content, confirm, )",
                  dialog + "(attention, external write permisson attention content, setting, )",
                  dialog + "(attention, retry request external write permisson content, select again, )"}));
    EXPECT_TRUE(Logged("After EnsureObbPermission RequestObbPermission"));

    // The user grants it: the folder can be written from now on.
    fs::remove(ObbDir());
    const std::string firstName = "obb.3.part1." + Md5(first) + ".obb";
    const std::string secondName = "obb.3.part2." + Md5(second) + ".obb";
    WriteFile(ObbDir() / firstName, first);
    // One byte is missing, 199 instead of 200, so the clean-up deletes this file despite its
    // correct name.
    WriteFile(ObbDir() / secondName, second.substr(1));
    WriteFile(ObbDir() / (firstName + ".fp"), "partial leftovers go in the strict clean-up");
    WriteFile(ObbDir() / "obb.2.part1.old.obb", "an old version");
    WriteFile(ObbDir() / "temp/keep.obb", "in progress");
    WriteFile(ObbDir() / "other/x", "x");
    RunFrames(2);
    EXPECT_TRUE(*ended);
    // The Java permission object is released once the folder can be written, as the last Java
    // call.
    EXPECT_EQ(ServiceRecorder::Calls("AndroidJava").back().name, "com.korvat.sdk.KVPermission.Dispose");
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(ObbDir()))
        left.push_back(fs::relative(entry.path(), ObbDir()).string());
    // Directory iteration has no defined order, so the paths are sorted before the comparison.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{firstName, "temp", "temp/keep.obb"}));
    // Index 1 is the second file, deleted for its length; the first survived and needs no
    // download.
    EXPECT_EQ(ObbHelper::ListObbToDownload(), (std::vector<int>{1}));
    EXPECT_FALSE(ObbHelper::IsLocalFilesReady());
}

TEST_F(ObbHelperTest, AnUnwritableFolderOffAndroidEndsTheRunAsAFailure)
{
    WriteObbConfig({{3, "x"}});
    WriteFile(ObbDir(), "a plain file where the folder belongs");
    const auto ended = Start(ObbHelper::Init());
    RunFrames(2);
    // The routine must not end here, or whatever waits for it would go on without a writable
    // folder.
    EXPECT_FALSE(*ended);
    EXPECT_FALSE(Ostrel::Engine::Instance().IsRunning()) << "the run has ended";
    EXPECT_EQ(Ostrel::Application::ExitStatus(), 1);
    EXPECT_TRUE(Logged("The folder " + ObbDir().string() +
                       " cannot be written; the start-up needs a writable assets folder"));
    EXPECT_TRUE(ServiceRecorder::Calls("AndroidJava").empty()) << "no permission to ask for";
}

TEST_F(ObbHelperTest, AWritableFolderNeedsNoPermission)
{
    WriteObbConfig({{3, "x"}});
    const auto ended = Start(ObbHelper::Init());
    RunFrames(1);
    EXPECT_TRUE(*ended);
    EXPECT_TRUE(ServiceRecorder::Calls("AndroidJava").empty());
    EXPECT_TRUE(fs::is_directory(ObbDir()));
    // Writing is tested with a probe file. The check compares the start of the name, so a probe
    // with something appended to its name is caught too.
    for (const fs::directory_entry& entry : fs::directory_iterator(ObbDir()))
        EXPECT_NE(entry.path().filename().string().rfind(ObbHelper::kProbeFileName, 0), 0u)
            << "probe left behind";
}

class ObbDownloadTest : public ObbFixture
{
protected:
    // Configures the files, serves them and reads the configuration.
    void Configure(const std::vector<ConfiguredFile>& files)
    {
        // The order matters: Serve asks for the remote name, which exists only after InitConfig
        // has read the configuration written here.
        WriteObbConfig(files);
        ObbHelper::InitConfig();
        for (std::size_t i = 0; i < files.size(); ++i)
            Serve(static_cast<int>(i), files[i].content);
    }

    // Runs one attempt to its end.
    ObbHelper::ObbDownloader::DownloadObbErrorCode RunAttempt()
    {
        ObbHelper::ObbDownloader downloader;
        auto holder = std::make_shared<ObbHelper::ObbDownloader::ResultHolder>();
        // A preset that no test expects, so a routine that stores no result cannot pass for OK,
        // Fail or NoSpace.
        holder->value_0 = ObbHelper::ObbDownloader::DownloadObbErrorCode::Cancel;
        const auto ended = Start(downloader.executeCoroutineOnce(nullptr, holder));
        EXPECT_TRUE(RunUntil([&] { return *ended; }));
        return holder->value_0;
    }

    std::vector<std::string> ObbSteps() const
    {
        // Keeps the recorded steps whose number starts with 301, in order, so steps of other
        // stages do not disturb the comparisons.
        std::vector<std::string> steps;
        for (const std::string& step : Steps())
            if (step.starts_with("301"))
                steps.push_back(step);
        return steps;
    }

    // The download reports: "url success error".
    static std::vector<std::string> Reports()
    {
        // The middle field is 0 for a download that succeeded and 1 for one that failed. With an
        // empty error text the string ends in a space, as in "url 0 ".
        std::vector<std::string> reports;
        for (const ServiceCall& call : ServiceRecorder::Calls("Velmora"))
            if (call.name == "VmLogGameUpdate")
                reports.push_back(call.args.at(1) + " " + call.args.at(6) + " " + call.args.at(9));
        return reports;
    }
};

using Code = ObbHelper::ObbDownloader::DownloadObbErrorCode;

TEST_F(ObbDownloadTest, MissingFilesAreFetchedWithFailoverVerifiedAndMoved)
{
    const std::string first = NginxServer::Pattern(0, 70000);
    const std::string second = NginxServer::Pattern(3, 5000);
    Configure({{4, first}, {4, second}});
    ServeFromNginx(true);
    // The closed port is picked at run time, so the address is read back from the configuration
    // for the comparison with the reports.
    const std::string closed =
        PlatformConfig::GetResourceUpdateConfig().first_child().attribute("url").value();
    const std::string a = ObbHelper::GetObbLocalFileName(0);
    const std::string b = ObbHelper::GetObbLocalFileName(1);
    ASSERT_EQ(ObbHelper::ListObbToDownload(), (std::vector<int>{0, 1}));

    EXPECT_EQ(RunAttempt(), Code::OK);
    EXPECT_TRUE(ObbHelper::IsLocalFilesReady());
    EXPECT_EQ(ReadWholeFile(ObbDir() / a), first);
    EXPECT_EQ(ReadWholeFile(ObbDir() / b), second);
    EXPECT_TRUE(fs::is_empty(ObbDir() / "temp"));
    // The first file passes through all its steps, including the final one after success, before
    // the second one starts.
    EXPECT_EQ(ObbSteps(), (std::vector<std::string>{"30102 " + a, "30110 " + a, "30111 " + a + " success",
                                                    "30103 " + a, "30102 " + b, "30110 " + b,
                                                    "30111 " + b + " success", "30103 " + b}));
    const std::vector<std::string> reports = Reports();
    // Two files times two addresses: the second file starts again at the closed port instead of
    // remembering the address that worked.
    ASSERT_EQ(reports.size(), 4u);
    // Compared by its beginning, which leaves the rest of the error text open.
    EXPECT_TRUE(reports[0].starts_with(closed + "/bin/obb/" + a + " 1 0")) << reports[0];
    EXPECT_EQ(reports[1], m_nginx->Url("/bin/obb/") + a + " 0 ");
    EXPECT_EQ(reports[3], m_nginx->Url("/bin/obb/") + b + " 0 ");
    // The progress ran over both files of the attempt.
    EXPECT_EQ(GameUpdateManager::Instance().CurrentProgress(), "73.24 KB/73.24 KB");
    EXPECT_EQ(GameUpdateManager::Instance().CurrentStatus(), "verifying obb");

    // Nothing more to do: the next attempt ends OK without a request.
    m_nginx->TakeRequests();
    EXPECT_EQ(RunAttempt(), Code::OK);
    // The request log was emptied before the second attempt, so requests of the first cannot show
    // up here.
    EXPECT_TRUE(m_nginx->TakeRequests().empty());
}

TEST_F(ObbDownloadTest, ACompleteFileInTheTemporaryFolderIsVerifiedAndUsedWithoutADownload)
{
    const std::string content = NginxServer::Pattern(0, 4000);
    Configure({{4, content}});
    ServeFromNginx();
    const std::string name = ObbHelper::GetObbLocalFileName(0);
    WriteFile(ObbDir() / "temp" / name, content);
    EXPECT_EQ(RunAttempt(), Code::OK);
    EXPECT_EQ(ReadWholeFile(ObbDir() / name), content);
    EXPECT_TRUE(m_nginx->TakeRequests().empty());
    // Step 30110, which the downloaded files show, is absent: verification follows directly on the
    // start.
    EXPECT_EQ(ObbSteps(), (std::vector<std::string>{"30102 " + name, "30103 " + name,
                                                    "30111 " + name + " success", "30103 " + name}));
}

TEST_F(ObbDownloadTest, APartialFileWithItsFingerprintIsResumed)
{
    const std::string content = NginxServer::Pattern(0, 5000);
    Configure({{4, content}});
    ServeFromNginx();
    const std::string name = ObbHelper::GetObbLocalFileName(0);
    // The same bytes with the modification time the fingerprint names.
    m_nginx->WriteFile("bin/obb/" + name, 5000);
    const fs::path partial = ObbDir() / "temp" / name;
    WriteFile(partial, content.substr(0, 1000));
    // The fingerprint holds the modification time and the full size of the remote file, not of the
    // 1000 bytes present. Both match what nginx serves, which is what allows the partial file to
    // be continued.
    Downloader::DownloadData::SaveFingerPrint(partial.string(), "Tue, 14 Nov 2023 22:13:20 GMT", 5000);
    m_nginx->TakeRequests();
    EXPECT_EQ(RunAttempt(), Code::OK);
    EXPECT_EQ(ReadWholeFile(ObbDir() / name), content);
    const std::vector<std::string> requests = m_nginx->TakeRequests();
    ASSERT_FALSE(requests.empty());
    // Status 206 with a range from byte 1000 proves that just the remaining 4000 bytes were asked
    // for. Checking the last request leaves room for others before it.
    EXPECT_EQ(requests.back(), "/bin/obb/" + name + " 206 bytes=1000-");
    EXPECT_FALSE(fs::exists(partial.string() + ".fp"));
}

TEST_F(ObbDownloadTest, AWrongMd5FailsTheAttemptAndTheRoutineRetriesAfterTheMessage)
{
    const std::string content = NginxServer::Pattern(0, 3000);
    Configure({{4, content}});
    ServeFromNginx();
    // Replaces the served file after Configure, so the configuration still describes the 3000
    // bytes of content while nginx delivers other bytes.
    Serve(0, NginxServer::Pattern(1, 3001));
    const std::string name = ObbHelper::GetObbLocalFileName(0);
    // The whole routine with its message and retry, not the single attempt that RunAttempt drives.
    const auto ended = Start(ObbHelper::DownloadObbCoroutine(nullptr));
    ASSERT_TRUE(RunUntil([&] { return m_dialogs->OpenBoxes() == 1; }));
    EXPECT_EQ(m_dialogs->calls.back(), "Pop 1 obb download failed, will retry");
    EXPECT_FALSE(fs::exists(ObbDir() / name));
    EXPECT_FALSE(fs::exists(ObbDir() / "temp" / name)) << "the mismatching file is deleted";
    EXPECT_TRUE(Logged("does not match its MD5"));
    EXPECT_FALSE(*ended);

    // The right file has to be in place before the answer, because OK starts the next attempt.
    Serve(0, content);
    m_dialogs->Answer(UpdateDialogs::MessageBoxResult::OK);
    ASSERT_TRUE(RunUntil([&] { return *ended; }));
    EXPECT_EQ(ReadWholeFile(ObbDir() / name), content);
}

TEST_F(ObbDownloadTest, AMissingFileWithoutAnAddressFailsWithAReason)
{
    Configure({{4, "content"}});
    SetAddresses({});
    const std::string name = ObbHelper::GetObbLocalFileName(0);
    EXPECT_EQ(RunAttempt(), Code::Fail);
    EXPECT_TRUE(Logged("No address to download the expansion file " + name));
    // The download step is still entered and ends as failed, and the last step of a successful
    // file, 30103, is missing.
    EXPECT_EQ(ObbSteps(),
              (std::vector<std::string>{"30102 " + name, "30110 " + name, "30111 " + name + " failed"}));
}

TEST_F(ObbDownloadTest, AnUnwritableTemporaryFolderFailsTheAttempt)
{
    Configure({{4, "content"}});
    ServeFromNginx();
    WriteFile(ObbDir() / "temp", "a plain file where the folder belongs");
    EXPECT_EQ(RunAttempt(), Code::Fail);
    EXPECT_TRUE(Logged("Failed to create the folder"));
    // One address gives one report, and the failure to create the folder is reported like a failed
    // download.
    EXPECT_EQ(Reports(), (std::vector<std::string>{m_nginx->Url("/bin/obb/") +
                                                   ObbHelper::GetObbLocalFileName(0) + " 1 0"}));
    EXPECT_FALSE(ObbHelper::IsLocalFilesReady());
}

TEST_F(ObbDownloadTest, TooLittleSpaceFoundDuringTheDownload)
{
    const std::string content = NginxServer::Pattern(0, 3000);
    Configure({{4, content}});
    ServeFromNginx();
    // The disk guard before the download sees room; the download does not.
    auto asked = std::make_shared<std::atomic<int>>(0);
    // The first question is answered with 2^40 bytes, later ones with the reserve plus 2999, one
    // byte less than the 3000 of the file. The counter is atomic because a worker thread may ask,
    // and shared because the function outlives this test body until TearDown resets it.
    ProgramUpdate::m_diskFreeSpaceSource = [asked]
    { return asked->fetch_add(1) == 0 ? std::int64_t(1) << 40 : ProgramUpdate::kExtraDiskSpace + 2999; };
    // The shortage has its own result, distinct from the general Fail.
    EXPECT_EQ(RunAttempt(), Code::NoSpace);
    EXPECT_TRUE(Logged("downloadFileResumable checkDiskFreeSpace no space"));
    EXPECT_EQ(Reports(), (std::vector<std::string>{m_nginx->Url("/bin/obb/") +
                                                   ObbHelper::GetObbLocalFileName(0) + " 1 no space"}));
}

TEST_F(ObbDownloadTest, TheUpdateStageTakesTheRealDownload)
{
    const std::string content = NginxServer::Pattern(0, 2000);
    Configure({{4, content}});
    ServeFromNginx();
    // The default stages must be wired to the real helper: obbReady turns from false to true
    // through the download alone.
    const GameUpdateManager::Stages stages = GameUpdateManager::Stages::Default();
    EXPECT_FALSE(stages.obbReady());
    const auto ended = Start(stages.obbDownload(nullptr));
    ASSERT_TRUE(RunUntil([&] { return *ended; }));
    EXPECT_TRUE(stages.obbReady());
}

} // namespace
