// Sessions over loopback against a raw peer socket of the test, whose frames
// are written out byte by byte: connect over v4 and v6 literals and a host
// name, protocols both ways and in order, refused and unresolvable peers,
// an oversized frame, a bad frame, remote and local closes, sends after a
// close, the parked buffers, the bound on what one compressed receive may
// expand to, ports outside the TCP range and the wiping of sent bytes.
#include "net/vexo/CommonData.h"
#include "net/vexo/CompressARCFourSecurity.h"
#include "net/vexo/PollIO.h"
#include "net/vexo/io/ActiveIO.h"
#include "net/vexo/io/Manager.h"
#include "net/vexo/io/Protocol.h"
#include "net/vexo/io/Session.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "support/LastReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using VEXO::CommonData;
using VEXO::Common::Octets;
using VEXO::Common::OctetsStream;
using VEXO::Common::Security::CompressARCFourSecurity;
using VEXO::IO::ActiveIO;
using VEXO::IO::Manager;
using VEXO::IO::NetSession;
using VEXO::IO::PollIO;
using VEXO::IO::Protocol;
using VEXO::IO::Session;
using Bytes = std::vector<std::uint8_t>;

// Records every event; the test waits on them.
class RecordingManager final : public Manager
{
public:
    void OnAddSession(const std::shared_ptr<Session>& s) override { Note(adds, s); }
    void OnDelSession(const std::shared_ptr<Session>& s) override { Note(dels, s); }
    void OnAbortSession(const std::shared_ptr<Session>& s) override { Note(aborts, s); }
    std::string Identification() const override { return "RecordingManager"; }
    // Runs on the network side while the test thread waits, so the record is made under the lock.
    // A protocol without data, or of another class, is recorded with an empty body.
    void OnRecvProtocol(const std::shared_ptr<Session>&, const std::shared_ptr<Protocol>& p) override
    {
        auto data = std::dynamic_pointer_cast<CommonData>(p);
        std::lock_guard guard(lock);
        received.emplace_back(
            p->type, data != nullptr && data->GetData() != nullptr ? data->GetData()->getBytes() : Bytes{});
        changed.notify_all();
    }

    // The predicate runs with the lock held, so it may read the fields directly but must not take
    // the lock itself: calling Received() inside it would deadlock. On a timeout the result is the
    // predicate's last value.
    bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s)
    {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, limit, done);
    }

    // Guards the counters and the received list, which the callbacks change while a test waits.
    std::mutex lock;
    std::condition_variable changed;
    int adds = 0;
    int dels = 0;
    int aborts = 0;
    std::vector<std::pair<int, Bytes>> received;

private:
    // The counter is passed by reference and raised under the lock; the notification then wakes
    // WaitFor to test its predicate again.
    void Note(int& counter, const std::shared_ptr<Session>&)
    {
        std::lock_guard guard(lock);
        ++counter;
        changed.notify_all();
    }
};

// A listening socket on a loopback address and the one connection it takes.
class Peer
{
public:
    // A peer that does not listen refuses every connect.
    explicit Peer(const std::string& address, bool listening = true)
    {
        // Only IPv6 literals contain a colon, so this is enough to choose the address family.
        const bool v6 = address.find(':') != std::string::npos;
        m_listen = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zeroed storage leaves the port at 0, which lets the system pick a free one; the tests
        // need no fixed port.
        sockaddr_storage store{};
        socklen_t length = 0;
        if (v6)
        {
            auto* a = reinterpret_cast<sockaddr_in6*>(&store);
            a->sin6_family = AF_INET6;
            ::inet_pton(AF_INET6, address.c_str(), &a->sin6_addr);
            length = sizeof *a;
        }
        else
        {
            auto* a = reinterpret_cast<sockaddr_in*>(&store);
            a->sin_family = AF_INET;
            ::inet_pton(AF_INET, address.c_str(), &a->sin_addr);
            length = sizeof *a;
        }
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&store), length);
        // Without listen the port is still bound to this socket, so no other program can take it,
        // and a connect to it is refused at once.
        if (listening)
            ::listen(m_listen, 4);
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&store), &length);
        // getsockname has filled in the port the system chose, in network byte order.
        m_port = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&store)->sin6_port
                          : reinterpret_cast<sockaddr_in*>(&store)->sin_port);
    }
    ~Peer()
    {
        CloseConnection();
        ::close(m_listen);
    }

    int Port() const { return m_port; }
    bool Accept()
    {
        // Waits at most 5 seconds, so a client that never connects fails the test instead of
        // hanging in accept.
        pollfd wait{m_listen, POLLIN, 0};
        if (::poll(&wait, 1, 5000) != 1)
            return false;
        // Replaces m_conn without closing it. A test that accepts a second connection calls
        // CloseConnection first.
        m_conn = ::accept(m_listen, nullptr, nullptr);
        return m_conn >= 0;
    }
    void Write(const Bytes& bytes)
    {
        // MSG_NOSIGNAL turns a broken connection into an error result instead of a SIGPIPE. A
        // failed ASSERT leaves only this method; the test itself goes on.
        ASSERT_EQ(::send(m_conn, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    // Exactly n bytes, or fewer when the connection ends or 5 s pass.
    Bytes Read(std::size_t n)
    {
        Bytes out;
        while (out.size() < n)
        {
            // The 5 seconds apply to each wait for data, not to the whole read.
            pollfd wait{m_conn, POLLIN, 0};
            if (::poll(&wait, 1, 5000) != 1)
                break;
            std::uint8_t buffer[4096];
            // Never takes more than is still asked for, so the bytes of a following frame stay in
            // the socket for the next Read.
            const ssize_t got = ::recv(m_conn, buffer, std::min(sizeof buffer, n - out.size()), 0);
            if (got <= 0)
                break;
            out.insert(out.end(), buffer, buffer + got);
        }
        return out;
    }
    // Closes with a reset: the client's next send fails.
    void ResetConnection()
    {
        // Linger switched on with a time of 0 makes close drop the connection with a reset instead
        // of the normal end of stream.
        const linger reset{1, 0};
        ::setsockopt(m_conn, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        CloseConnection();
    }
    // May be called again after the connection is gone: the -1 marks it as closed. The tests,
    // TearDown and the destructor rely on this.
    void CloseConnection()
    {
        if (m_conn >= 0)
            ::close(m_conn);
        m_conn = -1;
    }

private:
    int m_listen = -1;
    int m_conn = -1;
    int m_port = 0;
};

std::shared_ptr<CommonData> Body(int type, const Bytes& body)
{
    auto os = std::make_shared<OctetsStream>();
    os->push_bytes(body);
    return std::make_shared<CommonData>(type, os);
}

// count frames of type 1 with 1000 zero bytes each, MPPC-compressed.
Bytes CompressedFrames(int count)
{
    // Each frame is 1003 bytes: type 1, the length 1000 (0x03E8) in its two-byte form 0x83 0xE8,
    // and the zeros. 150 frames make 150,450 bytes and 2000 make 2,006,000.
    Bytes plain;
    for (int i = 0; i < count; ++i)
    {
        plain.insert(plain.end(), {1, 0x83, 0xE8});
        plain.insert(plain.end(), 1000, 0);
    }
    Octets o{std::span<const std::uint8_t>(plain)};
    // Final compresses the whole buffer in place, so the frames form one compressed unit.
    CompressARCFourSecurity::Compress().Final(o);
    return o.getBytes();
}

// The engine log's lines; those written on other threads arrive with the
// next frame.
class LogLines
{
public:
    LogLines()
    {
        Ostrel::EngineLog::SetEchoToStderr(false);
        Ostrel::Engine::Instance().Reset();
        // The handler captures this, so the object has to stay where it was created until the
        // destructor removes the handler.
        m_handler = Ostrel::EngineLog::AddHandler([this](const std::string& text, const std::string&,
                                                         Ostrel::LogType) { m_lines.push_back(text); });
    }
    ~LogLines()
    {
        Ostrel::EngineLog::RemoveHandler(m_handler);
        Ostrel::EngineLog::SetEchoToStderr(true);
    }
    bool Has(const std::string& text)
    {
        // Running a frame brings in the lines that other threads have queued; without it, a
        // message from the network side could be missed.
        Ostrel::Engine::Instance().RunFrame();
        return std::any_of(m_lines.begin(), m_lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

private:
    std::vector<std::string> m_lines;
    int m_handler = 0;
};

class SessionTest : public ::testing::TestWithParam<const char*>
{
protected:
    // Runs before each test, so Init has to bear being called again in a process where it has
    // already run.
    void SetUp() override { PollIO::Init(); }
    // The peer's end closes: its session closes and releases the manager.
    void TearDown() override
    {
        peer.CloseConnection();
        // Waits before the static settings are reset, so a session that is still closing neither
        // sees the limit change nor parks a buffer after the clearing below.
        EXPECT_TRUE(WaitForLastReference(manager));
        Protocol::SetMaxProtocolSize(Protocol::DefaultMaxProtocolSize);
        // The parked buffers are static, and several tests count them.
        NetSession::ClearParkedBuffers();
    }

    std::shared_ptr<Session> Connect(const std::string& host, int port, std::int32_t ib = 0,
                                     std::int32_t ob = 0)
    {
        // Host and port belong to the manager, so a second Connect redirects the same manager. The
        // session comes back before the connection is settled; the outcome arrives as OnAddSession
        // or OnAbortSession. Sizes of 0 ask for the default buffers.
        manager->HostName(host);
        manager->Port(port);
        return Protocol::Client(manager, ib, ob);
    }
    // Connects to the peer and accepts the connection.
    std::shared_ptr<Session> Open()
    {
        auto session = Connect(GetParam(), peer.Port());
        EXPECT_TRUE(peer.Accept());
        // Good for the first connection of a test only. A later one goes through Connect and waits
        // for adds to reach 2.
        EXPECT_TRUE(manager->WaitFor([&] { return manager->adds == 1; }));
        return session;
    }
    // Takes the manager's lock, so it must not be called while a test holds that lock.
    std::size_t Received()
    {
        std::lock_guard guard(manager->lock);
        return manager->received.size();
    }

    std::shared_ptr<RecordingManager> manager = std::make_shared<RecordingManager>();
    Peer peer{GetParam()};
};

TEST_P(SessionTest, ProtocolsTravelBothWaysInOrder)
{
    auto session = Open();
    EXPECT_TRUE(manager->IsOpen(session));
    // Two sends in a row: both arrive, in order, as frames of compact type,
    // compact length and body.
    EXPECT_TRUE(manager->Send(session, *Body(5, {1, 2, 3})));
    EXPECT_TRUE(manager->Send(session, *Body(200, {9})));
    // Eight bytes cover the first frame and the start of the second: type 200 needs two bytes,
    // 0x80 and 200, then comes length 1. The 9 read next is its body.
    EXPECT_EQ(peer.Read(8), (Bytes{5, 3, 1, 2, 3, 0x80, 200, 1}));
    EXPECT_EQ(peer.Read(1), Bytes{9});

    // Two frames in one write, then one cut in two writes.
    peer.Write({7, 2, 'a', 'b', 8, 0, 0x80, 0x90, 3});
    peer.Write({'x', 'y', 'z'});
    ASSERT_TRUE(manager->WaitFor([&] { return manager->received.size() == 3; }));
    // Taken after WaitFor has returned, because WaitFor locks the same mutex.
    std::lock_guard guard(manager->lock);
    EXPECT_EQ(manager->received[0], (std::pair<int, Bytes>{7, {'a', 'b'}}));
    EXPECT_EQ(manager->received[1], (std::pair<int, Bytes>{8, {}}));
    EXPECT_EQ(manager->received[2], (std::pair<int, Bytes>{0x90, {'x', 'y', 'z'}}));
}

TEST_P(SessionTest, RemoteCloseEndsTheSessionOnceAndParksItsBuffers)
{
    // Starts from zero, so the count of 2 below is this session's input and output buffer.
    NetSession::ClearParkedBuffers();
    auto session = Open();
    peer.CloseConnection();
    ASSERT_TRUE(manager->WaitFor([&] { return manager->dels == 1; }));
    EXPECT_FALSE(manager->IsOpen(session));
    // On a closed session each of these calls reports false; none may throw or reopen it.
    EXPECT_FALSE(manager->Send(session, *Body(5, {1})));
    EXPECT_FALSE(session->Send(*Body(5, {1})));
    EXPECT_FALSE(manager->Close(session));
    EXPECT_FALSE(manager->SetISecurity(session, "NULLSECURITY", VEXO::Common::Octets()));
    // Read without a further wait, so the buffers must be parked before OnDelSession is reported.
    EXPECT_EQ(NetSession::ParkedBufferCount(), 2);
    // Leaves time for a second close report to show up, which no wait for a condition could
    // detect.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(manager->dels, 1);

    // The next default-sized session takes the parked buffers.
    auto next = Connect(GetParam(), peer.Port());
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(manager->WaitFor([&] { return manager->adds == 2; }));
    EXPECT_EQ(NetSession::ParkedBufferCount(), 0);
    // IDs are handed out in sequence, and no other session was created in between.
    EXPECT_EQ(next->ID(), session->ID() + 1);
}

TEST_P(SessionTest, FailedSendClosesAndReportsFailure)
{
    // Whether the reactor or the send finds the reset first, the send fails,
    // the session closes once, and no SIGPIPE ends the process.
    auto session = Open();
    peer.ResetConnection();
    // The result is checked at once, so the send may not just queue the frame and report success.
    EXPECT_FALSE(manager->Send(session, *Body(5, {1, 2, 3})));
    ASSERT_TRUE(manager->WaitFor([&] { return manager->dels == 1; }));
    EXPECT_FALSE(manager->IsOpen(session));
    EXPECT_FALSE(session->Send(*Body(5, {1})));
}

TEST_P(SessionTest, LocalCloseEndsTheSession)
{
    auto session = Open();
    EXPECT_TRUE(manager->Close(session));
    ASSERT_TRUE(manager->WaitFor([&] { return manager->dels == 1; }));
    // The peer reads no byte: closing sends nothing over the connection.
    EXPECT_TRUE(peer.Read(1).empty());
    EXPECT_EQ(manager->SessionCount(), 0u);
}

TEST_P(SessionTest, BadFrameClosesAfterTheEarlierFramesAreDelivered)
{
    auto session = Open();
    // A good frame, then type 0 with length 0, which is refused, then another good frame. The
    // first is delivered; the third is not, because nothing after a refused frame can be trusted
    // to start at a header.
    peer.Write({7, 1, 'a', 0, 0, 9, 1, 'b'});
    ASSERT_TRUE(manager->WaitFor([&] { return manager->dels == 1; }));
    std::lock_guard guard(manager->lock);
    ASSERT_EQ(manager->received.size(), 1u);
    EXPECT_EQ(manager->received[0].first, 7);
}

TEST_P(SessionTest, OversizedFrameIsRefusedAndLaterFramesStillGo)
{
    auto session = Open();
    // The refusal concerns this one frame. None of its bytes may reach the peer, so the first
    // bytes read below belong to the next frame, and the session stays open.
    EXPECT_FALSE(manager->Send(session, *Body(5, Bytes(70000, 1))));
    EXPECT_TRUE(manager->Send(session, *Body(6, {4})));
    EXPECT_EQ(peer.Read(3), (Bytes{6, 1, 4}));
    EXPECT_TRUE(manager->IsOpen(session));
}

TEST_P(SessionTest, QueuedFramesLeaveInOrderBehindAFullBuffer)
{
    auto session = Open();
    // Many large frames: the socket's buffers fill, later frames queue, and
    // the reactor sends them in order as the peer reads.
    constexpr int kFrames = 60;
    // About 1.8 MB in total, with the peer reading nothing yet. Each Send must still succeed
    // although the socket cannot take that much at once.
    for (int i = 0; i < kFrames; ++i)
        ASSERT_TRUE(manager->Send(session, *Body(1 + i, Bytes(30000, static_cast<std::uint8_t>(i)))));
    for (int i = 0; i < kFrames; ++i)
    {
        const Bytes head = peer.Read(5);
        // Types up to 60 fit one byte; 30000 is 0x7530 and takes the four-byte form 0xC0007530.
        // Type and fill value differ for each frame, so a swapped or mixed frame would show.
        ASSERT_EQ(head, (Bytes{static_cast<std::uint8_t>(1 + i), 0xC0, 0x00, 0x75, 0x30})) << i;
        const Bytes body = peer.Read(30000);
        ASSERT_EQ(body, Bytes(30000, static_cast<std::uint8_t>(i))) << i;
    }
}

TEST_P(SessionTest, RefusedConnectAborts)
{
    // A second peer, bound but not listening. The fixture's own peer listens and would accept the
    // connection.
    Peer refusing(GetParam(), false);
    auto session = Connect(GetParam(), refusing.Port());
    ASSERT_TRUE(manager->WaitFor([&] { return manager->aborts == 1; }));
    EXPECT_EQ(manager->adds, 0);
    EXPECT_FALSE(session->Send(*Body(5, {1})));
}

// With frames of at most 100,000 bytes, one receive may expand to 100,000
// bytes and one receive window (64 KiB).
constexpr std::int32_t kSmallFrames = 100000;

TEST_P(SessionTest, AReceiveExpandingPastTheBoundCloses)
{
    LogLines logs;
    // Set before the session exists, so it is in force for its first receive.
    Protocol::SetMaxProtocolSize(kSmallFrames);
    auto session = Open();
    // The filter must be in place before the peer writes, or the compressed bytes would be decoded
    // as frames.
    ASSERT_TRUE(manager->SetISecurity(session, "DECOMPRESSSECURITY", Octets()));
    // 2 MB of valid frames in a few KB.
    peer.Write(CompressedFrames(2000));
    ASSERT_TRUE(manager->WaitFor([&] { return manager->dels == 1; }));
    // Even the valid frames at the front are dropped: expansion stops at 165,536 bytes (100,000 +
    // 65,536), and the receive is refused as a whole before any decoding.
    EXPECT_EQ(Received(), 0u);
    EXPECT_TRUE(
        logs.Has("expands to more than " + std::to_string(kSmallFrames + NetSession::INPUT_BUFFER_MAX)));
}

TEST_P(SessionTest, AReceiveWithinTheBoundIsDeliveredAndTheBufferKeepsItsWindow)
{
    Protocol::SetMaxProtocolSize(kSmallFrames);
    auto session = Open();
    ASSERT_TRUE(manager->SetISecurity(session, "DECOMPRESSSECURITY", Octets()));
    // 150,450 bytes after expansion: more than the 65,536 of the receive window, but below the
    // bound of 165,536.
    peer.Write(CompressedFrames(150));
    ASSERT_TRUE(manager->WaitFor([&] { return manager->received.size() == 150; }));
    {
        // The buffer also belongs to the network side, so it is inspected under the session's
        // lock.
        std::lock_guard guard(session->ilock);
        // The expanded data did not fit in the window. After delivery the capacity must be back to
        // normal, or one large receive would keep the memory for the life of the session.
        EXPECT_EQ(session->ibuffer.capacity(), NetSession::INPUT_BUFFER_MAX);
    }
    EXPECT_TRUE(manager->IsOpen(session));
}

TEST_P(SessionTest, ALargerBufferIsParkedAtFullSize)
{
    NetSession::ClearParkedBuffers();
    // Four times the default input buffer; the 0 keeps the output buffer at its default.
    const auto large = Connect(GetParam(), peer.Port(), 4 * NetSession::INPUT_BUFFER_MAX, 0);
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(manager->WaitFor([&] { return manager->adds == 1; }));
    {
        std::lock_guard guard(large->ilock);
        EXPECT_GT(large->ibuffer.capacity(), NetSession::INPUT_BUFFER_MAX);
    }
    peer.CloseConnection();
    ASSERT_TRUE(manager->WaitFor([&] { return manager->dels == 1; }));
    EXPECT_EQ(NetSession::ParkedBufferCount(), 2);

    auto next = Connect(GetParam(), peer.Port());
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(manager->WaitFor([&] { return manager->adds == 2; }));
    EXPECT_EQ(NetSession::ParkedBufferCount(), 0);
    std::lock_guard guard(next->ilock);
    // The new session asked for default sizes and must get exactly these, although one parked
    // buffer had been larger.
    EXPECT_EQ(next->ibuffer.capacity(), NetSession::INPUT_BUFFER_MAX);
    EXPECT_EQ(next->obuffer.capacity(), NetSession::OUTPUT_BUFFER_MAX);
}

TEST_P(SessionTest, PortsOutsideTheTcpRangeAreRefused)
{
    // Both ends of 1..65535 and their neighbours. 110497 would become 44961 if it were cut to 16
    // bits, a port that looks valid.
    const std::pair<std::int32_t, bool> ports[] = {{-1, false},   {0, false},     {1, true},
                                                   {65535, true}, {65536, false}, {110497, false}};
    for (const auto& [port, valid] : ports)
        EXPECT_EQ(ActiveIO::ValidPort(port), valid) << port;

    // Cut to 16 bits this port would be the peer's: it is refused instead.
    LogLines logs;
    auto session = Connect(GetParam(), peer.Port() + 65536);
    // A bad port is reported in the same way as a refused connection, through OnAbortSession.
    ASSERT_TRUE(manager->WaitFor([&] { return manager->aborts == 1; }));
    EXPECT_EQ(manager->adds, 0);
    EXPECT_TRUE(logs.Has("lies outside 1..65535"));
}

TEST_P(SessionTest, SentAndQueuedBytesAreWipedFromTheSendBuffer)
{
    const Bytes secret = {'p', '4', 's', 's', 'w', '0', 'r', 'd'};
    // Searches the whole storage and not just the counted bytes, since sent data could remain
    // behind a count that has been set back to zero.
    const auto holdsSecret = [&](const Octets& buffer)
    {
        const auto& storage = *buffer.buffer();
        return std::search(storage.begin(), storage.end(), secret.begin(), secret.end()) != storage.end();
    };
    auto session = Open();
    EXPECT_TRUE(manager->Send(session, *Body(5, secret)));
    EXPECT_EQ(peer.Read(10), (Bytes{5, 8, 'p', '4', 's', 's', 'w', '0', 'r', 'd'}));
    {
        std::lock_guard guard(session->ilock);
        EXPECT_FALSE(holdsSecret(session->obuffer));
    }
    // Sent or dropped by the close, no frame stays in the buffer that the
    // session parks for the next one.
    NetSession::ClearParkedBuffers();
    // The peer reads none of these, so the close may find frames in any state; whether sent or
    // still queued, they must be wiped.
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(manager->Send(session, *Body(5, secret)));
    EXPECT_TRUE(manager->Close(session));
    ASSERT_TRUE(manager->WaitFor([&] { return manager->dels == 1; }));
    EXPECT_EQ(NetSession::ParkedBufferCount(), 2);
    peer.CloseConnection();
    // The next session takes over the parked buffers, which is how the test gets to look inside
    // them.
    auto next = Connect(GetParam(), peer.Port());
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(manager->WaitFor([&] { return manager->adds == 2; }));
    std::lock_guard guard(next->ilock);
    EXPECT_FALSE(holdsSecret(next->obuffer));
}

// Runs each TEST_P above once over IPv4 and once over IPv6.
INSTANTIATE_TEST_SUITE_P(Loopback, SessionTest, ::testing::Values("127.0.0.1", "::1"));

class SessionNameTest : public ::testing::Test
{
protected:
    void SetUp() override { PollIO::Init(); }
    // The fixture has no peer to close. A Peer made inside a test is destroyed when the test body
    // ends, which closes its connection before this wait begins.
    void TearDown() override { EXPECT_TRUE(WaitForLastReference(manager)); }
    std::shared_ptr<RecordingManager> manager = std::make_shared<RecordingManager>();
};

TEST_F(SessionNameTest, HostNameIsResolvedBeforeTheConnect)
{
    Peer peer("127.0.0.1");
    manager->HostName("localhost");
    manager->Port(peer.Port());
    auto session = Protocol::Client(manager, 1024, 256);
    ASSERT_TRUE(peer.Accept());
    // Waits for either outcome, so a failed connect ends the wait early and the next check shows
    // it.
    ASSERT_TRUE(manager->WaitFor([&] { return manager->adds == 1 || manager->aborts == 1; }));
    EXPECT_EQ(manager->adds, 1);
    // A requested size below the default is used as given.
    EXPECT_EQ(session->ibuffer.capacity(), 1024);
}

TEST_F(SessionNameTest, UnresolvableNameAborts)
{
    manager->HostName("no-such-host.invalid");
    // Port 1 is valid, so the abort must come from the name and not from the port check.
    manager->Port(1);
    auto session = Protocol::Client(manager, 0, 0);
    // The top-level name .invalid is reserved and does not resolve. A resolver may retry for some
    // time before it gives up, hence 20 seconds instead of 5.
    ASSERT_TRUE(manager->WaitFor([&] { return manager->aborts == 1; }, 20s));
    EXPECT_EQ(manager->adds, 0);
}

} // namespace
