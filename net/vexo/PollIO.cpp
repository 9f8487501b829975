// The reactor's state and cycle.
#include "net/vexo/PollIO.h"

#include "net/vexo/PollWait.h"
#include "net/vexo/ThreadPool.h"
#include "platform/engine/EngineLog.h"

#include <cerrno>
#include <cstdint>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace VEXO::IO
{

// Runs the reactor as a pool task that performs one cycle and queues itself again. Other threads
// put new objects into ionew or set forgetAll under locks, then write to the wake descriptor; the
// worker merges these changes into iomap at the start of a cycle. It then collects what the
// objects want, closes those that agree to it, waits, and calls the ready ones back. Init has to
// run for the worker to exist.
class PollIO::Task final : public VEXO::Common::Runnable
{
public:
    // One cycle, then queued again, whatever the cycle threw.
    void run() override
    {
        try
        {
            Cycle(-1);
        }
        catch (const std::exception& e)
        {
            Ostrel::EngineLog::LogError(std::string("PollIO: ") + e.what());
        }
        catch (...)
        {
            Ostrel::EngineLog::LogError("PollIO: unknown exception");
        }
        // Requeue rather than AddTask: AddTask would call the wake hook, and the next wait would
        // then end at once, every time. The task goes to the tail, so tasks queued meanwhile run
        // between two cycles.
        VEXO::Common::ThreadPool::Requeue(GetTask());
    }
};

namespace
{

using IoMap = std::unordered_map<int, std::shared_ptr<PollIO>>;

struct ReactorState
{
    // Non-blocking, so that neither a write to a full counter nor a read of an empty one can stall
    // the caller.
    ReactorState() : wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    {
        if (wakeFd < 0)
            throw std::system_error(errno, std::generic_category(),
                                    "PollIO: cannot make the wake descriptor");
    }
    ReactorState(const ReactorState&) = delete;
    ReactorState& operator=(const ReactorState&) = delete;
    ~ReactorState() { ::close(wakeFd); }

    // Used by the worker alone.
    IoMap iomap;
    std::vector<std::shared_ptr<PollIO>> temp_io_set;
    std::vector<PollWaitEntry> waitlist;

    std::mutex ionew_locker;
    IoMap ionew;
    // Guards the move from ionew into iomap and the request to forget iomap.
    std::mutex poll_locker;
    // A flag, because iomap is used without a lock during most of a cycle and so must not be
    // cleared from another thread.
    bool forgetAll = false;

    std::mutex initLock;
    bool threadAdded = false;
    const std::shared_ptr<PollIO::Task> task = std::make_shared<PollIO::Task>();
    // Readable while a wake is pending; drained by the worker.
    const int wakeFd;
};

ReactorState& Reactor()
{
    static ReactorState state;
    return state;
}

} // namespace

PollIO::PollIO(int sc) : m_channel(sc)
{
    const int flags = fcntl(sc, F_GETFL);
    if (flags < 0 || fcntl(sc, F_SETFL, flags | O_NONBLOCK) < 0)
    {
        throw std::system_error(errno, std::generic_category(),
                                "PollIO: cannot make the socket non-blocking");
    }
}

EventType PollIO::UpdateEvent()
{
    return {};
}

void PollIO::PollIn() {}

void PollIO::PollOut() {}

void PollIO::PollErr() {}

bool PollIO::Close()
{
    return true;
}

void PollIO::Init()
{
    // The reactor's state is made before the pool's, so that at exit the
    // pool's threads are joined while the state they use still exists.
    ReactorState& s = Reactor();
    std::lock_guard<std::mutex> guard(s.initLock);
    if (s.threadAdded)
    {
        return;
    }
    s.threadAdded = true;
    // The hook is in place before the reactor task is queued, so a later AddTask or ShutDown can
    // end its unbounded wait.
    VEXO::Common::ThreadPool::SetWakeHook(&PollIO::WakeUp);
    VEXO::Common::ThreadPool::AddThread();
    VEXO::Common::ThreadPool::AddTask(s.task);
}

std::shared_ptr<PollIO> PollIO::Register(std::shared_ptr<PollIO> io)
{
    ReactorState& s = Reactor();
    std::lock_guard<std::mutex> guard(s.ionew_locker);
    s.ionew[io->m_channel] = io;
    // WakeUp takes no lock, so it can be called with ionew_locker held.
    WakeUp();
    return io;
}

void PollIO::ShutDown()
{
    ReactorState& s = Reactor();
    // Same order as in Cycle, poll_locker before ionew_locker; the reverse order could deadlock
    // with the worker.
    std::lock_guard<std::mutex> poll(s.poll_locker);
    std::lock_guard<std::mutex> fresh(s.ionew_locker);
    s.ionew.clear();
    s.forgetAll = true;
    WakeUp();
}

void PollIO::WakeUp()
{
    const std::uint64_t one = 1;
    // A full counter is a wake pending already.
    [[maybe_unused]] const ssize_t written = ::write(Reactor().wakeFd, &one, sizeof one);
}

void PollIO::CloseIO()
{
    ReactorState& s = Reactor();
    std::lock_guard<std::mutex> guard(s.initLock);
    if (s.threadAdded)
    {
        s.threadAdded = false;
        VEXO::Common::ThreadPool::ShutDown();
    }
}

std::shared_ptr<VEXO::Common::Runnable> PollIO::GetTask()
{
    return Reactor().task;
}

void PollIO::Poll(int timeout)
{
    // Unlike the worker's own cycle, this never waits without a bound: -1 becomes 1000
    // microseconds, which is 1 ms.
    Cycle(timeout < 0 ? 1000 : timeout);
}

void PollIO::Cycle(int timeout)
{
    ReactorState& s = Reactor();
    {
        // Both locks are released before an object is called, so a callback may itself use
        // Register or ShutDown.
        std::lock_guard<std::mutex> poll(s.poll_locker);
        std::lock_guard<std::mutex> fresh(s.ionew_locker);
        // Forgetting comes before the merge, so objects registered after ShutDown survive it.
        if (s.forgetAll)
        {
            s.iomap.clear();
            s.forgetAll = false;
        }
        for (auto& [channel, io] : s.ionew)
        {
            s.iomap[channel] = std::move(io);
        }
        s.ionew.clear();
    }

    // A cycle that threw may have left these filled.
    s.temp_io_set.clear();
    s.waitlist.clear();
    // A copy is walked because closing erases from iomap, which would invalidate the iterator. It
    // also keeps an erased object alive until its turn is over.
    for (const auto& entry : s.iomap)
    {
        s.temp_io_set.push_back(entry.second);
    }
    for (const std::shared_ptr<PollIO>& io : s.temp_io_set)
    {
        const EventType event = io->UpdateEvent();
        const int channel = io->m_channel;
        if (event.POLLCLOSE)
        {
            // An object that answers false stays in iomap and is asked again next cycle, but is
            // not waited for in this one.
            if (io->Close())
            {
                if (::close(channel) != 0)
                {
                    Ostrel::EngineLog::LogWarning(std::string("PollIO: closing a socket failed: ") +
                                                  std::generic_category().message(errno));
                }
                // The system may hand out this number again right after the close. Such a new
                // socket is registered in ionew, so this erase cannot remove it.
                s.iomap.erase(channel);
            }
            continue;
        }
        if (event.POLLIN || event.POLLOUT || event.POLLERR)
        {
            PollWaitEntry wait;
            wait.fd = channel;
            wait.wantRead = event.POLLIN;
            wait.wantWrite = event.POLLOUT;
            wait.wantError = event.POLLERR;
            s.waitlist.push_back(wait);
        }
    }
    s.temp_io_set.clear();

    // Objects that want nothing this cycle, or none at all: the wait is on
    // the wake descriptor alone.
    PollWaitEntry wake;
    wake.fd = s.wakeFd;
    wake.wantRead = true;
    // The wake entry goes in last; the code after the wait relies on back() being it and pops it
    // before the sockets are served.
    s.waitlist.push_back(wake);
    PollWaitFor(s.waitlist, timeout);
    if (s.waitlist.back().readable)
    {
        // One read resets the counter whatever its value, so three wakes cost a single extra
        // cycle.
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = ::read(s.wakeFd, &count, sizeof count);
    }
    s.waitlist.pop_back();
    for (const PollWaitEntry& wait : s.waitlist)
    {
        const auto found = s.iomap.find(wait.fd);
        if (found == s.iomap.end())
        {
            continue;
        }
        const std::shared_ptr<PollIO> io = found->second;
        // One entry can get all three calls in this order: a socket error marks it readable,
        // writable and failed if it wanted all three.
        if (wait.readable)
        {
            io->PollIn();
        }
        if (wait.writable)
        {
            io->PollOut();
        }
        if (wait.failed)
        {
            io->PollErr();
        }
    }
    s.waitlist.clear();
}

} // namespace VEXO::IO
