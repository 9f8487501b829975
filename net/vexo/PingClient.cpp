// Connecting the probe and measuring the time to the first Challenge.
#include "net/vexo/PingClient.h"

#include "net/vexo/GameClient.h"
#include "net/vexo/LoginProtocols.h"
#include "net/vexo/io/Session.h"
#include "platform/engine/EngineLog.h"

#include <algorithm>
#include <string>

namespace VEXO
{

// Measures how long a server takes to send its first Challenge after the connection is made. The
// add callback files the tick count under the session's ID; the first Challenge takes it out,
// reports the clamped difference and closes the session. The callbacks share that map under
// locker.
const std::shared_ptr<PingClient>& PingClient::GetInstance()
{
    // The pointer is allocated and not deleted, so the client is still usable while other statics
    // are destroyed at exit.
    static const std::shared_ptr<PingClient>& instance = *new std::shared_ptr<PingClient>(new PingClient());
    return instance;
}

std::shared_ptr<IO::Session> PingClient::ConnectTo(const std::string& host, std::int32_t port)
{
    const std::shared_ptr<PingClient>& self = GetInstance();
    self->HostName(host);
    self->Port(port);
    return IO::Protocol::Client(self, 1024, 256);
}

std::uint32_t PingClient::ClampPing(std::uint32_t measured)
{
    return std::clamp(measured, MinPing, MaxPing);
}

void PingClient::OnAddSession(const std::shared_ptr<IO::Session>& s)
{
    Ostrel::EngineLog::Log("PingClient::OnAddSession");
    SetSession(s);
    std::lock_guard guard(locker);
    pingmap[s->ID()] = GameClient::TickCount();
}

void PingClient::OnRecvProtocol(const std::shared_ptr<IO::Session>& s, const std::shared_ptr<IO::Protocol>& p)
{
    Ostrel::EngineLog::Log("PingClient:OnRecvProtocol. procotol type:" + std::to_string(p->type));
    if (p->type != Challenge::PROTOCOL_TYPE)
        return;
    std::uint32_t added;
    {
        // The lock covers the map alone. Notify and Close run after its release, because
        // OnDelSession takes the same non-recursive mutex.
        std::lock_guard guard(locker);
        const auto found = pingmap.find(s->ID());
        if (found == pingmap.end())
            return;
        added = found->second;
        // Taking the entry out makes a second Challenge of this session return above, so a session
        // reports once.
        pingmap.erase(found);
    }
    auto status = std::make_shared<ServerStatus>();
    // Unsigned subtraction survives a wrap of the counter: a start of 4294967290 and an end of 10
    // give 16. A difference of 2 is reported as 5.
    status->ping = ClampPing(GameClient::TickCount() - added);
    Notify({nullptr, status}, s, EVENT_PINGRETURN);
    Close(s);
}

void PingClient::Forget(const char* line)
{
    if (GetSession() == nullptr)
        return;
    Ostrel::EngineLog::Log(line);
    SetSession(nullptr);
}

void PingClient::OnDelSession(const std::shared_ptr<IO::Session>& s)
{
    {
        std::lock_guard guard(locker);
        pingmap.erase(s->ID());
    }
    Forget("PingClient::OnDelSession");
}

void PingClient::OnAbortSession(const std::shared_ptr<IO::Session>& s)
{
    {
        std::lock_guard guard(locker);
        pingmap.erase(s->ID());
    }
    Forget("PingClient::OnAbortSession");
}

} // namespace VEXO
