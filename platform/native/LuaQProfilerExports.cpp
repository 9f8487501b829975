// The loopback stand-in of the native Lua profiler.
#include "platform/native/LuaQProfilerExports.h"

#include "platform/native/NativeLog.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace
{

// Runs one process-wide TCP server that streams a text line per frame to its clients. Listen opens
// the socket, each qprofiler update accepts waiting connections and then sends, and shutdown
// closes everything. There is no thread behind it, so clients connect and are dropped only as
// updates come in. One mutex guards the shared state, and the sockets are non-blocking so that a
// frame does not wait for the network.
constexpr std::size_t kMaxClients = 8;

struct Profiler
{
    // Taken by the exported functions; CloseAll, AcceptWaiting and SendToClients expect it to be
    // held already.
    std::mutex lock;
    int listener = -1;
    // The port asked for, not the bound one: with 0 the system picks a port, so status.port
    // differs from it.
    int requestedPort = -1;
    std::vector<int> clients;
    NativeProfilerStatus status;
};

Profiler& State()
{
    // Never deleted, so calls made during static destruction at exit still find it.
    static Profiler* s_profiler = new Profiler();
    return *s_profiler;
}

// Also works with nothing open. The update counters and last frame values in status stay.
void CloseAll(Profiler& p)
{
    for (int client : p.clients)
        ::close(client);
    p.clients.clear();
    if (p.listener >= 0)
        ::close(p.listener);
    p.listener = -1;
    p.requestedPort = -1;
    p.status.listening = false;
    p.status.port = 0;
    p.status.clients = 0;
}

// A non-blocking listener on 127.0.0.1:port; -1 (and the bound port 0) when
// it cannot be made.
int OpenListener(int port, int& boundPort)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Lets the port be bound again while connections of an earlier listener are still winding
    // down.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The getsockname call reads back the real port, which matters when port is 0.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, static_cast<int>(kMaxClients)) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        ::close(fd);
        return -1;
    }
    boundPort = ntohs(address.sin_port);
    return fd;
}

void AcceptWaiting(Profiler& p)
{
    while (p.clients.size() < kMaxClients)
    {
        // Fails at once when no connection is waiting, which ends the loop. With eight clients
        // held, further ones wait in the listen queue.
        const int client = ::accept4(p.listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0)
            return;
        p.clients.push_back(client);
    }
}

void SendToClients(Profiler& p, const std::string& line)
{
    std::vector<int> kept;
    for (int client : p.clients)
    {
        // A partial send would leave a cut line in the stream, so a client whose buffer cannot
        // take the whole line is closed. MSG_NOSIGNAL keeps a vanished peer from raising SIGPIPE.
        const ssize_t sent = ::send(client, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent == static_cast<ssize_t>(line.size()))
            kept.push_back(client);
        else
            ::close(client);
    }
    p.clients.swap(kept);
}

} // namespace

extern "C" bool exp_lua_qprofiler_listen(std::int32_t port)
{
    if (port < 0 || port > 65535)
    {
        NativeLogWarning("exp_lua_qprofiler_listen: port " + std::to_string(port) + " is out of range");
        return false;
    }
    Profiler& p = State();
    std::lock_guard<std::mutex> guard(p.lock);
    // Repeating the same request, 0 included, keeps the listener and its clients.
    if (p.listener >= 0 && p.requestedPort == port)
        return true;
    // The old listener goes first, so a failed open leaves none at all.
    CloseAll(p);
    int boundPort = 0;
    p.listener = OpenListener(port, boundPort);
    if (p.listener < 0)
        return false;
    p.requestedPort = port;
    p.status.listening = true;
    p.status.port = boundPort;
    return true;
}

extern "C" void exp_lua_qprofiler_update(std::int32_t frameCount, float frameTime)
{
    Profiler& p = State();
    std::lock_guard<std::mutex> guard(p.lock);
    // Counted before the listener check, so status advances even when nothing listens.
    ++p.status.updates;
    p.status.lastFrame = frameCount;
    p.status.lastFrameTime = frameTime;
    if (p.listener < 0)
        return;
    AcceptWaiting(p);
    char line[64];
    const int n = std::snprintf(line, sizeof line, "frame %d %.6f\n", static_cast<int>(frameCount),
                                static_cast<double>(frameTime));
    SendToClients(p, std::string(line, static_cast<std::size_t>(n)));
    // Taken after sending, so clients just dropped are not counted.
    p.status.clients = static_cast<int>(p.clients.size());
}

// Sends nothing; it shares lastFrame with the other update but has its own counter.
extern "C" void exp_lua_periodprofiler_update(std::int32_t frameCount)
{
    Profiler& p = State();
    std::lock_guard<std::mutex> guard(p.lock);
    ++p.status.periodUpdates;
    p.status.lastFrame = frameCount;
}

extern "C" void exp_lua_qprofiler_shudown(void)
{
    Profiler& p = State();
    std::lock_guard<std::mutex> guard(p.lock);
    CloseAll(p);
}

// Returns a copy made under the lock, so its fields belong together.
NativeProfilerStatus NativeProfilerGetStatus()
{
    Profiler& p = State();
    std::lock_guard<std::mutex> guard(p.lock);
    return p.status;
}

void NativeProfilerReset()
{
    Profiler& p = State();
    std::lock_guard<std::mutex> guard(p.lock);
    CloseAll(p);
    p.status = NativeProfilerStatus{};
}
