// Echo, queueing and main-thread delivery of engine log messages.
#include "platform/engine/EngineLog.h"

#include "platform/engine/Engine.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Ostrel
{

namespace
{

// Takes a message from any thread, echoes it and hands it to the registered handlers on the main
// thread. Write is the common entry: a main-thread message goes straight into DeliverOnMainThread,
// while one from another thread waits in the shared LogState until DeliverQueued drains it. The
// mutex guards the handler list, the queue, the id counter and the echo switch, and is not held
// while handlers run, so a handler may itself log or change the handler list.
struct Message
{
    LogType type;
    std::string condition;
    std::string stackTrace;
};

struct HandlerEntry
{
    int id;
    LogHandler handler;
};

using HandlerList = std::vector<HandlerEntry>;

struct LogState
{
    std::mutex mutex;
    // Replaced, never changed in place, so delivery can work on a snapshot
    // without holding the lock.
    std::shared_ptr<const HandlerList> handlers = std::make_shared<const HandlerList>();
    std::vector<Message> queued;
    // Whether queued has messages; read without the lock, so the frame
    // takes the lock only when there is something to deliver.
    std::atomic<bool> hasQueued{false};
    // Only counts up, so an id is not handed out twice and a stale one cannot remove a later
    // handler.
    int nextId = 1;
    bool echo = true;

    // Main thread only.
    bool delivering = false;
    // Set while followUps is being drained; from then on new messages are no longer added to it.
    bool deliveringFollowUps = false;
    std::deque<Message> followUps;
};

// Never destroyed: messages may come while static objects are torn down.
LogState& State()
{
    static LogState* s_state = new LogState();
    return *s_state;
}

const char* TypeName(LogType type)
{
    switch (type)
    {
    case LogType::Error:
        return "Error";
    case LogType::Assert:
        return "Assert";
    case LogType::Warning:
        return "Warning";
    case LogType::Log:
        return "Log";
    case LogType::Exception:
        return "Exception";
    }
    // Reached only by a value outside the enumerators, such as a number cast to LogType.
    return "Unknown";
}

void Echo(const Message& m)
{
    std::string line = std::string(TypeName(m.type)) + ": " + m.condition + "\n";
    if (!m.stackTrace.empty())
    {
        line += m.stackTrace + "\n";
    }
    // The explicit length also writes null characters inside the message, where a %s format would
    // stop at the first.
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// Works on the list as it was when delivery of this message began: a handler added or removed
// meanwhile takes effect from the next message.
void DeliverToHandlers(const Message& m)
{
    std::shared_ptr<const HandlerList> handlers;
    {
        std::lock_guard lock(State().mutex);
        handlers = State().handlers;
    }
    for (const HandlerEntry& entry : *handlers)
    {
        // Each handler has its own try block, so one that throws does not keep the message from
        // those after it.
        try
        {
            entry.handler(m.condition, m.stackTrace, m.type);
        }
        catch (const std::exception& e)
        {
            std::fprintf(stderr, "Engine log handler failed: %s\n", e.what());
        }
        catch (...)
        {
            std::fprintf(stderr, "Engine log handler failed\n");
        }
    }
}

void DeliverOnMainThread(Message m)
{
    LogState& s = State();
    if (s.delivering)
    {
        if (!s.deliveringFollowUps)
        {
            s.followUps.push_back(std::move(m));
        }
        return;
    }
    // Resets the state on every way out, exceptions included. If delivering stayed set, later
    // main-thread messages would never reach a handler.
    struct DeliveryScope
    {
        LogState& s;
        explicit DeliveryScope(LogState& state) : s(state) { s.delivering = true; }
        ~DeliveryScope()
        {
            s.delivering = false;
            s.deliveringFollowUps = false;
            s.followUps.clear();
        }
    } scope(s);

    DeliverToHandlers(m);
    // Suppose a handler logs B while A is delivered: B was put in followUps and goes out below. If
    // a handler then logs C during B, this flag keeps C out and the loop ends.
    s.deliveringFollowUps = true;
    while (!s.followUps.empty())
    {
        Message next = std::move(s.followUps.front());
        s.followUps.pop_front();
        DeliverToHandlers(next);
    }
}

} // namespace

void EngineLog::Log(std::string_view message)
{
    Write(LogType::Log, message);
}
void EngineLog::LogWarning(std::string_view message)
{
    Write(LogType::Warning, message);
}
void EngineLog::LogError(std::string_view message)
{
    Write(LogType::Error, message);
}
void EngineLog::LogAssert(std::string_view message)
{
    Write(LogType::Assert, message);
}

void EngineLog::LogException(std::string_view message, std::string_view stackTrace)
{
    Write(LogType::Exception, message, stackTrace);
}

void EngineLog::Write(LogType type, std::string_view condition, std::string_view stackTrace)
{
    Message m{type, std::string(condition), std::string(stackTrace)};
    LogState& s = State();
    const bool onMain = Engine::IsMainThread();
    {
        // Echoing under the lock keeps lines from different threads whole and in the order in
        // which they were queued.
        std::lock_guard lock(s.mutex);
        if (s.echo)
        {
            Echo(m);
        }
        if (!onMain)
        {
            s.queued.push_back(std::move(m));
            s.hasQueued.store(true);
            return;
        }
    }
    // The lock is released by now; the mutex is not recursive and DeliverToHandlers takes it
    // again.
    DeliverOnMainThread(std::move(m));
}

int EngineLog::AddHandler(LogHandler handler)
{
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // Copies the list and swaps in the copy, since a delivery may be iterating over the old one,
    // which its snapshot keeps alive.
    auto next = std::make_shared<HandlerList>(*s.handlers);
    const int id = s.nextId++;
    next->push_back({id, std::move(handler)});
    s.handlers = std::move(next);
    return id;
}

void EngineLog::RemoveHandler(int id)
{
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    auto next = std::make_shared<HandlerList>(*s.handlers);
    // An unknown id matches nothing and leaves the list as it was.
    std::erase_if(*next, [id](const HandlerEntry& e) { return e.id == id; });
    s.handlers = std::move(next);
}

void EngineLog::SetEchoToStderr(bool echo)
{
    std::lock_guard lock(State().mutex);
    State().echo = echo;
}

void EngineLog::DeliverQueued()
{
    LogState& s = State();
    if (!s.hasQueued.load())
    {
        return;
    }
    std::vector<Message> queued;
    {
        std::lock_guard lock(s.mutex);
        queued.swap(s.queued);
        // Cleared under the same lock as the swap, so a message queued right afterwards sets the
        // flag again and is found by the next call.
        s.hasQueued.store(false);
    }
    for (Message& m : queued)
    {
        DeliverOnMainThread(std::move(m));
    }
}

// The id counter and the echo setting survive, so ids given out before a reset do not match
// handlers added after it.
void EngineLog::Reset()
{
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.handlers = std::make_shared<const HandlerList>();
    s.queued.clear();
    s.hasQueued.store(false);
}

} // namespace Ostrel
