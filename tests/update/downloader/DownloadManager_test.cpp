// The download task manager against nginx on loopback: the task table and
// its MD5 keys, a download checked by its MD5, a file already complete, the
// failures recorded in the task while the worker goes on with the next one
// (a wrong MD5, a closed port, a 404, a malformed address, a root that cannot
// be written), and tasks paused, removed or disposed while they download.
#include "resources/MD5Helper.h"
#include "support/NginxServer.h"
#include "support/ReadWholeFile.h"
#include "update/downloader/DownloadManager.h"
#include "update/downloader/DownloadNetStatus.h"
#include "update/downloader/FileDownloader.h"
#include "util/ArgumentErrors.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

using namespace Downloader;
namespace fs = std::filesystem;

namespace
{

// Views the characters as bytes without copying them, so the result covers exactly the string's
// length, zero bytes included.
std::string Md5Of(const std::string& bytes)
{
    return MD5Helper::CalcMD5(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// A numbered MD5 text that no served file has.
std::string OtherMd5(int n)
{
    // The number is padded with zeros to the 32 characters AddTask demands: 7 becomes 31 zeros and
    // a 7.
    std::string text = std::to_string(n);
    return std::string(32 - text.size(), '0') + text;
}

// The task ends a manager announces, in order, with a wait for them. Made
// before the manager, so that it outlives the manager's worker.
class TaskEnds
{
public:
    // The handler captures this object and runs on the manager's worker, hence the lock. It must
    // be added before StartTask, or a quick task could end unseen.
    void Watch(DownloadManager& manager)
    {
        manager.TaskEndEvent.Add(
            [this](DownloadManager&, const DownloadManager::TaskEndArgs& e)
            {
                std::lock_guard guard(m_lock);
                // The task is copied as it was when it ended, so later changes in the manager do
                // not alter the list.
                m_ends.push_back(e.taskInfo);
                m_changed.notify_all();
            });
    }

    // The first count ends, once they have come (at most 30 seconds).
    std::vector<DownloadTaskInfo> WaitFor(std::size_t count)
    {
        std::unique_lock guard(m_lock);
        // The condition is tested before waiting, so ends that came earlier count too and a count
        // of 0 returns at once. After a timeout the list is shorter than asked for, which is why
        // callers check its size before using an element. It can also be longer.
        m_changed.wait_for(guard, std::chrono::seconds(30), [&] { return m_ends.size() >= count; });
        return m_ends;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<DownloadTaskInfo> m_ends;
};

class DownloadManagerTest : public ::testing::Test
{
protected:
    // One server serves the whole suite. The tests share its files and its list of requests, but
    // each has a folder of its own.
    static void SetUpTestSuite()
    {
        s_nginx = new NginxServer("download_manager");
        // The served bytes must equal NginxServer::Pattern(0, size), because the MD5 texts of the
        // fixture are computed from that pattern.
        s_nginx->WriteFile("files/a.bin", 5000);
        s_nginx->WriteFile("slow/big.bin", 1 << 20);
    }
    static void TearDownTestSuite()
    {
        delete s_nginx;
        s_nginx = nullptr;
    }

    void SetUp() override
    {
        m_dir = fs::path(::testing::TempDir()) /
                ("kt_download_manager_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        // The root itself is not created here, so the manager has to make it. One test puts a file
        // in its place.
        m_root = m_dir / "root";
        // Drops the requests earlier tests made to the shared server, so that an empty list later
        // proves that this test made none.
        s_nginx->TakeRequests();
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Waits until the task has received some bytes (at most 30 seconds).
    static bool WaitForProgress(const DownloadManager& manager, const std::string& md5)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        DownloadTaskInfo info;
        // A task that is not in the table counts as one without progress, so a wrong key ends in
        // the timeout and not in an early success.
        while (!manager.FindTask(md5, info) || info.finishedSize == 0)
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::yield();
        }
        return true;
    }

    static NginxServer* s_nginx;
    // Members are initialised in the order of their declaration, so the bytes must stand before
    // the MD5 computed from them.
    const std::string m_fileA = NginxServer::Pattern(0, 5000);
    const std::string m_md5A = Md5Of(m_fileA);
    const std::string m_md5Big = Md5Of(NginxServer::Pattern(0, 1 << 20));
    fs::path m_dir;
    fs::path m_root;
};

NginxServer* DownloadManagerTest::s_nginx = nullptr;

TEST_F(DownloadManagerTest, TasksAreKeyedByTheirMd5AndOnlyAnMd5NamesAFile)
{
    DownloadManager manager(m_root.string());
    // A new task is paused until StartTask, so the made-up addresses of this test are never
    // contacted.
    const DownloadTaskInfo first = manager.AddTask(m_md5A, "http://first/");
    EXPECT_EQ(first.md5, m_md5A);
    EXPECT_EQ(first.url, "http://first/");
    EXPECT_EQ(first.localPath, (m_root / m_md5A).string());
    EXPECT_EQ(first.status, DownloadTaskStatus::Paused);
    EXPECT_EQ(first.totalSize, 0);
    EXPECT_EQ(first.finishedSize, 0);
    // Adding a known MD5 returns the existing task, and the new address is ignored.
    EXPECT_EQ(manager.AddTask(m_md5A, "http://second/").url, "http://first/");
    // Capital hex digits are accepted, and the file name keeps them as given.
    const std::string upper = "D41D8CD98F00B204E9800998ECF8427E";
    EXPECT_EQ(manager.AddTask(upper, "http://upper/").localPath, (m_root / upper).string());

    // The key becomes a file name below the root, so it must be exactly 32 hex digits. The list
    // has an empty text, 31 and 33 digits, a "g" in place of a hex digit, and a relative path.
    for (const std::string bad : {"", "d41d8cd98f00b204e9800998ecf8427", "d41d8cd98f00b204e9800998ecf8427ee",
                                  "g41d8cd98f00b204e9800998ecf8427e", "../../../../../../../../tmp/evil0"})
    {
        SCOPED_TRACE(bad);
        EXPECT_THROW(manager.AddTask(bad, "http://bad/"), ArgumentException);
    }
    // The two accepted tasks remain; the refused keys left no entry.
    EXPECT_EQ(manager.Tasks().size(), 2u);

    // Filled with leftovers first, to show that a task without an error resets every field even
    // though the call returns false.
    DownloadTaskErrorInfo error{DownloadTaskErrorCode::IOError, 5, "left over"};
    EXPECT_FALSE(manager.GetTaskErrorInfo(m_md5A, error));
    EXPECT_EQ(error.errorCode, DownloadTaskErrorCode::Success);
    EXPECT_EQ(error.innerErrorCode, 0);
    EXPECT_EQ(error.errorMessage, "");
    // The calls return false when there is nothing to do: an unknown task cannot start, and one
    // that is already paused cannot be paused.
    EXPECT_FALSE(manager.StartTask(OtherMd5(1)));
    EXPECT_FALSE(manager.PauseTask(m_md5A));
    EXPECT_TRUE(manager.RemoveTask(upper));
    EXPECT_FALSE(manager.RemoveTask(upper));
    DownloadTaskInfo info;
    EXPECT_FALSE(manager.FindTask(upper, info));
}

TEST_F(DownloadManagerTest, ATaskDownloadsItsFileChecksItAndEndsOnce)
{
    TaskEnds ends;
    DownloadManager manager(m_root.string());
    ends.Watch(manager);
    manager.AddTask(m_md5A, s_nginx->Url("/files/a.bin"));
    ASSERT_TRUE(manager.StartTask(m_md5A));
    const std::vector<DownloadTaskInfo> ended = ends.WaitFor(1);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].status, DownloadTaskStatus::Finished);
    EXPECT_EQ(ended[0].totalSize, 5000);
    EXPECT_EQ(ended[0].finishedSize, 5000);
    EXPECT_EQ(ReadWholeFile(m_root / m_md5A), m_fileA);
    // A finished file no longer counts as a partial download, so the check of this path is false
    // even though the file exists.
    EXPECT_FALSE(FileDownloader::IsFileInProgress((m_root / m_md5A).string()));
    DownloadTaskInfo info;
    ASSERT_TRUE(manager.FindTask(m_md5A, info));
    EXPECT_EQ(info.status, DownloadTaskStatus::Finished);
    // A finished task cannot be started again, whereas a failed one can.
    EXPECT_FALSE(manager.StartTask(m_md5A));
}

TEST_F(DownloadManagerTest, AFileAlreadyCompleteEndsFinishedWithoutARequest)
{
    fs::create_directories(m_root);
    // The file is written in full before the manager exists, under the name the task will use, so
    // its content already matches the key.
    std::ofstream(m_root / m_md5A, std::ios::binary) << m_fileA;
    TaskEnds ends;
    DownloadManager manager(m_root.string());
    ends.Watch(manager);
    manager.AddTask(m_md5A, s_nginx->Url("/files/a.bin"));
    ASSERT_TRUE(manager.StartTask(m_md5A));
    const std::vector<DownloadTaskInfo> ended = ends.WaitFor(1);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].status, DownloadTaskStatus::Finished);
    EXPECT_EQ(ended[0].finishedSize, 5000);
    EXPECT_TRUE(s_nginx->TakeRequests().empty());
}

TEST_F(DownloadManagerTest, FailuresAreRecordedAndTheWorkerGoesOnWithTheNextTask)
{
    // Nothing listens on a free port, so the connection is refused at once and no timeout has to
    // pass.
    const std::string closed = "http://127.0.0.1:" + std::to_string(NginxServer::FreePort()) + "/files/a.bin";
    struct Case
    {
        const char* name;
        // Each case needs a key of its own, because a repeated MD5 would return the earlier task
        // with its old address.
        std::string md5;
        std::string url;
        DownloadTaskErrorCode code;
        DownloadNetStatus inner;
    };
    // The first transfer succeeds and fails only at the check, so its inner status is Success. The
    // 404 is reported as a protocol error, and the malformed address as an unknown one.
    const Case cases[] = {
        {"another file's MD5", OtherMd5(1), s_nginx->Url("/files/a.bin"), DownloadTaskErrorCode::Md5Dismatch,
         DownloadNetStatus::Success},
        {"a closed port", OtherMd5(2), closed, DownloadTaskErrorCode::NetworkError,
         DownloadNetStatus::ConnectFailure},
        {"a missing file", OtherMd5(3), s_nginx->Url("/files/missing.bin"),
         DownloadTaskErrorCode::NetworkError, DownloadNetStatus::ProtocolError},
        {"a malformed address", OtherMd5(4), "not an address", DownloadTaskErrorCode::NetworkError,
         DownloadNetStatus::UnknownError},
    };
    TaskEnds ends;
    DownloadManager manager(m_root.string());
    ends.Watch(manager);
    // All the failing tasks are queued ahead of the good one, so the good one can finish only if
    // the worker survives each failure.
    for (const Case& c : cases)
    {
        manager.AddTask(c.md5, c.url);
        ASSERT_TRUE(manager.StartTask(c.md5));
    }
    manager.AddTask(m_md5A, s_nginx->Url("/files/a.bin"));
    ASSERT_TRUE(manager.StartTask(m_md5A));

    const std::vector<DownloadTaskInfo> ended = ends.WaitFor(std::size(cases) + 1);
    ASSERT_EQ(ended.size(), std::size(cases) + 1);
    // The ends are compared by position, which works because one worker takes the tasks in the
    // order they were started.
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ended[i].md5, c.md5);
        EXPECT_EQ(ended[i].status, DownloadTaskStatus::Failed);
        DownloadTaskErrorInfo error;
        ASSERT_TRUE(manager.GetTaskErrorInfo(c.md5, error));
        EXPECT_EQ(error.errorCode, c.code);
        EXPECT_EQ(error.innerErrorCode, static_cast<int>(c.inner));
        EXPECT_FALSE(error.errorMessage.empty());
        // No failure leaves a file under the final name, not even the wrong MD5, whose bytes had
        // all arrived.
        EXPECT_FALSE(fs::exists(m_root / c.md5));
    }
    EXPECT_EQ(ended.back().status, DownloadTaskStatus::Finished);
    // A failed task may start again.
    EXPECT_TRUE(manager.StartTask(cases[0].md5));
    // The five ends from before plus this one make six. The task fails again because the same file
    // still does not match its key.
    EXPECT_EQ(ends.WaitFor(std::size(cases) + 2).back().status, DownloadTaskStatus::Failed);
}

TEST_F(DownloadManagerTest, ARootThatCannotBeWrittenFailsWithAnIOErrorUntilItCanBe)
{
    // A regular file stands where the root folder belongs, so the folder cannot be created and the
    // download has nowhere to write.
    std::ofstream(m_root) << "a file where the folder belongs";
    TaskEnds ends;
    DownloadManager manager(m_root.string());
    ends.Watch(manager);
    manager.AddTask(m_md5A, s_nginx->Url("/files/a.bin"));
    ASSERT_TRUE(manager.StartTask(m_md5A));
    ASSERT_EQ(ends.WaitFor(1).size(), 1u);
    DownloadTaskErrorInfo error;
    ASSERT_TRUE(manager.GetTaskErrorInfo(m_md5A, error));
    EXPECT_EQ(error.errorCode, DownloadTaskErrorCode::IOError);
    // The failure came from the file system and not from the network, so there is no inner status.
    EXPECT_EQ(error.innerErrorCode, 0);

    // With the obstacle gone, the same task is started again without being added a second time.
    fs::remove(m_root);
    ASSERT_TRUE(manager.StartTask(m_md5A));
    const std::vector<DownloadTaskInfo> ended = ends.WaitFor(2);
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_EQ(ended[1].status, DownloadTaskStatus::Finished);
    EXPECT_EQ(ReadWholeFile(m_root / m_md5A), m_fileA);
}

TEST_F(DownloadManagerTest, PausedAndRemovedTasksStopWithoutAnEventAndKeepTheirPartialFile)
{
    TaskEnds ends;
    DownloadManager manager(m_root.string());
    ends.Watch(manager);
    manager.AddTask(m_md5Big, s_nginx->Url("/slow/big.bin"));
    ASSERT_TRUE(manager.StartTask(m_md5Big));
    // Once bytes have arrived, the total size is known and a partial file exists, and the checks
    // below rely on both.
    ASSERT_TRUE(WaitForProgress(manager, m_md5Big));
    // A task queued behind the running one, paused while it waits.
    manager.AddTask(OtherMd5(1), s_nginx->Url("/files/a.bin"));
    ASSERT_TRUE(manager.StartTask(OtherMd5(1)));
    // The waiting task is paused before the running one; in the other order the worker could take
    // it up in between.
    ASSERT_TRUE(manager.PauseTask(OtherMd5(1)));
    ASSERT_TRUE(manager.PauseTask(m_md5Big));
    DownloadTaskInfo info;
    ASSERT_TRUE(manager.FindTask(m_md5Big, info));
    // The status changes as soon as PauseTask returns, even if the worker is still winding down.
    // The total size of 1048576 bytes is kept.
    EXPECT_EQ(info.status, DownloadTaskStatus::Paused);
    EXPECT_EQ(info.totalSize, 1 << 20);
    EXPECT_FALSE(manager.PauseTask(m_md5Big));

    // The one worker takes the next task only after the paused one stopped.
    manager.AddTask(m_md5A, s_nginx->Url("/files/a.bin"));
    ASSERT_TRUE(manager.StartTask(m_md5A));
    const std::vector<DownloadTaskInfo> ended = ends.WaitFor(1);
    // One end in the list means that neither pause raised an event. It also shows that the worker
    // has left the big file, so its partial state is settled for the checks below.
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].md5, m_md5A);
    const std::string bigPath = (m_root / m_md5Big).string();
    EXPECT_TRUE(FileDownloader::IsFileInProgress(bigPath));
    EXPECT_GT(fs::file_size(bigPath), 0u);
    ASSERT_TRUE(manager.FindTask(OtherMd5(1), info));
    EXPECT_EQ(info.status, DownloadTaskStatus::Paused);

    // Removing a task forgets its entry only. The partial file stays on disk.
    EXPECT_TRUE(manager.RemoveTask(m_md5Big));
    EXPECT_FALSE(manager.FindTask(m_md5Big, info));
    EXPECT_TRUE(fs::exists(bigPath));
    EXPECT_EQ(ends.WaitFor(1).size(), 1u);
}

TEST_F(DownloadManagerTest, DisposeStopsTheRunningDownloadAndForgetsEveryTask)
{
    TaskEnds ends;
    // Held by pointer so that the test can destroy the manager while the list of ends is still
    // alive to be checked.
    auto manager = std::make_unique<DownloadManager>(m_root.string());
    ends.Watch(*manager);
    manager->AddTask(m_md5Big, s_nginx->Url("/slow/big.bin"));
    manager->AddTask(m_md5A, s_nginx->Url("/files/a.bin"));
    ASSERT_TRUE(manager->StartTask(m_md5Big));
    ASSERT_TRUE(manager->StartTask(m_md5A));
    // Makes sure the first download is really running, with the second one queued behind it, when
    // Dispose is called.
    ASSERT_TRUE(WaitForProgress(*manager, m_md5Big));
    manager->Dispose();
    // The table is empty as soon as Dispose returns, whether or not the worker has stopped by
    // then.
    EXPECT_TRUE(manager->Tasks().empty());
    // The destruction waits for the worker, which ends without an event.
    manager.reset();
    // A count of 0 does not wait but returns what has come so far. That is conclusive only because
    // the worker has already ended.
    EXPECT_TRUE(ends.WaitFor(0).empty());
    EXPECT_TRUE(FileDownloader::IsFileInProgress((m_root / m_md5Big).string()));
    // The queued task was dropped before its turn, so nothing was written for it.
    EXPECT_FALSE(fs::exists(m_root / m_md5A));
}

} // namespace
