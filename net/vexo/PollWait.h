// The reactor's wait on its sockets, over poll(2). Kept apart from the
// reactor because <poll.h> defines POLLIN, POLLOUT and POLLERR as macros,
// which are the reactor's event names.
#pragma once

#include <vector>

namespace VEXO::IO
{

struct PollWaitEntry
{
    int fd = -1;
    bool wantRead = false;
    bool wantWrite = false;
    bool wantError = false;
    // Set by PollWaitFor.
    bool readable = false;
    bool writable = false;
    bool failed = false;
};

// Waits up to timeoutMicros (a negative one: without a bound) for any socket of the entries to become ready
// as it wants, then marks each entry's readiness. Readable and writable follow select(2): a socket with an
// error or a hang-up is readable (its read reports it), one with an error writable; failed means an error or
// urgent data. An interrupted wait marks nothing.
void PollWaitFor(std::vector<PollWaitEntry>& entries, int timeoutMicros);

} // namespace VEXO::IO
