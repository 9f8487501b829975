// NetIO and StreamIO: the reactor objects of a connected TCP socket. The
// worker asks StreamIO each cycle what the session wants, reads into the
// session's receive buffer and writes its send buffer, always under the
// session lock.
#pragma once

#include "net/vexo/PollIO.h"

#include <memory>

namespace VEXO::IO
{

class NetSession;

class NetIO : public PollIO
{
public:
    NetIO(int sc, std::shared_ptr<NetSession> s) : PollIO(sc), session(std::move(s)) {}
    // Runs the session's close; the reactor then closes the socket.
    bool Close() override;

protected:
    const std::shared_ptr<NetSession> session;
};

class StreamIO final : public NetIO
{
public:
    // The socket becomes non-blocking and the session opens.
    StreamIO(int sc, std::shared_ptr<NetSession> s);

    EventType UpdateEvent() override;
    void PollIn() override;
    void PollOut() override;
};

} // namespace VEXO::IO
