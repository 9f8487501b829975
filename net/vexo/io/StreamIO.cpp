// Moving bytes between a connected socket and its session.
#include "net/vexo/io/StreamIO.h"

#include "net/vexo/io/NetSession.h"
#include "platform/engine/EngineLog.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>
#include <sys/socket.h>

namespace VEXO::IO
{

// Moves bytes between a connected socket and its session, and turns the session's state into the
// events the reactor waits for. UpdateEvent lets the session fill its send buffer and picks the
// events, PollIn receives and passes the bytes on through OnRecv, and PollOut writes. A failed
// receive only sets closing; the next UpdateEvent stops the connection and reports POLLCLOSE, and
// Close then runs the session's own close.
bool NetIO::Close()
{
    session->OnClose();
    return true;
}

StreamIO::StreamIO(int sc, std::shared_ptr<NetSession> s) : NetIO(sc, std::move(s))
{
    {
        std::lock_guard guard(session->ilock);
        session->SetSocket(sc);
    }
    session->OnOpen();
}

EventType StreamIO::UpdateEvent()
{
    // Session::OnSend locks ilock again on this thread, so the lock has to be recursive.
    std::lock_guard guard(session->ilock);
    EventType event;
    if (!session->closing)
        session->OnSend();
    // Read after OnSend, so frames that have just moved from the queue into the buffer count as
    // output.
    event.POLLOUT = session->obuffer.size() > 0;
    if (session->closing)
    {
        // The reactor closes the descriptor once, after the session's close;
        // here the connection only stops, so that no send can reach a
        // descriptor number that a new socket may reuse.
        ::shutdown(Channel(), SHUT_RDWR);
        session->ibuffer.clear();
        session->DropOutput();
        session->MarkClosed();
        event.POLLIN = false;
        event.POLLOUT = false;
        event.POLLCLOSE = true;
        return event;
    }
    // Input is not requested while the buffer is full: recv would be asked for 0 bytes, and its
    // result of 0 would look like a close by the remote host.
    event.POLLIN = session->ibuffer.size() < session->ibuffer.capacity();
    return event;
}

void StreamIO::PollIn()
{
    std::lock_guard guard(session->ilock);
    if (session->IsClosed())
        return;
    Common::Octets& in = session->ibuffer;
    try
    {
        // Appends behind the bytes already held: with 100 of 1000 bytes used, at most 900 are
        // read, starting at offset 100.
        const ssize_t got = ::recv(Channel(), in.buffer()->data() + in.size(),
                                   static_cast<std::size_t>(in.capacity() - in.size()), 0);
        if (got > 0)
        {
            // recv wrote past the current size, so the size has to grow before OnRecv can see the
            // new bytes.
            in.resize(in.size() + static_cast<std::int32_t>(got));
            session->OnRecv();
        }
        else if (got == 0)
        {
            Ostrel::EngineLog::Log("closed by remote host");
            session->closing = true;
        }
        else if (NetSession::WouldBlock(errno))
        {
            Ostrel::EngineLog::LogWarning(std::string("StreamIO.PollIn Receive failed: ") +
                                          std::strerror(errno));
        }
        else
        {
            Ostrel::EngineLog::LogWarning(std::string("StreamIO.PollIn: ") + std::strerror(errno) +
                                          "; the connection closes");
            session->closing = true;
        }
    }
    catch (const std::exception& e)
    {
        Ostrel::EngineLog::LogWarning(std::string("StreamIO.PollIn: ") + e.what() +
                                      "; the connection closes");
        session->closing = true;
    }
}

void StreamIO::PollOut()
{
    std::lock_guard guard(session->ilock);
    if (session->IsClosed())
        return;
    // Tops up the send buffer again, since more frames may have been queued after UpdateEvent.
    session->OnSend();
    session->SendOutput(Channel(), "StreamIO.PollOut");
}

} // namespace VEXO::IO
