// Sending, receiving and the life of a session.
#include "net/vexo/io/Session.h"

#include "net/vexo/PollIO.h"

#include "net/vexo/io/Manager.h"
#include "net/vexo/io/Protocol.h"
#include "net/vexo/io/ProtocolException.h"
#include "net/vexo/io/Stream.h"
#include "platform/engine/EngineLog.h"

#include <string>

namespace VEXO::IO
{

namespace
{

std::atomic<std::int32_t> s_sessionCounter{0};

} // namespace

Session::Session(std::shared_ptr<Manager> owner)
    : manager(std::move(owner)), ism(std::make_shared<Stream>(this)), m_sessionID(++s_sessionCounter)
{
}

Session::~Session() = default;

std::string Session::GetHostName() const
{
    return manager->HostName();
}

std::int32_t Session::GetPort() const
{
    return manager->Port();
}

std::string Session::Identification() const
{
    return manager->Identification();
}

bool Session::NoMoreData() const
{
    return obuffer.size() == 0 && os.empty();
}

bool Session::Send(const Protocol& protocol)
{
    auto frame = std::make_shared<Common::OctetsStream>();
    protocol.Encode(*frame);
    std::lock_guard guard(ilock);
    if (IsClosed())
    {
        frame->wipe();
        return false;
    }
    if (frame->size() > obuffer.capacity())
    {
        Ostrel::EngineLog::LogError("Session.Send: a frame of " + std::to_string(frame->size()) +
                                    " bytes cannot fit in the send buffer of " +
                                    std::to_string(obuffer.capacity()) + " bytes; not sent");
        frame->wipe();
        return false;
    }
    if (obuffer.size() != 0 || !os.empty() || !Output(*frame))
    {
        os.push_back(std::move(frame));
        PollIO::WakeUp();
        return true;
    }
    const bool sent = Socket() < 0 || SendOutput(Socket(), "Session.Send");
    // What is left to send, or the close of a failed send, is the reactor's.
    if (obuffer.size() != 0 || closing)
        PollIO::WakeUp();
    return sent;
}

void Session::OnSend()
{
    std::lock_guard guard(ilock);
    const bool hadFrames = !os.empty();
    while (!os.empty() && Output(*os.front()))
        os.pop_front();
    if (hadFrames)
        timer.Reset();
}

void Session::OnRecv()
{
    timestamp = Common::WatchDog::GetTime();
    timer.Reset();
    // One receive may expand, through a decompressing filter, to the
    // largest frame and one receive window at most; a peer that sends more
    // ends the connection (the filter raises, PollIn logs and closes).
    isec->SetOutputLimit(static_cast<std::int64_t>(Protocol::MaxProtocolSize()) + InputWindow());
    Common::Octets& received = Input();
    ism->insert(ism->size(), received);
    received.clear();
    const auto self = std::static_pointer_cast<Session>(shared_from_this());
    try
    {
        while (const std::shared_ptr<Protocol> protocol = Protocol::Decode(*ism))
            manager->OnRecvProtocol(self, protocol);
    }
    catch (const ProtocolException& e)
    {
        Ostrel::EngineLog::LogWarning(std::string("Session closes on a bad frame: ") + e.what());
        closing = true;
    }
}

void Session::OnOpen()
{
    timer.Reset();
    manager->AddSession(std::static_pointer_cast<Session>(shared_from_this()));
}

void Session::Shut()
{
    std::lock_guard guard(ilock);
    MarkClosed();
    for (const auto& frame : os)
        frame->wipe();
    os.clear();
    CacheBuffers();
}

// Both ends close the session and park its buffers before the manager hears
// of it, so that whatever its handlers start finds the session refusing
// sends and the buffers free for the next session.
void Session::OnClose()
{
    Shut();
    manager->DelSession(std::static_pointer_cast<Session>(shared_from_this()));
}

void Session::OnAbort()
{
    Shut();
    manager->AbortSession(std::static_pointer_cast<Session>(shared_from_this()));
}

} // namespace VEXO::IO
