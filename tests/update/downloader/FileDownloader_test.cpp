// The resumable downloader against nginx and the fault server on loopback:
// resume, a server without ranges, a changed or longer file, a complete
// target, HTTP error statuses, URL lists, cancel, TLS, and the faults of
// the network (no length, a short body, a reset, a late reply, a bad range).
#include "platform/http/HttpSettings.h"
#include "support/HttpFaultServer.h"
#include "support/NginxServer.h"
#include "support/ReadWholeFile.h"
#include "update/downloader/DownloadData.h"
#include "update/downloader/DownloadErrors.h"
#include "update/downloader/FileDownloader.h"
#include "util/ArgumentErrors.h"
#include "util/IOErrors.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace Downloader;
namespace fs = std::filesystem;

namespace
{

// nginx's Last-Modified of the files NginxServer writes by default.
const char* const kNginxStamp = "Tue, 14 Nov 2023 22:13:20 GMT";
// Saved as the fingerprint's time stamp in the test where a range is answered from another offset,
// so that the bytes already there are offered as a partial download.
const char* const kFaultStamp = "Mon, 01 Jan 2024 00:00:00 GMT";

// The stream is a temporary, so it is flushed and closed at the end of the statement; the
// downloader can open the file as soon as this returns. Bytes from an earlier, longer file are cut
// off by trunc.
void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Collects what one Download call reports, both through its out parameters and through its two
// events, so a test can compare them after the call.
struct Outcome
{
    // No test expects -2, so an out parameter that Download leaves unset shows up as a mismatch.
    // Zero or -1 would not do, as both occur as real values for a body without a length.
    std::int64_t totalSize = -2;
    std::int64_t downloadSize = -2;
    std::string ipAddress;
    std::vector<std::pair<std::int64_t, std::int64_t>> progress; // (total, current)
    std::vector<int> percents;
    int completes = 0;
};

// Runs one download with recording handlers attached. An exception from Download passes through to
// the test and the Outcome is lost with it, but the handlers are removed on that path as well.
Outcome DownloadOnce(FileDownloader& downloader, const std::string& url, const std::string& dest)
{
    Outcome outcome;
    // Both handlers write into the local outcome by reference, so they must not stay subscribed
    // after this function ends. A downloader may be passed in twice, as the HTTPS test does, and
    // its second download would then write to a dead object.
    const int progressId = downloader.ProgressChanged.Add(
        [&](FileDownloader&, const DownloadEventArgs& e)
        {
            outcome.progress.emplace_back(e.totalFileSize, e.currentFileSize);
            outcome.percents.push_back(e.percentDone);
        });
    const int completeId = downloader.DownloadComplete.Add([&](FileDownloader&) { ++outcome.completes; });
    // Declared after outcome, so it is destroyed before it: the handlers are gone while the object
    // they refer to still exists, whether Download returns or throws.
    struct Unsubscribe
    {
        FileDownloader& d;
        int progress;
        int complete;
        ~Unsubscribe()
        {
            d.ProgressChanged.Remove(progress);
            d.DownloadComplete.Remove(complete);
        }
    } unsubscribe{downloader, progressId, completeId};
    downloader.Download(url, dest, outcome.totalSize, outcome.downloadSize, outcome.ipAddress);
    return outcome;
}

// The server is shared by the whole suite, while the target folder is made afresh for each test.
// Tests therefore have to leave the server's files alone and may do as they like below m_dir.
class FileDownloaderTest : public ::testing::Test
{
protected:
    // Runs once, before the first test. The sizes are relied on by the tests: 5000 bytes for the
    // small files, and 1 MiB for the slow one so that a cancel arrives well before its end.
    static void SetUpTestSuite()
    {
        s_nginx = new NginxServer("downloader");
        s_nginx->WriteFile("files/a.bin", 5000);
        s_nginx->WriteFile("files/b.bin", 5000);
        s_nginx->WriteFile("norange/a.bin", 5000);
        s_nginx->WriteFile("slow/big.bin", 1 << 20);
    }
    static void TearDownTestSuite()
    {
        delete s_nginx;
        s_nginx = nullptr;
    }
    void SetUp() override
    {
        // The test's own name keeps the folders of different tests apart. Removing the folder
        // first clears what an aborted earlier run may have left, such as a partial target that
        // would otherwise be resumed.
        m_dir =
            fs::path(::testing::TempDir()) /
            ("kt_downloader_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_dest = (m_dir / "target.bin").string();
        // Empties the request log, so that requests made by the previous test are not counted as
        // this one's.
        s_nginx->TakeRequests();
    }
    void TearDown() override
    {
        // The extra CA is set through a static function and would outlast the test that set it; a
        // later test expecting TrustFailure would then connect.
        Http::HttpSettings::SetExtraCaFile("");
        fs::remove_all(m_dir);
    }

    static NginxServer* s_nginx;
    fs::path m_dir;
    std::string m_dest;
};

NginxServer* FileDownloaderTest::s_nginx = nullptr;

} // namespace

TEST_F(FileDownloaderTest, PartialTargetIsContinuedOnlyWhenTheServerStillHasTheSameFile)
{
    struct Case
    {
        const char* name;
        const char* path;
        // Zero means that no target is written at all, not that an empty one is.
        std::size_t partial;     // bytes of the target before the download
        const char* stamp;       // the fingerprint's time stamp; null: no fingerprint
        std::int64_t downloaded; // bytes this download receives
        std::vector<std::string> requests;
    };
    // One request for the size (HEAD), then one for the body: the whole file,
    // or the rest of a partial one; none for a complete target.
    const std::string a = "/files/a.bin";
    const std::string size = a + " 200 - HEAD";
    // With 1000 of 5000 bytes and a matching stamp, the body request asks for bytes=1000- and
    // receives 4000. A server that ignores the range answers 200 and all 5000 count as received. A
    // different stamp, a target longer than the file or a missing fingerprint leads to a plain
    // request without a range. Only a target of full length with a matching stamp needs no body
    // request.
    const Case cases[] = {
        {"resume", "/files/a.bin", 1000, kNginxStamp, 4000, {size, a + " 206 bytes=1000-"}},
        {"server ignores ranges",
         "/norange/a.bin",
         1000,
         kNginxStamp,
         5000,
         {"/norange/a.bin 200 - HEAD", "/norange/a.bin 200 bytes=1000-"}},
        {"Last-Modified changed",
         "/files/a.bin",
         1000,
         "Mon, 13 Nov 2023 00:00:00 GMT",
         5000,
         {size, a + " 200 -"}},
        {"partial longer than the file", "/files/a.bin", 6000, kNginxStamp, 5000, {size, a + " 200 -"}},
        {"complete target", "/files/a.bin", 5000, kNginxStamp, 0, {size}},
        {"complete target without fingerprint", "/files/a.bin", 5000, nullptr, 5000, {size, a + " 200 -"}},
        {"no target", "/files/a.bin", 0, nullptr, 5000, {size, a + " 200 -"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Removes the target but no fingerprint. Cases with a stamp overwrite theirs below; the
        // one without a stamp depends on the completed download before it having left none.
        fs::remove(m_dest);
        if (c.partial > 0)
        {
            // The partial bytes are the true beginning of the file, so a resume that appends at
            // the wrong offset fails the comparison of the whole content.
            WriteBytes(m_dest, NginxServer::Pattern(0, c.partial));
        }
        if (c.stamp != nullptr)
        {
            // The saved size is 5000 in every case, even for the 6000 byte target, so only the
            // stamp and the target's real length decide the outcome.
            DownloadData::SaveFingerPrint(m_dest, c.stamp, 5000);
        }
        FileDownloader downloader;
        const Outcome outcome = DownloadOnce(downloader, s_nginx->Url(c.path), m_dest);
        EXPECT_EQ(outcome.totalSize, 5000);
        EXPECT_EQ(outcome.downloadSize, c.downloaded);
        EXPECT_EQ(outcome.ipAddress, "127.0.0.1");
        EXPECT_EQ(outcome.completes, 1);
        ASSERT_FALSE(outcome.progress.empty());
        // The current size counts the bytes that were already on disk. A resume that receives 4000
        // bytes still ends at 5000 of 5000, not at 4000.
        EXPECT_EQ(outcome.progress.back(), (std::pair<std::int64_t, std::int64_t>(5000, 5000)));
        EXPECT_EQ(outcome.percents.back(), 100);
        if (c.downloaded == 0)
        {
            // Nothing is received for a complete target, yet listeners still get one progress
            // event at 100 percent before completion is checked as usual.
            EXPECT_EQ(outcome.progress.size(), 1u);
        }
        if (c.downloaded == 4000)
        {
            // The first event of a resume is already past the 1000 old bytes, so progress does not
            // start again from zero.
            EXPECT_GT(outcome.progress.front().second, 1000);
        }
        EXPECT_EQ(ReadWholeFile(m_dest), NginxServer::Pattern(0, 5000));
        EXPECT_FALSE(FileDownloader::IsFileInProgress(m_dest));
        // The log is compared in order and with its range column, so a needless body request or a
        // range that was not sent fails here even when the resulting file is right.
        EXPECT_EQ(s_nginx->TakeRequests(c.requests.size()), c.requests);
    }
}

TEST_F(FileDownloaderTest, HttpErrorStatusesAreProtocolErrorsWithTheStatus)
{
    // The first pair spells out its type so that the list has one; the second is then converted to
    // it.
    for (const auto& [path, status] :
         {std::pair<const char*, int>{"/files/missing.bin", 404}, {"/status/500", 500}})
    {
        FileDownloader downloader;
        try
        {
            DownloadOnce(downloader, s_nginx->Url(path), m_dest);
            ADD_FAILURE() << path;
        }
        catch (const DownloadNetworkError& error)
        {
            EXPECT_EQ(error.Status(), DownloadNetStatus::ProtocolError) << path;
            EXPECT_EQ(error.HttpStatus(), status) << path;
        }
        // An error status must not leave an empty target or the server's error page behind.
        EXPECT_FALSE(fs::exists(m_dest));
    }
}

// The statuses in the test above reach the caller as DownloadNetworkError. Here the outer type is
// ArgumentException with the URL in its text, so a caller who wants the status has to unwrap the
// nested error.
TEST_F(FileDownloaderTest, FailedMainRequestIsAnArgumentErrorWithTheCauseInside)
{
    HttpFaultServer faults;
    const std::string url = faults.Url("/flaky/5000");
    FileDownloader downloader;
    try
    {
        DownloadOnce(downloader, url, m_dest);
        ADD_FAILURE() << "no error";
    }
    catch (const ArgumentException& error)
    {
        EXPECT_EQ(std::string(error.what()),
                  "Error downloading \"" + url + "\": The remote server returned an error: (503).");
        try
        {
            // Returns quietly if the exception carries nothing, which is why a failure is recorded
            // right after it.
            std::rethrow_if_nested(error);
            ADD_FAILURE() << "nothing nested";
        }
        catch (const DownloadNetworkError& inner)
        {
            EXPECT_EQ(inner.Status(), DownloadNetStatus::ProtocolError);
            EXPECT_EQ(inner.HttpStatus(), 503);
        }
    }
}

TEST_F(FileDownloaderTest, UrlListStopsAtTheFirstThatWorksAndRaisesTheLastError)
{
    // Nothing is expected to listen on a port that was just found free, so connecting to it fails
    // at once and the list moves on.
    const std::string dead = "http://127.0.0.1:" + std::to_string(NginxServer::FreePort()) + "/files/a.bin";
    const std::vector<std::string> urls = {dead, s_nginx->Url("/files/a.bin"), s_nginx->Url("/files/b.bin")};
    FileDownloader downloader;
    downloader.Download(&urls, m_dest);
    EXPECT_EQ(ReadWholeFile(m_dest), NginxServer::Pattern(0, 5000));
    // The files a.bin and b.bin have the same length and are checked against the same pattern, so
    // the content cannot tell which one was fetched. The request log can.
    for (const std::string& request : s_nginx->TakeRequests())
    {
        EXPECT_EQ(request.find("/files/b.bin"), std::string::npos);
    }

    // The 404 comes first and the dead port last, so the two errors differ: ConnectFailure proves
    // that the last one is raised, where ProtocolError would mean the first.
    const std::vector<std::string> failing = {s_nginx->Url("/files/missing.bin"), dead};
    try
    {
        downloader.Download(&failing, m_dest);
        ADD_FAILURE() << "no error";
    }
    catch (const DownloadNetworkError& error)
    {
        EXPECT_EQ(error.Status(), DownloadNetStatus::ConnectFailure);
    }
    const std::vector<std::string> empty;
    // A null list and an empty list are both refused, each with a message of its own.
    for (const auto& [list, message] :
         {std::pair<const std::vector<std::string>*, const char*>{nullptr, "Url list not specified."},
          {&empty, "Url list empty."}})
    {
        try
        {
            downloader.Download(list, m_dest);
            ADD_FAILURE() << message;
        }
        catch (const ArgumentException& error)
        {
            EXPECT_STREQ(error.what(), message);
        }
    }
}

TEST_F(FileDownloaderTest, CancelLeavesThePartialTargetInProgress)
{
    FileDownloader downloader;
    // Cancels from inside the progress event, on the first report. The handler captures nothing,
    // so it can stay subscribed for the downloader's lifetime.
    downloader.ProgressChanged.Add([](FileDownloader& sender, const DownloadEventArgs&) { sender.Cancel(); });
    // A cancel is not an error: Download returns normally, and callers can tell it from success
    // only by the missing completion event or by the target still being in progress.
    const Outcome outcome = DownloadOnce(downloader, s_nginx->Url("/slow/big.bin"), m_dest);
    EXPECT_EQ(outcome.completes, 0);
    EXPECT_EQ(outcome.totalSize, 1 << 20);
    EXPECT_GT(outcome.downloadSize, 0);
    EXPECT_LT(outcome.downloadSize, 1 << 20);
    // There was no target before, so the bytes received and the length on disk must agree; a
    // difference would make a later resume start at the wrong offset.
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(m_dest)), outcome.downloadSize);
    EXPECT_TRUE(FileDownloader::IsFileInProgress(m_dest));
}

TEST_F(FileDownloaderTest, CancelFromAnotherThreadEndsAStalledBody)
{
    HttpFaultServer faults;
    FileDownloader downloader;
    std::thread canceler(
        [&]
        {
            // Gives the download time to get under way, so that the cancel meets a call that is
            // already waiting for data.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            downloader.Cancel();
        });
    const Outcome outcome = DownloadOnce(downloader, faults.Url("/stall/5000/1000/20000"), m_dest);
    // The thread uses the local downloader and must be joined before either goes out of scope;
    // destroying a joinable std::thread ends the process.
    canceler.join();
    EXPECT_EQ(outcome.completes, 0);
    EXPECT_TRUE(FileDownloader::IsFileInProgress(m_dest));
}

TEST_F(FileDownloaderTest, HttpsIsRefusedUntilItsCaIsConfigured)
{
    FileDownloader downloader;
    try
    {
        DownloadOnce(downloader, s_nginx->TlsUrl("/files/a.bin"), m_dest);
        ADD_FAILURE() << "no error";
    }
    catch (const DownloadNetworkError& error)
    {
        EXPECT_EQ(error.Status(), DownloadNetStatus::TrustFailure);
    }
    // The same downloader object succeeds after the CA is set, so the setting has to take effect
    // for a new download and not only for a new downloader.
    Http::HttpSettings::SetExtraCaFile(s_nginx->CaFile().string());
    const Outcome outcome = DownloadOnce(downloader, s_nginx->TlsUrl("/files/a.bin"), m_dest);
    EXPECT_EQ(outcome.completes, 1);
    EXPECT_EQ(ReadWholeFile(m_dest), NginxServer::Pattern(0, 5000));
}

TEST_F(FileDownloaderTest, NetworkFaultsHaveTheirStatusAndKeepThePartialTarget)
{
    HttpFaultServer faults;
    struct Case
    {
        const char* path;
        int timeout;
        DownloadNetStatus status;
        // Zero means the target is not looked at afterwards.
        std::size_t kept; // bytes of the target afterwards
    };
    // The late reply gets a timeout of 300 where the others get 5000, so that waiting ends it and
    // not the reply. The short and the reset body keep exactly what had arrived, 2500 and 5000
    // bytes.
    const Case cases[] = {
        {"/short/5000/2500", 5000, DownloadNetStatus::ConnectionClosed, 2500},
        {"/reset/100000/5000", 5000, DownloadNetStatus::ReceiveFailure, 5000},
        {"/delay/3000/10", 300, DownloadNetStatus::Timeout, 0},
        {"/garbage", 5000, DownloadNetStatus::ServerProtocolViolation, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        fs::remove(m_dest);
        // An earlier case leaves its download in progress. Its fingerprint is removed along with
        // the target so that each case starts from nothing.
        DownloadData::DeleteFingerPrint(m_dest);
        FileDownloader downloader;
        downloader.m_timeout = c.timeout;
        try
        {
            DownloadOnce(downloader, faults.Url(c.path), m_dest);
            ADD_FAILURE() << "no error";
        }
        catch (const DownloadNetworkError& error)
        {
            EXPECT_EQ(error.Status(), c.status) << error.what();
            if (c.status == DownloadNetStatus::ConnectionClosed)
            {
                EXPECT_STREQ(error.what(), "date transfer not completed");
            }
        }
        if (c.kept > 0)
        {
            EXPECT_EQ(ReadWholeFile(m_dest), NginxServer::Pattern(0, c.kept));
            EXPECT_TRUE(FileDownloader::IsFileInProgress(m_dest));
        }
    }
}

TEST_F(FileDownloaderTest, BodyWithoutLengthCompletesAtItsEnd)
{
    HttpFaultServer faults;
    // These three bytes have no fingerprint, so they must be replaced and not continued; the final
    // comparison would show them.
    WriteBytes(m_dest, "old");
    FileDownloader downloader;
    const Outcome outcome = DownloadOnce(downloader, faults.Url("/nolength/70000"), m_dest);
    // Without a length the total stays 0, and the single progress event carries -1 for both sizes,
    // which counts as 100 percent. Listeners must not read -1 as a byte count.
    EXPECT_EQ(outcome.totalSize, 0);
    EXPECT_EQ(outcome.downloadSize, 70000);
    ASSERT_EQ(outcome.progress.size(), 1u);
    EXPECT_EQ(outcome.progress[0], (std::pair<std::int64_t, std::int64_t>(-1, -1)));
    EXPECT_EQ(outcome.percents[0], 100);
    EXPECT_EQ(outcome.completes, 1);
    EXPECT_EQ(ReadWholeFile(m_dest), NginxServer::Pattern(0, 70000));
}

TEST_F(FileDownloaderTest, RangeAnsweredFromAnotherOffsetRestartsFromZero)
{
    HttpFaultServer faults;
    // A valid start of 1000 bytes with a fingerprint invites a resume. Receiving 5000 bytes and
    // not 4000 shows that the old part was given up, since joining a body from another offset to
    // it would corrupt the file.
    WriteBytes(m_dest, NginxServer::Pattern(0, 1000));
    DownloadData::SaveFingerPrint(m_dest, kFaultStamp, 5000);
    FileDownloader downloader;
    const Outcome outcome = DownloadOnce(downloader, faults.Url("/badrange/5000"), m_dest);
    EXPECT_EQ(outcome.downloadSize, 5000);
    EXPECT_EQ(ReadWholeFile(m_dest), NginxServer::Pattern(0, 5000));
}

TEST_F(FileDownloaderTest, MalformedUrlAndUnwritableTargetAreRefused)
{
    FileDownloader downloader;
    try
    {
        DownloadOnce(downloader, "ftp://127.0.0.1/a.bin", m_dest);
        ADD_FAILURE() << "no error";
    }
    catch (const ArgumentException& error)
    {
        EXPECT_STREQ(error.what(),
                     "Could not parse the URL \"ftp://127.0.0.1/a.bin\" - it's either malformed or is "
                     "an unknown protocol.");
    }
    // A plain file where the target's folder belongs.
    WriteBytes(m_dir / "folder", "x");
    // The parent of the target is a plain file, so the target cannot be created although the URL
    // itself is good. This surfaces as IOException, not as a network error.
    EXPECT_THROW(
        DownloadOnce(downloader, s_nginx->Url("/files/a.bin"), (m_dir / "folder" / "a.bin").string()),
        IOException);
}
