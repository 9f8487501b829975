// PingClient: the one latency probe. It connects to a server, measures the
// time from the connection to the server's first Challenge and reports it,
// limited to 5..9999 ms, as a ServerStatus through its callback
// (EVENT_PINGRETURN); then it closes the connection.
#pragma once

#include "net/vexo/NetClient.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace VEXO
{

class PingClient final : public NetClient
{
public:
    static constexpr std::uint32_t MinPing = 5;
    static constexpr std::uint32_t MaxPing = 9999;

    static const std::shared_ptr<PingClient>& GetInstance();
    // Connects to the server with 1024-byte input and 256-byte output
    // buffers; the session is returned at once.
    static std::shared_ptr<IO::Session> ConnectTo(const std::string& host, std::int32_t port);
    static std::shared_ptr<IO::Session> Ping(const std::string& host, std::int32_t port)
    {
        return ConnectTo(host, port);
    }
    // The measured milliseconds, limited to MinPing..MaxPing.
    static std::uint32_t ClampPing(std::uint32_t measured);

    void OnAddSession(const std::shared_ptr<IO::Session>& s) override;
    void OnDelSession(const std::shared_ptr<IO::Session>& s) override;
    void OnAbortSession(const std::shared_ptr<IO::Session>& s) override;
    void OnRecvProtocol(const std::shared_ptr<IO::Session>& s,
                        const std::shared_ptr<IO::Protocol>& p) override;
    std::string Identification() const override { return "GameClient"; }

private:
    // Forgets the session when it is the current one, writing line.
    void Forget(const char* line);

    std::mutex locker;
    std::map<std::int32_t, std::uint32_t> pingmap;
};

} // namespace VEXO
