// ActiveIO: opens the TCP connection of a session. An IP literal (v4 or v6)
// is connected at once on the caller's thread; a host name is resolved
// first on a thread of its own. The non-blocking connect completes on a
// thread of its own, which registers the connection with the reactor and
// opens the session (OnAddSession), or aborts it (OnAbortSession) when the
// connect fails, the name does not resolve, the port lies outside
// 1..65535, the session is closed while connecting, or the connect outlasts
// ConnectLimit. These threads are joined, never detached: at process exit
// the ones still running are told to stop and joined.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

namespace VEXO::IO
{

class Manager;
class Session;

class ActiveIO
{
public:
    static constexpr int SO_SENDBUF = 65535;
    static constexpr int SO_RECVBUF = 65535;
    static constexpr std::chrono::seconds ConnectLimit{75};

    // Starts connecting the session to the manager's host and port, with
    // the session's buffers sized by ibufsize and obufsize (0: full size).
    // False when there is no session or manager.
    static bool Open(const std::shared_ptr<Session>& session, const std::shared_ptr<Manager>& manager,
                     std::int32_t ibufsize, std::int32_t obufsize);
    // A TCP port: 1 to 65535.
    static bool ValidPort(std::int32_t port);
};

} // namespace VEXO::IO
