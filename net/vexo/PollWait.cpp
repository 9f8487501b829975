// poll(2) behind the reactor's wait.
#include "net/vexo/PollWait.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <string>

namespace VEXO::IO
{

// Translates the reactor's entries into pollfd records, waits with ppoll and writes the results
// back by index, so both arrays keep the same order. An interrupted wait returns with the flags as
// they came in; other failures throw.
void PollWaitFor(std::vector<PollWaitEntry>& entries, int timeoutMicros)
{
    // Kept between waits: the reactor's one thread waits here every cycle.
    thread_local std::vector<pollfd> fds;
    fds.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const PollWaitEntry& e = entries[i];
        fds[i].fd = e.fd;
        fds[i].revents = 0;
        fds[i].events = static_cast<short>((e.wantRead ? POLLIN : 0) | (e.wantWrite ? POLLOUT : 0) |
                                           (e.wantError ? POLLPRI : 0));
    }
    // Splits microseconds into seconds and nanoseconds: 1500000 gives 1 s and 500000000 ns.
    const timespec timeout{timeoutMicros / 1000000, static_cast<long>(timeoutMicros % 1000000) * 1000};
    const int ready = ppoll(fds.data(), fds.size(), timeoutMicros < 0 ? nullptr : &timeout, nullptr);
    if (ready < 0)
    {
        if (errno == EINTR)
        {
            return;
        }
        throw std::runtime_error(std::string("poll failed: ") + std::strerror(errno));
    }
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        PollWaitEntry& e = entries[i];
        const short got = fds[i].revents;
        // poll reports errors and hang-ups even when not asked for, so each result is masked with
        // what the entry wanted.
        e.readable = e.wantRead && (got & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
        e.writable = e.wantWrite && (got & (POLLOUT | POLLERR | POLLNVAL)) != 0;
        e.failed = e.wantError && (got & (POLLPRI | POLLERR | POLLNVAL)) != 0;
    }
}

} // namespace VEXO::IO
