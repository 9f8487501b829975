// Resolving, connecting and completing the connect of a session.
#include "net/vexo/io/ActiveIO.h"

#include "net/vexo/PollIO.h"
#include "net/vexo/io/Manager.h"
#include "net/vexo/io/Protocol.h"
#include "net/vexo/io/Session.h"
#include "net/vexo/io/StreamIO.h"
#include "platform/engine/EngineLog.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <list>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace VEXO::IO
{

namespace
{

// The threads that resolve names and complete connects. They stay
// joinable: finished ones are joined when the next one starts, and at exit
// the rest are asked to stop and joined, so none outlives the state it
// uses.
class ConnectThreads
{
public:
    ConnectThreads()
    {
        // The reactor's state is made first so that it outlives this list.
        PollIO::GetTask();
    }
    // Shutdown runs in a fixed order: raise the flag, take the list, then join. A Start that
    // already holds the lock gets its thread into the list before the swap, and a later one sees
    // the flag and adds nothing.
    ~ConnectThreads()
    {
        m_stopping = true;
        std::list<Entry> running;
        {
            // The list is swapped out so that the joins happen without m_lock. A worker that calls
            // Start while it winds down needs that lock, and joining under it would deadlock.
            std::lock_guard guard(m_lock);
            running.swap(m_running);
        }
        for (Entry& entry : running)
            entry.thread.join();
    }

    // Runs work on a new thread, or drops it unrun once the destructor has begun.
    void Start(std::function<void()> work)
    {
        std::lock_guard guard(m_lock);
        if (m_stopping)
            return;
        for (auto it = m_running.begin(); it != m_running.end();)
        {
            // The flag is the last thing a thread sets, so this join waits only for the thread's
            // exit. A thread that calls Start from inside its own work finds its own entry
            // unfinished and therefore never joins itself.
            if (*it->done)
            {
                it->thread.join();
                it = m_running.erase(it);
            }
            else
            {
                ++it;
            }
        }
        // Shared by the entry and the thread, so the flag stays valid whichever of them goes
        // first.
        auto done = std::make_shared<std::atomic<bool>>(false);
        m_running.push_back({std::thread(
                                 [work = std::move(work), done]
                                 {
                                     work();
                                     *done = true;
                                 }),
                             done});
    }

    bool Stopping() const { return m_stopping; }

private:
    struct Entry
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    std::mutex m_lock;
    std::list<Entry> m_running;
    std::atomic<bool> m_stopping{false};
};

ConnectThreads& Threads()
{
    // Built on first use; its destructor at process exit blocks until the threads still running
    // have returned.
    static ConnectThreads threads;
    return threads;
}

// A socket address of either family; length tells the socket calls how much of the storage is in
// use.
struct Endpoint
{
    sockaddr_storage address{};
    socklen_t length = 0;
};

// "address:port" of an endpoint, for the log.
std::string EndpointText(const Endpoint& to)
{
    char host[NI_MAXHOST];
    char port[NI_MAXSERV];
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&to.address), to.length, host, sizeof host, port,
                      sizeof port, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return "an unprintable address";
    return std::string(host) + ":" + port;
}

// The address of an IP literal ("[::1]" as well as "::1"), or false.
bool ParseLiteral(std::string host, std::int32_t port, Endpoint& out)
{
    // "[::1]" has five characters, of which the middle three are kept. The size test leaves a bare
    // "[]" alone, so it fails to parse below.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    auto* v4 = reinterpret_cast<sockaddr_in*>(&out.address);
    if (::inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1)
    {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<std::uint16_t>(port));
        out.length = sizeof(sockaddr_in);
        return true;
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&out.address);
    if (::inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1)
    {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<std::uint16_t>(port));
        out.length = sizeof(sockaddr_in6);
        return true;
    }
    return false;
}

// Blocks for as long as the lookup takes, so Open runs it on a connect thread. The first address
// found is the one used, whether v4 or v6.
bool Resolve(const std::string& host, std::int32_t port, Endpoint& out)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int result = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (result != 0 || found == nullptr)
    {
        Ostrel::EngineLog::LogWarning("ActiveIO: cannot resolve " + host + ": " + ::gai_strerror(result));
        return false;
    }
    // Copied out because the result list is freed before returning.
    std::memcpy(&out.address, found->ai_addr, found->ai_addrlen);
    out.length = found->ai_addrlen;
    ::freeaddrinfo(found);
    return true;
}

// Creates the socket and begins the non-blocking connect; -1 (logged) on
// a failure.
int StartConnect(const Endpoint& to, Session& session, std::int32_t ibufsize, std::int32_t obufsize)
{
    // Non-blocking from creation, so the connect below returns at once and Open can call this on
    // its caller's thread.
    const int sc = ::socket(to.address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (sc < 0)
    {
        Ostrel::EngineLog::LogWarning(std::string("ActiveIO: socket failed: ") + std::strerror(errno));
        return -1;
    }
    const int on = 1;
    // The buffer sizes are set before the connect because TCP settles its window scale during the
    // handshake.
    const int sendSize = ActiveIO::SO_SENDBUF;
    const int recvSize = ActiveIO::SO_RECVBUF;
    ::setsockopt(sc, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(sc, SOL_SOCKET, SO_SNDBUF, &sendSize, sizeof sendSize);
    ::setsockopt(sc, SOL_SOCKET, SO_RCVBUF, &recvSize, sizeof recvSize);
    {
        // The buffers and filters are made ready before the connect starts, so they are in place
        // by the time the reactor gets the connection.
        std::lock_guard guard(session.ilock);
        session.InitSession(ibufsize, obufsize);
    }
    // EINPROGRESS is the normal answer here. A connect that succeeds at once takes the same path,
    // and the later poll finds it writable immediately.
    if (::connect(sc, reinterpret_cast<const sockaddr*>(&to.address), to.length) != 0 && errno != EINPROGRESS)
    {
        Ostrel::EngineLog::LogWarning("ActiveIO: connect to " + EndpointText(to) +
                                      " failed: " + std::strerror(errno));
        ::close(sc);
        return -1;
    }
    return sc;
}

// Waits for the connect to complete, then opens or aborts the session.
void CompleteConnect(int sc, const Endpoint& to, const std::shared_ptr<Session>& session)
{
    // A steady clock, so a change of the wall clock neither shortens nor stretches the limit.
    const auto deadline = std::chrono::steady_clock::now() + ActiveIO::ConnectLimit;
    // Stays at this value when the loop runs out of time, so an expired wait is reported as a
    // timeout.
    int error = ETIMEDOUT;
    while (!session->closing && !Threads().Stopping() && std::chrono::steady_clock::now() < deadline)
    {
        pollfd wait{sc, POLLOUT, 0};
        // Waits in slices of 50 ms, so a close request or the process exit is noticed within about
        // that time and not after the full ConnectLimit.
        const int ready = ::poll(&wait, 1, 50);
        if (ready > 0)
        {
            // Writable only means that the attempt has ended. SO_ERROR tells how: 0 for a
            // connection, otherwise the error of the failed connect.
            socklen_t length = sizeof error;
            if (::getsockopt(sc, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                error = errno;
            break;
        }
        // An interrupted poll is no failure; the loop checks its conditions again and waits on.
        if (ready < 0 && errno != EINTR)
        {
            error = errno;
            break;
        }
    }
    if (Threads().Stopping())
    {
        // The process is ending: nobody is left to hear of the connect.
        ::close(sc);
        return;
    }
    // The close request is read again because it may have come in after the poll succeeded; such a
    // session is aborted without a log line.
    if (error == 0 && !session->closing)
    {
        try
        {
            // Once registered, the connection must stay open, so this path returns before the
            // close and the abort below.
            PollIO::Register(std::make_shared<StreamIO>(sc, session));
            return;
        }
        catch (const std::exception& e)
        {
            Ostrel::EngineLog::LogError(std::string("ActiveIO: ") + e.what());
        }
    }
    else if (!session->closing)
    {
        Ostrel::EngineLog::LogWarning("Connect failed, error code " + std::to_string(error) + " (" +
                                      std::strerror(error) + ") to " + EndpointText(to));
    }
    ::close(sc);
    // Reached by a failed, expired or cancelled connect and by a failed registration, so the
    // client hears of each of them.
    session->OnAbort();
}

} // namespace

// True means only that the attempt was started. Later failures, even those found before this
// returns, are reported through OnAbort on a connect thread, so the caller is not called back from
// inside Open.
bool ActiveIO::Open(const std::shared_ptr<Session>& session, const std::shared_ptr<Manager>& manager,
                    std::int32_t ibufsize, std::int32_t obufsize)
{
    if (session == nullptr || manager == nullptr)
        return false;
    // Host and port are copied here, so changing them on the manager later does not affect this
    // attempt.
    const std::string host = manager->HostName();
    const std::int32_t port = manager->Port();
    if (!ValidPort(port))
    {
        // Cut to 16 bits the number would name some other port.
        Ostrel::EngineLog::LogError("ActiveIO: port " + std::to_string(port) + " of " + host +
                                    " lies outside 1..65535; the connect is refused");
        Threads().Start([session] { session->OnAbort(); });
        return true;
    }
    Endpoint to;
    if (ParseLiteral(host, port, to))
    {
        const int sc = StartConnect(to, *session, ibufsize, obufsize);
        // The lambda holds copies: the endpoint would otherwise die with this frame, and the
        // shared pointer keeps the session alive until the attempt ends.
        Threads().Start(
            [sc, to, session]
            {
                if (sc < 0)
                    session->OnAbort();
                else
                    CompleteConnect(sc, to, session);
            });
        return true;
    }
    Threads().Start(
        [host, port, session, ibufsize, obufsize]
        {
            Endpoint resolved;
            const int sc =
                Resolve(host, port, resolved) ? StartConnect(resolved, *session, ibufsize, obufsize) : -1;
            if (sc < 0)
                session->OnAbort();
            else
                CompleteConnect(sc, resolved, session);
        });
    return true;
}

// Keeps the 16-bit casts in ParseLiteral exact: 65537, for example, would become port 1.
bool ActiveIO::ValidPort(std::int32_t port)
{
    return port >= 1 && port <= 65535;
}

// Returns the session while its connect is still under way; the manager's events tell how it
// ended.
std::shared_ptr<Session> Protocol::Client(const std::shared_ptr<Manager>& manager, std::int32_t ibufsize,
                                          std::int32_t obufsize)
{
    auto session = std::make_shared<Session>(manager);
    ActiveIO::Open(session, manager, ibufsize, obufsize);
    return session;
}

} // namespace VEXO::IO
