// The game session over loopback: 10,000 small protocols, each sent and
// echoed back one at a time, through KTGameSession (sent with SendNetData,
// taken by the main thread polling GetProtocolCount and draining
// GetProtocols), against a plain blocking socket doing the same exchange of
// the same frames, in the same run, both with an echo thread of this
// process. The benchmark's time is the session's; the counters give the
// plain socket's time and the ratio. A second benchmark logs in to the
// tests' Python game server and reports the resident memory that the idle
// logged-in session adds, and the wake-ups a second of the process's
// threads while that session idles against those with no session yet.
#include "bench/support/BenchMemory.h"
#include "net/KTGameSession.h"
#include "net/vexo/CommonData.h"
#include "support/GameServer.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int kProtocols = 10000;

// Accepts one connection on 127.0.0.1 and echoes every byte until it ends.
class EchoPeer
{
public:
    EchoPeer()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), length);
        ::listen(m_listen, 1);
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &length);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread(
            [this]
            {
                const int conn = ::accept(m_listen, nullptr, nullptr);
                const int on = 1;
                ::setsockopt(conn, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                char buffer[65536];
                for (ssize_t got; (got = ::recv(conn, buffer, sizeof buffer, 0)) > 0;)
                    if (::send(conn, buffer, static_cast<std::size_t>(got), MSG_NOSIGNAL) != got)
                        break;
                ::close(conn);
            });
    }
    ~EchoPeer()
    {
        ::shutdown(m_listen, SHUT_RDWR);
        m_thread.join();
        ::close(m_listen);
    }
    int Port() const { return m_port; }

private:
    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
};

// The voluntary context switches of every thread of the process so far.
double VoluntarySwitches()
{
    double total = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("voluntary_ctxt_switches:"))
                total += std::stod(line.substr(line.find(':') + 1));
    }
    return total;
}

// The process's wake-ups a second while the main thread sleeps for a second.
double IdleWakeupsPerSecond()
{
    const double before = VoluntarySwitches();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return VoluntarySwitches() - before;
}

std::shared_ptr<VEXO::CommonData> SmallProtocol(int i)
{
    auto body = std::make_shared<VEXO::Common::OctetsStream>();
    body->marshal(static_cast<std::int32_t>(i));
    body->marshal(std::string_view("move"));
    return std::make_shared<VEXO::CommonData>(200, body);
}

double SessionRoundTrips()
{
    EchoPeer peer;
    const std::shared_ptr<KTGameSession> session = KTGameSession::Instance();
    session->ConnectToServer("127.0.0.1", peer.Port(), "bench", "bench-pass");
    while (!session->IsConnected)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kProtocols; ++i)
    {
        session->SendNetData(*SmallProtocol(i));
        while (session->GetProtocolCount() == 0)
        {
        }
        session->GetProtocols().clear();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    KTGameSession::ClearStaticState();
    return seconds;
}

double PlainSocketRoundTrips()
{
    EchoPeer peer;
    const int sc = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(peer.Port()));
    ::connect(sc, reinterpret_cast<sockaddr*>(&a), sizeof a);
    const int on = 1;
    ::setsockopt(sc, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::uint8_t> back;
    for (int i = 0; i < kProtocols; ++i)
    {
        const std::shared_ptr<VEXO::Common::OctetsStream> frame = SmallProtocol(i)->Encode();
        const auto size = static_cast<std::size_t>(frame->size());
        ::send(sc, frame->buffer()->data(), size, MSG_NOSIGNAL);
        back.resize(size);
        for (std::size_t got = 0; got < size;)
        {
            const ssize_t n = ::recv(sc, back.data() + got, size - got, 0);
            if (n <= 0)
                std::abort();
            got += static_cast<std::size_t>(n);
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::close(sc);
    return seconds;
}

void BM_SessionRoundTripsVsPlainSocket(benchmark::State& state)
{
    KTGameSession::SetHostHooks({[] { return std::string("bench"); }, [] { return 0.0f; }});
    double sessionTotal = 0;
    double plainTotal = 0;
    for (auto _ : state)
    {
        const double sessionSeconds = SessionRoundTrips();
        plainTotal += PlainSocketRoundTrips();
        sessionTotal += sessionSeconds;
        state.SetIterationTime(sessionSeconds);
    }
    state.counters["plain_s"] = plainTotal / static_cast<double>(state.iterations());
    state.counters["ratio_vs_plain"] = plainTotal > 0 ? sessionTotal / plainTotal : 0.0;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kProtocols);
}

BENCHMARK(BM_SessionRoundTripsVsPlainSocket)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_IdleLoggedInSessionMemory(benchmark::State& state)
{
    ::setenv("KT_TEST_PASSWORD", "bench-pass", 1);
    KTGameSession::SetHostHooks({[] { return std::string("bench"); }, [] { return 0.0f; }});
    double added = 0;
    double idleWakeups = 0;
    double offlineWakeups = 0;
    for (auto _ : state)
    {
        GameServer server("127.0.0.1");
        offlineWakeups += IdleWakeupsPerSecond();
        const double before = BenchMemory::StatusKiB("VmRSS");
        const std::shared_ptr<KTGameSession> session = KTGameSession::Instance();
        session->ConnectToServer("127.0.0.1", server.Port(), "bench", "bench-pass");
        bool loggedIn = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!loggedIn && std::chrono::steady_clock::now() < end)
        {
            for (const auto& p : session->GetProtocols())
            {
                if (p->type == 1)
                    session->OnPrtc_Challenge(*p->GetData());
                else if (p->type == 2)
                    loggedIn = session->OnPrtc_KeyExchange(*p->GetData());
            }
            session->GetProtocols().clear();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!loggedIn || server.WaitLine("KEYEXCHANGE").empty())
        {
            state.SkipWithError("no login");
            break;
        }
        // Idle for a moment: the reactor's cycles and the parked buffers.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        added += BenchMemory::StatusKiB("VmRSS") - before;
        idleWakeups += IdleWakeupsPerSecond();
        KTGameSession::ClearStaticState();
    }
    state.counters["idle_session_rss_KiB"] = added / static_cast<double>(state.iterations());
    state.counters["rss_KiB"] = BenchMemory::StatusKiB("VmRSS");
    state.counters["idle_wakeups_per_s"] = idleWakeups / static_cast<double>(state.iterations());
    state.counters["offline_wakeups_per_s"] = offlineWakeups / static_cast<double>(state.iterations());
}

BENCHMARK(BM_IdleLoggedInSessionMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
