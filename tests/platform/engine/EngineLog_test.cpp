// The engine log: message types, synchronous delivery on the main thread,
// queued delivery of other threads' messages at the next frame, and
// handlers that log or throw.
#include "EngineFixture.h"

#include <gmock/gmock.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Ostrel;
using namespace EngineTesting;

namespace
{

// Checks how log calls reach handlers: at once when made on the main thread, or held back until
// the next frame when made on another. The fixture's handler is registered in SetUp, before those
// the tests add, and its list shows what was delivered and in which order. The tests add handlers
// that note the thread, log again or throw, and compare the outcome with that list.
class EngineLogTest : public EngineFixture
{
protected:
    std::vector<std::string> Conditions() const
    {
        std::vector<std::string> out;
        for (const LoggedMessage& m : m_logs)
        {
            out.push_back(m.condition);
        }
        return out;
    }
};

TEST_F(EngineLogTest, EachCallGivesItsTypeWithItsNumber)
{
    std::vector<std::pair<int, std::string>> seen;
    EngineLog::AddHandler([&seen](const std::string& condition, const std::string& stackTrace, LogType type)
                          { seen.emplace_back(static_cast<int>(type), condition + "|" + stackTrace); });
    EngineLog::LogError("e");
    EngineLog::LogAssert("a");
    EngineLog::LogWarning("w");
    EngineLog::Log("l");
    EngineLog::LogException("x", "at Foo()");
    // Pins the numbers behind the types: error 0, assert 1, warning 2, log 3, exception 4.
    // Reordering the enum breaks this. The part after the bar is the stack trace, filled here by
    // LogException alone.
    EXPECT_THAT(seen, ::testing::ElementsAre(std::pair(0, std::string("e|")), std::pair(1, std::string("a|")),
                                             std::pair(2, std::string("w|")), std::pair(3, std::string("l|")),
                                             std::pair(4, std::string("x|at Foo()"))));
}

TEST_F(EngineLogTest, OtherThreadsMessagesReachTheHandlersOnTheMainThreadAtTheNextFrame)
{
    std::vector<std::thread::id> deliveredOn;
    EngineLog::AddHandler([&deliveredOn](const std::string&, const std::string&, LogType)
                          { deliveredOn.push_back(std::this_thread::get_id()); });

    constexpr int kThreads = 4;
    constexpr int kPerThread = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [t]
            {
                for (int i = 0; i < kPerThread; ++i)
                {
                    EngineLog::LogWarning(std::to_string(t) + ":" + std::to_string(i));
                }
            });
    }
    // Joining first makes sure that all 200 messages (4 threads of 50) have been logged before
    // anything is counted.
    for (std::thread& th : threads)
    {
        th.join();
    }
    // Still empty although the threads are done: their messages wait in the queue until a frame
    // runs.
    EXPECT_TRUE(m_logs.empty());

    RunFrames(1);
    // An ASSERT, because the order check below has meaning only if no message was lost or doubled.
    ASSERT_EQ(m_logs.size(), static_cast<std::size_t>(kThreads * kPerThread));
    for (const std::thread::id id : deliveredOn)
    {
        EXPECT_EQ(id, std::this_thread::get_id());
    }
    // Each thread's messages keep their order.
    std::vector<int> next(kThreads, 0);
    // Threads may interleave freely, so only the order within a thread is checked. A message
    // "2:17" is parsed to thread 2 and must arrive when next[2] is 17, which then becomes 18.
    for (const LoggedMessage& m : m_logs)
    {
        const int t = std::stoi(m.condition.substr(0, m.condition.find(':')));
        EXPECT_EQ(m.condition, std::to_string(t) + ":" + std::to_string(next[t]++));
    }
}

TEST_F(EngineLogTest, AHandlerThatLogsGetsItsMessageDeliveredOnceWithoutLooping)
{
    EngineLog::AddHandler([](const std::string& condition, const std::string&, LogType)
                          { EngineLog::LogError("echo of " + condition); });
    EngineLog::Log("x");
    // The fixture's handler hears both messages, but the echoing handler does not hear its own. If
    // it did, "echo of echo of x" would follow, and so on without end.
    EXPECT_THAT(Conditions(), ::testing::ElementsAre("x", "echo of x"));
}

TEST_F(EngineLogTest, AThrowingHandlerDoesNotStopTheOthersAndRemovedOnesHearNothing)
{
    // Registered between the fixture's handler and the counting one, so the count below shows that
    // the handlers behind a throwing one still run.
    EngineLog::AddHandler([](const std::string&, const std::string&, LogType)
                          { throw std::runtime_error("bad"); });
    int removedCalls = 0;
    const int id = EngineLog::AddHandler([&removedCalls](const std::string&, const std::string&, LogType)
                                         { ++removedCalls; });
    EngineLog::Log("one");
    EngineLog::RemoveHandler(id);
    EngineLog::Log("two");
    // The list holds the two messages and nothing else, so the handler's own exception is not
    // logged as a further message.
    EXPECT_THAT(Conditions(), ::testing::ElementsAre("one", "two"));
    // Called for "one" and not for "two": the id returned by AddHandler is what takes a handler
    // out.
    EXPECT_EQ(removedCalls, 1);
}

} // namespace
