// The reactor on its one worker thread: a single worker after many Init
// calls, registrations made while a cycle waits, closes, and failures that
// do not stop the worker; an idle worker that sleeps until a socket or a
// wake needs it, and the send and the close asked for while it sleeps; the pool's task errors and its log
// lines, none on standard output; the seconds clock.
#include "net/vexo/PollIO.h"
#include "net/vexo/ThreadPool.h"
#include "net/vexo/WatchDog.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using VEXO::Common::ThreadPool;
using VEXO::IO::EventType;
using VEXO::IO::PollIO;
using namespace std::chrono_literals;

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 3s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
        {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A reactor object over one end of a socket pair; the test keeps the other.
class FakeIO final : public PollIO
{
public:
    explicit FakeIO(int fd) : PollIO(fd) {}

    std::atomic<bool> wantRead{true};
    std::atomic<bool> wantWrite{false};
    std::atomic<bool> wantClose{false};
    std::atomic<int> updateThrows{0};
    std::atomic<int> readThrows{0};
    std::atomic<int> updates{0};
    std::atomic<int> reads{0};
    std::atomic<int> writes{0};
    std::atomic<int> closes{0};

    EventType UpdateEvent() override
    {
        ++updates;
        if (updateThrows > 0)
        {
            --updateThrows;
            throw std::runtime_error("fake failure in UpdateEvent");
        }
        EventType event;
        event.POLLIN = wantRead;
        event.POLLOUT = wantWrite;
        event.POLLCLOSE = wantClose;
        return event;
    }
    void PollIn() override
    {
        char buffer[64];
        if (::read(Channel(), buffer, sizeof buffer) > 0)
        {
            ++reads;
        }
        if (readThrows > 0)
        {
            --readThrows;
            throw std::runtime_error("fake failure in PollIn");
        }
    }
    void PollOut() override
    {
        ++writes;
        wantWrite = false;
    }
    bool Close() override
    {
        ++closes;
        return true;
    }
};

class Reactor : public ::testing::Test
{
protected:
    struct Pair
    {
        std::shared_ptr<FakeIO> io;
        int peer;
    };

    void SetUp() override { PollIO::Init(); }
    void TearDown() override
    {
        for (Pair& pair : m_pairs)
        {
            pair.io->wantClose = true;
        }
        PollIO::WakeUp();
        for (Pair& pair : m_pairs)
        {
            EXPECT_TRUE(WaitUntil([&] { return pair.io->closes > 0; }));
            ::close(pair.peer);
        }
    }

    Pair& Add()
    {
        int fds[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        m_pairs.push_back({std::make_shared<FakeIO>(fds[0]), fds[1]});
        PollIO::Register(m_pairs.back().io);
        return m_pairs.back();
    }
    static void Send(const Pair& pair) { ASSERT_EQ(::write(pair.peer, "x", 1), 1); }

    // A deque: the references Add hands out stay valid.
    std::deque<Pair> m_pairs;
};

TEST_F(Reactor, ManyInitCallsStartOneWorker)
{
    for (int i = 0; i < 50; ++i)
    {
        PollIO::Init();
    }
    ASSERT_TRUE(WaitUntil([] { return ThreadPool::ThreadCount() >= 1; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(ThreadPool::ThreadCount(), 1);
}

TEST_F(Reactor, ARegistrationDuringAWaitJoinsTheNextCycle)
{
    // The first object wants to read and gets nothing, so the worker spends
    // its cycles waiting on its socket.
    Pair& waiting = Add();
    ASSERT_TRUE(WaitUntil([&] { return waiting.io->updates >= 1; }));
    Pair& late = Add();
    ASSERT_TRUE(WaitUntil([&] { return late.io->updates >= 1; }));
    Send(late);
    EXPECT_TRUE(WaitUntil([&] { return late.io->reads == 1; }));
    EXPECT_EQ(waiting.io->reads, 0);
}

TEST_F(Reactor, AClosedObjectIsClosedOnceAndNeverCalledAgain)
{
    Pair& pair = Add();
    ASSERT_TRUE(WaitUntil([&] { return pair.io->updates >= 1; }));
    pair.io->wantClose = true;
    PollIO::WakeUp();
    ASSERT_TRUE(WaitUntil([&] { return pair.io->closes == 1; }));
    // The reactor closed the socket: the peer reads the end of the stream.
    char byte;
    EXPECT_EQ(::recv(pair.peer, &byte, 1, 0), 0);
    const int updates = pair.io->updates;
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(pair.io->updates, updates);
    EXPECT_EQ(pair.io->closes, 1);
}

TEST_F(Reactor, FailuresInsideACycleDoNotStopTheWorker)
{
    Pair& failing = Add();
    failing.io->updateThrows = 3;
    failing.io->readThrows = 2;
    Pair& other = Add();
    // Three cycles end in the failure, the fourth waits.
    ASSERT_TRUE(WaitUntil([&] { return failing.io->updates >= 4; }));
    for (int i = 1; i <= 3; ++i)
    {
        Send(failing);
        ASSERT_TRUE(WaitUntil([&] { return failing.io->reads == i; }));
        Send(other);
        ASSERT_TRUE(WaitUntil([&] { return other.io->reads == i; }));
    }
}

TEST_F(Reactor, AnIdleWorkerSleepsUntilAWakeAndThenServesWhatChanged)
{
    Pair& pair = Add();
    ASSERT_TRUE(WaitUntil([&] { return pair.io->updates >= 1; }));
    // The cycles the registration asked for may still follow; then, with
    // nothing to read and nothing asked, no cycle runs.
    int updates = pair.io->updates;
    for (int settled = 0, tries = 0; settled < 10 && tries < 100; ++tries)
    {
        std::this_thread::sleep_for(10ms);
        settled = pair.io->updates == updates ? settled + 1 : 0;
        updates = pair.io->updates;
    }
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(pair.io->updates, updates);
    // A send asked for while the worker sleeps goes out with the wake.
    pair.io->wantWrite = true;
    PollIO::WakeUp();
    EXPECT_TRUE(WaitUntil([&] { return pair.io->writes == 1; }));
    // So does a close.
    pair.io->wantClose = true;
    PollIO::WakeUp();
    EXPECT_TRUE(WaitUntil([&] { return pair.io->closes == 1; }));
    char byte;
    EXPECT_EQ(::recv(pair.peer, &byte, 1, 0), 0);
}

class FunctionTask final : public VEXO::Common::Runnable
{
public:
    explicit FunctionTask(std::function<void()> body) : m_body(std::move(body)) {}
    void run() override { m_body(); }

private:
    std::function<void()> m_body;
};

TEST_F(Reactor, APoolTaskThatThrowsLeavesThePoolRunning)
{
    std::atomic<bool> ran{false};
    ThreadPool::AddTask(std::make_shared<FunctionTask>([] { throw std::runtime_error("task failure"); }));
    ThreadPool::AddTask(std::make_shared<FunctionTask>([&] { ran = true; }));
    EXPECT_TRUE(WaitUntil([&] { return ran.load(); }));
    // The reactor still serves its objects.
    Pair& pair = Add();
    Send(pair);
    EXPECT_TRUE(WaitUntil([&] { return pair.io->reads == 1; }));
}

// The pool's lines go to the engine log: a new thread, a task that throws.
TEST_F(Reactor, ThePoolWritesNothingToStandardOutput)
{
    Ostrel::Engine::Instance(); // this thread is the main one, so lines reach the handler at once
    std::mutex lock;
    std::vector<std::string> lines;
    const int handler = Ostrel::EngineLog::AddHandler(
        [&](const std::string& condition, const std::string&, Ostrel::LogType)
        {
            std::lock_guard guard(lock);
            lines.push_back(condition);
        });
    const int threads = ThreadPool::ThreadCount();
    ::testing::internal::CaptureStdout();
    ThreadPool::AddThread();
    std::atomic<bool> ran{false};
    ThreadPool::AddTask(std::make_shared<FunctionTask>([] { throw std::runtime_error("task failure"); }));
    ThreadPool::AddTask(std::make_shared<FunctionTask>([&] { ran = true; }));
    EXPECT_TRUE(WaitUntil([&] { return ran.load(); }));
    ThreadPool::RemoveThread();
    EXPECT_TRUE(WaitUntil([&] { return ThreadPool::ThreadCount() == threads; }));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    Ostrel::EngineLog::RemoveHandler(handler);
    std::lock_guard guard(lock);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Start thread" + std::to_string(threads + 1)), 1);
}

TEST(WatchDog, WholeSecondsWithTheFractionDropped)
{
    using Clock = std::chrono::system_clock;
    EXPECT_EQ(VEXO::Common::WatchDog::SecondsSinceEpoch(Clock::time_point(59900ms)), 59);
    EXPECT_EQ(VEXO::Common::WatchDog::SecondsSinceEpoch(Clock::time_point(60s)), 60);
    const VEXO::Common::WatchDog dog;
    EXPECT_LE(dog.Elapse(), 1);
}

} // namespace
