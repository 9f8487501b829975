// PollIO: the reactor that serves every socket of the library on one worker
// thread of the pool, and the base class of the objects it serves. Each
// cycle takes in the registrations made since the last one, asks every
// object what it wants, waits for the sockets to be ready and calls the
// objects back. The worker's wait has no bound: besides its sockets it
// waits on a wake descriptor, which WakeUp signals whenever another thread
// changes what an object wants (a queued send, a close, a new socket), so
// an idle reactor sleeps until a socket or such a change needs it. The
// worker and its task, started by the first Init, run for the life of the
// process; what a cycle throws is logged and the next cycle runs.
//
// EventType's flags carry the names of <poll.h>'s macros: this header and
// <poll.h> cannot be used in one file.
#pragma once

#include "net/vexo/Runnable.h"

#include <memory>

namespace VEXO::IO
{

// What a reactor object wants this cycle.
struct EventType
{
    bool POLLIN = false;
    bool POLLOUT = false;
    bool POLLCLOSE = false;
    bool POLLERR = false;

    bool EVENT() const { return POLLIN || POLLOUT || POLLCLOSE || POLLERR; }
};

class PollIO
{
public:
    class Task;

    // Stores the socket and switches it to non-blocking mode; throws
    // std::system_error when the socket refuses.
    explicit PollIO(int sc);
    virtual ~PollIO() = default;
    PollIO(const PollIO&) = delete;
    PollIO& operator=(const PollIO&) = delete;

    // Called on the worker thread. The base wants nothing and does nothing;
    // its Close agrees to be closed.
    virtual EventType UpdateEvent();
    virtual void PollIn();
    virtual void PollOut();
    virtual void PollErr();
    // Asked when the object wants to be closed: true lets the reactor close
    // the socket and forget the object.
    virtual bool Close();

    int Channel() const { return m_channel; }

    // The first call starts the pool's one worker thread and queues the
    // reactor task; later calls do nothing.
    static void Init();
    // Files io under its socket (replacing an earlier object of that
    // socket); it takes part from the next cycle on. Any thread.
    static std::shared_ptr<PollIO> Register(std::shared_ptr<PollIO> io);
    // Forgets every registered object; those already taking part are let go
    // at the start of the next cycle.
    static void ShutDown();
    // Asks the pool's threads to end, if the worker was started.
    static void CloseIO();
    static std::shared_ptr<VEXO::Common::Runnable> GetTask();
    // One cycle; timeout in microseconds, a negative one meaning 1000. A
    // wake ends its wait early.
    static void Poll(int timeout);
    // Ends the worker's current or next wait, so that its next cycle asks
    // every object again. Any thread; cheap enough for every queued send.
    static void WakeUp();

private:
    // A cycle; timeout < 0 waits without a bound.
    static void Cycle(int timeout);

    int m_channel;
};

} // namespace VEXO::IO
