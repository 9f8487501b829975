// Connecting, the keep-alive bookkeeping and the delivery of protocols.
#include "net/vexo/GameClient.h"

#include "net/vexo/PollIO.h"

#include "net/vexo/CommonData.h"
#include "net/vexo/GameProtocols.h"
#include "net/vexo/io/Session.h"
#include "platform/engine/EngineLog.h"
#include "util/KTUtility.h"

#include <cmath>
#include <exception>

namespace VEXO
{

// Runs one game connection. Connect enters the connecting state and starts a session, which waits
// in m_pending until OnAddSession or OnAbortSession takes it out; Disconnect closes the pending
// session as well as the current one. Removal, abort and received protocols count only for the
// current session, so late events of a replaced one are ignored. m_pendingLock is released before
// locker is taken, and that order must stay. TickCount narrows through 64 bits so that the count
// wraps at 2^32 milliseconds, about 49.7 days.
std::uint32_t GameClient::TickCount()
{
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::floor(KTUtility::GetTime() * 1000.0)));
}

std::shared_ptr<IO::Session> GameClient::Connect(const std::string& host, std::int32_t port,
                                                 std::int32_t ibufsize, std::int32_t obufsize)
{
    if (m_state != STATE_CLOSED)
        Disconnect(true);
    // The state is set before the connection starts because OnAddSession closes a new session
    // unless it finds this state.
    m_state = STATE_CONNECTING;
    return ConnectTo(host, port, ibufsize, obufsize);
}

std::shared_ptr<IO::Session> GameClient::ConnectTo(const std::string& host, std::int32_t port,
                                                   std::int32_t ibufsize, std::int32_t obufsize)
{
    HostName(host);
    Port(port);
    // The lock is held until m_pending is assigned, so a session that opens or aborts on another
    // thread at once still finds itself there to be removed.
    std::lock_guard guard(m_pendingLock);
    m_pending =
        IO::Protocol::Client(std::static_pointer_cast<Manager>(shared_from_this()), ibufsize, obufsize);
    return m_pending;
}

void GameClient::Disconnect(bool bShowErr)
{
    {
        std::lock_guard guard(m_pendingLock);
        if (m_pending != nullptr)
        {
            m_pending->closing = true;
            IO::PollIO::WakeUp();
        }
        m_pending.reset();
    }
    std::lock_guard guard(locker);
    const std::shared_ptr<IO::Session> current = GetSession();
    Close(current);
    // The callback runs while the session is still current, and it may call back into this client
    // on the same thread because locker is recursive.
    if (current != nullptr)
        Notify({}, current, bShowErr ? EVENT_DISCONNECT : EVENT_DISCONNECT_ACTIVE);
    // With the session cleared, a later OnDelSession for it fails the comparison and sends no
    // second disconnect event.
    SetSession(nullptr);
    m_lastrecv = 0;
    m_lastsend = 0;
    m_state = STATE_CLOSED;
}

bool GameClient::SendProtocol(const IO::Protocol& p)
{
    const std::shared_ptr<IO::Session> current = GetSession();
    return current != nullptr && Send(current, p);
}

void GameClient::EncodeCommand(const Command& cmd, Common::Octets& out)
{
    thread_local LittleEndianWriter s_br_cache;
    // The writer is reused by its thread, so without the rewind the bytes of the previous command
    // would come before this one.
    s_br_cache.Rewind();
    s_br_cache.Write(cmd.m_type);
    cmd.marshal(s_br_cache);
    out.replace(s_br_cache.Bytes());
}

bool GameClient::SendCommand(const Command& cmd)
{
    thread_local GameDataSend s_gamedatasend;
    EncodeCommand(cmd, s_gamedatasend.data);
    return SendProtocol(s_gamedatasend);
}

void GameClient::OnAddSession(const std::shared_ptr<IO::Session>& s)
{
    {
        std::lock_guard guard(m_pendingLock);
        if (m_pending == s)
            m_pending.reset();
    }
    std::lock_guard guard(locker);
    if (HasCallback() && m_state == STATE_CONNECTING)
    {
        SetSession(s);
        Notify({}, s, EVENT_ADDSESSION);
        Ostrel::EngineLog::Log("GameClient::OnAddSession");
        return;
    }
    // A connection that completes after Disconnect is not adopted: it closes.
    Close(s);
}

void GameClient::OnDelSession(const std::shared_ptr<IO::Session>& s)
{
    std::lock_guard guard(locker);
    if (s != GetSession())
        return;
    Notify({}, s, EVENT_DISCONNECT);
    SetSession(nullptr);
}

void GameClient::OnAbortSession(const std::shared_ptr<IO::Session>& s)
{
    {
        std::lock_guard guard(m_pendingLock);
        if (m_pending == s)
            m_pending.reset();
    }
    std::lock_guard guard(locker);
    if (s != GetSession())
        return;
    if (m_state == STATE_CONNECTING)
        Notify({}, s, EVENT_ABORTSESSION);
    SetSession(nullptr);
}

void GameClient::OnRecvProtocol(const std::shared_ptr<IO::Session>& s, const std::shared_ptr<IO::Protocol>& p)
{
    std::lock_guard guard(locker);
    if (s != GetSession())
        return;
    try
    {
        if (p->type == KeepAlive::PROTOCOL_TYPE)
        {
            m_lastrecv = TickCount();
            // Unsigned subtraction stays right across a wrap of the tick count: sent at 4294967290
            // and received at 10 gives 16.
            m_ping = m_lastrecv - m_lastsend;
            return;
        }
        if (p->type == MarshalData::PROTOCOL_TYPE)
        {
            auto outer = std::dynamic_pointer_cast<CommonData>(p);
            MarshalData wrapped;
            // The nested bytes must be read into wrapped before ClearData below empties the outer
            // frame for the cache.
            if (outer != nullptr && outer->GetData() != nullptr)
                wrapped.unmarshal(*outer->GetData());
            if (outer != nullptr)
            {
                outer->ClearData();
                IO::Protocol::AddCommonDataToCache(outer);
            }
            // The inner protocol goes straight to the callback, so a keep-alive inside a nested
            // frame does not update the ticks.
            if (auto inner = IO::Protocol::DecodeMarshal(wrapped.data))
                Notify({inner, nullptr}, s, WM_IOPROTOCOL);
            return;
        }
        Notify({p, nullptr}, s, WM_IOPROTOCOL);
    }
    catch (const std::exception& e)
    {
        // A standard exception from decoding or from the callback ends here: the protocol is
        // dropped and this handler leaves the session open.
        Ostrel::EngineLog::LogWarning(std::string("GameClient.OnRecvProtocol: ") + e.what());
    }
}

} // namespace VEXO
