// GameClient: the connection to a game server. It keeps the keep-alive
// ticks itself, unwraps nested frames, hands every other protocol to its
// callback and sends protocols and game commands. Its callbacks run under
// its lock, after the session lock and before the game session's queue lock.
#pragma once

#include "net/vexo/Command.h"
#include "net/vexo/NetClient.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace VEXO
{

class GameClient final : public NetClient
{
public:
    enum STATE : std::int32_t
    {
        STATE_CLOSED = 0,
        STATE_CONNECTING = 1,
        STATE_KEEPING = 2,
    };

    std::shared_ptr<IO::Session> Connect(const std::string& host, std::int32_t port, std::int32_t ibufsize,
                                         std::int32_t obufsize);
    std::shared_ptr<IO::Session> ConnectTo(const std::string& host, std::int32_t port, std::int32_t ibufsize,
                                           std::int32_t obufsize);
    void Disconnect(bool bShowErr);
    bool SendProtocol(const IO::Protocol& p);
    bool SendCommand(const Command& cmd);
    // The command type (uint16 little-endian), then its fields.
    static void EncodeCommand(const Command& cmd, Common::Octets& out);

    void OnAddSession(const std::shared_ptr<IO::Session>& s) override;
    void OnDelSession(const std::shared_ptr<IO::Session>& s) override;
    void OnAbortSession(const std::shared_ptr<IO::Session>& s) override;
    void OnRecvProtocol(const std::shared_ptr<IO::Session>& s,
                        const std::shared_ptr<IO::Protocol>& p) override;
    std::string Identification() const override { return "GameClient"; }

    // The platform's milliseconds since start, as 32 bits.
    static std::uint32_t TickCount();

    std::atomic<std::int32_t> m_state{STATE_CLOSED};
    std::atomic<std::uint32_t> m_lastsend{0};
    std::atomic<std::uint32_t> m_lastrecv{0};
    std::atomic<std::uint32_t> m_ping{0};

private:
    std::recursive_mutex locker;
    // The session of the last ConnectTo until it opens or aborts; closed by
    // Disconnect so that a pending connect cannot outlive it.
    std::mutex m_pendingLock;
    std::shared_ptr<IO::Session> m_pending;
};

} // namespace VEXO
