// The game and directory clients against the tests' own Python server over
// 127.0.0.1 and ::1: the login (challenge, response, key exchange) with and
// without compressed server output, protocols echoed both ways, game
// commands, nested frames, keep-alive bookkeeping, a server that closes at
// once, and the directory reply with its overrides; the game commands that
// the server sends after the login, decoded into the scripts' calls.
#include "luabridge/LuaCFunction.h"
#include "luabridge/LuaState.h"
#include "net/vexo/CommonData.h"
#include "net/vexo/DirClient.h"
#include "net/vexo/GameClient.h"
#include "net/vexo/GameProtocols.h"
#include "net/vexo/HMAC_MD5Hash.h"
#include "net/vexo/LoginProtocols.h"
#include "net/vexo/PingClient.h"
#include "net/vexo/PollIO.h"
#include "net/vexo/Random.h"
#include "net/vexo/io/Session.h"
#include "scriptlib/GameLuaInterface.h"
#include "support/FullListener.h"
#include "support/GameServer.h"
#include "support/LastReference.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{

using namespace std::chrono_literals;
using VEXO::CommonData;
using VEXO::EventData;
using VEXO::GameClient;
using VEXO::Common::Octets;
using VEXO::Common::OctetsStream;
using VEXO::IO::Session;

// Runs the clients against a test server and follows the exchange from both ends: callbacks fill
// an Inbox, and WaitLine waits for what the server reports. Callbacks may arrive on another
// thread, so the Inbox pairs its queues with a lock and a condition variable, and its waits end
// after five seconds. In the parameterised tests Login has to come first, since the later
// protocols can be read only once the key exchange is done. The directory client has no Inbox
// here; its static state is polled instead.
constexpr const char* kPassword = "s3cret-pass";

// Events and protocols the client's callback hands on.
struct Inbox
{
    std::mutex lock;
    std::condition_variable changed;
    // Kept in order of arrival. An entry is null when the protocol was not a CommonData, because
    // the dynamic cast then fails; Next skips such entries.
    std::deque<std::shared_ptr<CommonData>> protocols;
    std::vector<int> events;

    int Callback(const EventData& data, const std::shared_ptr<Session>&, int event)
    {
        std::lock_guard guard(lock);
        if (event == VEXO::WM_IOPROTOCOL)
            protocols.push_back(std::dynamic_pointer_cast<CommonData>(data.protocol));
        else
            events.push_back(event);
        // Wakes every waiter, since Next and WaitEvent share this condition while waiting for
        // different things.
        changed.notify_all();
        return 0;
    }
    // Returns the first queued protocol of the type, or null after five seconds. Whatever stood
    // before it is dropped, so calls have to follow the order of arrival: asking for 201 before
    // 200 would lose the 200.
    std::shared_ptr<CommonData> Next(int type)
    {
        std::unique_lock guard(lock);
        std::shared_ptr<CommonData> got;
        changed.wait_for(guard, 5s,
                         [&]
                         {
                             // The predicate consumes the queue as it searches and stops at the
                             // first match, so later protocols remain for the next call. The match
                             // is popped as well, after got has taken shared ownership of it.
                             while (!protocols.empty() && got == nullptr)
                             {
                                 if (protocols.front() != nullptr && protocols.front()->type == type)
                                     got = protocols.front();
                                 protocols.pop_front();
                             }
                             return got != nullptr;
                         });
        return got;
    }
    // Unlike Next, this removes nothing: an event that came earlier satisfies it at once, and a
    // test can still compare the whole list afterwards. False means that the time ran out.
    bool WaitEvent(int event)
    {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, 5s,
                                [&] { return std::count(events.begin(), events.end(), event) > 0; });
    }
};

// The algo is given to the server as an option and expected back in its Challenge; with bit 0x10
// set, Login installs no decompressor.
struct LoginCase
{
    const char* host;
    int algo;
};

class GameClientLoginTest : public ::testing::TestWithParam<LoginCase>
{
protected:
    // The password enters the environment before the test body starts the server, so that the
    // server process can inherit it.
    void SetUp() override
    {
        ::setenv("KT_TEST_PASSWORD", kPassword, 1);
        VEXO::IO::PollIO::Init();
        // Attached before Connect is called, so that the first session event is not missed.
        client->Attach([this](const EventData& d, const std::shared_ptr<Session>& s, int e)
                       { return inbox.Callback(d, s, e); });
    }
    void TearDown() override
    {
        client->Disconnect(false);
        // The callback captures this fixture, and the inbox, declared after the client, is
        // destroyed before it. Waiting until no one else holds the client keeps a late callback
        // from reaching a destroyed inbox.
        EXPECT_TRUE(WaitForLastReference(client));
    }

    // Runs the login as the game session does: the Response to the
    // Challenge, then the key exchange, installing the decompressor unless
    // the server said it does not compress.
    void Login(GameServer& server, int algo)
    {
        client->Connect(GetParam().host, server.Port(), 0, 0);
        // The ASSERT macros return from the enclosing function, which therefore has to return
        // void.
        ASSERT_TRUE(inbox.WaitEvent(VEXO::EVENT_ADDSESSION));
        auto challengeData = inbox.Next(VEXO::Challenge::PROTOCOL_TYPE);
        ASSERT_NE(challengeData, nullptr);
        VEXO::Challenge challenge;
        challenge.unmarshal(*challengeData->GetData());
        EXPECT_EQ(challenge.algo, algo);
        EXPECT_EQ(challenge.version, 1000u);

        VEXO::Response response;
        response.identity = Octets(std::string_view("player-one"));
        // The answer repeats the algo of the Challenge, and the server's LOGIN line shows it in
        // decimal: 0x10 appears there as 16.
        response.algo = challenge.algo;
        response.response = Octets(std::string_view(kPassword));
        response.device_info = Octets(std::string_view("test-device"));
        ASSERT_TRUE(client->SendProtocol(response));
        EXPECT_EQ(server.WaitLine("LOGIN"), "LOGIN player-one 1 " + std::to_string(algo) + " 1");

        auto exchangeData = inbox.Next(VEXO::KeyExchange::PROTOCOL_TYPE);
        ASSERT_NE(exchangeData, nullptr);
        VEXO::KeyExchange exchange;
        exchange.unmarshal(*exchangeData->GetData());
        // With the bit clear, the client replaces the nonce by 16 random bytes and derives the key
        // as the HMAC-MD5 of that nonce under the password. The server can derive the same key
        // once it receives the nonce. With the bit set, the exchange goes back as it was received.
        if ((algo & 0x10) == 0)
        {
            exchange.nonce.resize(16);
            VEXO::Common::Security::Random().Update(exchange.nonce);
            VEXO::Common::Security::HMAC_MD5Hash hmac;
            hmac.SetParameter(Octets(std::string_view(kPassword)));
            hmac.Update(exchange.nonce);
            Octets key;
            hmac.Final(key);
            // Installed before the exchange is sent: once the server has the nonce it may start
            // compressing, and output that arrived before the decompressor was in place would be
            // misread.
            ASSERT_TRUE(client->SetISecurity(client->GetSession(), "DECOMPRESSSECURITY", key));
        }
        ASSERT_TRUE(client->SendProtocol(exchange));
        EXPECT_EQ(server.WaitLine("KEYEXCHANGE"), "KEYEXCHANGE 16");
    }

    std::shared_ptr<GameClient> client = std::make_shared<GameClient>();
    Inbox inbox;
};

TEST_P(GameClientLoginTest, LogsInAndExchangesProtocols)
{
    GameServer server(GetParam().host, {"--algo", std::to_string(GetParam().algo)});
    Login(server, GetParam().algo);

    // The server's nested frame after the key exchange: type 101 holding
    // the user name, unwrapped by the client.
    auto inner = inbox.Next(101);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetData()->unmarshal_String(), "player-one");

    // Protocols echoed in order, one long enough that the server's
    // compressor emits copies across its history.
    std::string longText;
    // The pieces repeat every 17 steps, or 126 characters (ten pieces of 7 and seven of 8), and
    // add up to 22232, so nearly the whole text can be copied from earlier output.
    for (int i = 0; i < 3000; ++i)
        longText += "move " + std::to_string(i % 17) + ";";
    for (int i = 0; i < 2; ++i)
    {
        auto body = std::make_shared<OctetsStream>();
        body->marshal(i == 0 ? std::string_view("first") : std::string_view(longText));
        ASSERT_TRUE(client->SendProtocol(CommonData(200 + i, body)));
    }
    auto first = inbox.Next(200);
    auto second = inbox.Next(201);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetData()->unmarshal_String(), "first");
    EXPECT_EQ(second->GetData()->unmarshal_String(), longText);

    // A game command: the server echoes the game-data protocol.
    VEXO::PlayerMove move;
    move.flags = VEXO::PlayerMove::FLAG_MOVING | VEXO::PlayerMove::FLAG_FACE_DIR;
    move.face_dir = 9;
    ASSERT_TRUE(client->SendCommand(move));
    auto gameData = inbox.Next(VEXO::GameDataSend::PROTOCOL_TYPE);
    ASSERT_NE(gameData, nullptr);
    VEXO::GameDataSend echoed;
    echoed.unmarshal(*gameData->GetData());
    // Only the size of the echoed command is checked: 29 bytes with these two flags set.
    EXPECT_EQ(echoed.data.size(), 29);

    // A keep-alive answer is kept by the client, never handed on.
    client->m_lastsend = GameClient::TickCount();
    ASSERT_TRUE(client->SendProtocol(VEXO::KeepAlive()));
    ASSERT_EQ(server.WaitLine("KEEPALIVE"), "KEEPALIVE");
    const auto end = std::chrono::steady_clock::now() + 5s;
    // The answer never reaches the inbox, so there is no condition to wait on; the test polls
    // m_lastrecv, where zero means that nothing has been noted yet.
    while (client->m_lastrecv == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    EXPECT_NE(client->m_lastrecv.load(), 0u);
    std::lock_guard guard(inbox.lock);
    for (const auto& queued : inbox.protocols)
        EXPECT_NE(queued->type, VEXO::KeepAlive::PROTOCOL_TYPE);
}

// Decodes the body of a received game-data protocol (the light userdata at
// 1) as the scripts' OnPrtc_GameDataSend does.
int DecodeReceivedBody(lua_State* L)
{
    // A light userdata is a bare pointer without ownership, so the caller has to keep the received
    // protocol alive until the call returns.
    auto* body = static_cast<OctetsStream*>(::lua_touserdata(L, 1));
    GameLuaInterface::ProcessGameDataSendBody(L, *body, 0.0);
    return 0;
}

TEST_P(GameClientLoginTest, GameCommandsAfterTheLoginBecomeLuaCalls)
{
    // Two movement commands (id 26), the second with its face direction.
    const char* kMoves[] = {"1a00"
                            "07000000"
                            "0000c03f"
                            "00000040"
                            "000080bf"
                            "0001"
                            "0100"
                            "0200"
                            "0300",
                            "1a00"
                            "08000000"
                            "00000000"
                            "00000000"
                            "00000000"
                            "0008"
                            "0000"
                            "0000"
                            "0000"
                            "8403"};
    GameServer server(GetParam().host, {"--algo", std::to_string(GetParam().algo), "--game-data", kMoves[0],
                                        "--game-data", kMoves[1]});
    Login(server, GetParam().algo);

    LuaState lua;
    lua_State* L = lua.L();
    // The decoder reports a movement by calling the global OnObjectMove, so it must be defined
    // before the first body is decoded. Joining the arguments with spaces records their number,
    // order and values in one string per call.
    ASSERT_TRUE(lua.DoString("moves = {} function OnObjectMove(...) "
                             "moves[#moves + 1] = table.concat({...}, ' ') end",
                             true));
    for (int i = 0; i < 2; ++i)
    {
        auto gameData = inbox.Next(VEXO::GameDataSend::PROTOCOL_TYPE);
        ASSERT_NE(gameData, nullptr);
        LuaDLL::lua_pushcfunction(L, &LuaCFunction<&DecodeReceivedBody>);
        ::lua_pushlightuserdata(L, gameData->GetData().get());
        // The protected call turns an error raised while decoding into a status and a message on
        // the stack, which the failure output then prints. One argument and no results match what
        // DecodeReceivedBody reads and returns.
        ASSERT_EQ(LuaDLL::lua_pcall(L, 1, 0, 0), LUA_OK) << *LuaDLL::lua_tostring(L, -1);
    }
    ASSERT_EQ(LuaDLL::luaL_dostring(L, "return table.concat(moves, ';')"), LUA_OK);
    // The first call has eight arguments; the second has a ninth, the face direction 900. Lua
    // writes floats with a fraction and integers without, so the check also pins 900 as an integer
    // and the others as floats.
    EXPECT_EQ(*LuaDLL::lua_tostring(L, -1),
              "7.0 1.5 2.0 -1.0 256.0 1.0 2.0 3.0;8.0 0.0 0.0 0.0 2048.0 0.0 0.0 0.0 900");
}

INSTANTIATE_TEST_SUITE_P(Loopback, GameClientLoginTest,
                         ::testing::Values(LoginCase{"127.0.0.1", 0}, LoginCase{"::1", 0},
                                           LoginCase{"127.0.0.1", 0x10}, LoginCase{"::1", 0x10}),
                         [](const auto& info)
                         {
                             // Test names may hold only letters, digits and underscores, so the
                             // address cannot be used itself. Its first character tells the two
                             // apart: "::1" with 0x10 becomes v6Uncompressed.
                             return std::string(info.param.host[0] == ':' ? "v6" : "v4") +
                                    (info.param.algo != 0 ? "Uncompressed" : "Compressed");
                         });

TEST(GameClientTest, ServerThatClosesAtOnceGivesOneDisconnect)
{
    VEXO::IO::PollIO::Init();
    GameServer server("127.0.0.1", {"--fault", "close-early"});
    auto client = std::make_shared<GameClient>();
    Inbox inbox;
    client->Attach([&](const EventData& d, const std::shared_ptr<Session>& s, int e)
                   { return inbox.Callback(d, s, e); });
    client->Connect("127.0.0.1", server.Port(), 0, 0);
    ASSERT_TRUE(inbox.WaitEvent(VEXO::EVENT_DISCONNECT));
    // The first disconnect has already been seen; the pause gives a second one time to arrive,
    // which the comparison with the exact list would then expose.
    std::this_thread::sleep_for(100ms);
    std::lock_guard guard(inbox.lock);
    EXPECT_EQ(inbox.events, (std::vector<int>{VEXO::EVENT_ADDSESSION, VEXO::EVENT_DISCONNECT}));
    EXPECT_EQ(client->GetSession(), nullptr);
}

TEST(GameClientTest, DisconnectDuringAPendingConnectAbortsIt)
{
    VEXO::IO::PollIO::Init();
    FullListener listener;
    auto client = std::make_shared<GameClient>();
    Inbox inbox;
    client->Attach([&](const EventData& d, const std::shared_ptr<Session>& s, int e)
                   { return inbox.Callback(d, s, e); });
    // The session is kept here because the client lets go of it on Disconnect, while the test
    // still has to see it close.
    auto pending = client->Connect("127.0.0.1", listener.Port(), 0, 0);
    std::this_thread::sleep_for(200ms);
    client->Disconnect(false);
    const auto end = std::chrono::steady_clock::now() + 5s;
    bool closed = false;
    while (!closed && std::chrono::steady_clock::now() < end)
    {
        // The sleep comes before the lock is taken, so ilock is held only for the short read and
        // whoever closes the session can get it in between.
        std::this_thread::sleep_for(5ms);
        std::lock_guard guard(pending->ilock);
        closed = pending->IsClosed();
    }
    EXPECT_TRUE(closed);
    EXPECT_EQ(client->SessionCount(), 0u);
    std::lock_guard guard(inbox.lock);
    // A connect that is given up halfway stays silent: neither an added session nor a disconnect
    // may be reported.
    EXPECT_TRUE(inbox.events.empty());
}

TEST(PingClientTest, ReportsTheTimeToTheFirstChallengeAndCloses)
{
    VEXO::IO::PollIO::Init();
    GameServer server("::1");
    Inbox inbox;
    std::shared_ptr<VEXO::ServerStatus> status;
    const std::shared_ptr<VEXO::PingClient>& probe = VEXO::PingClient::GetInstance();
    probe->Attach(
        [&](const EventData& d, const std::shared_ptr<Session>& s, int e)
        {
            // The status is stored before the Inbox records the event, so it is set by the time
            // WaitEvent returns. The guard has to end with this block, because Inbox::Callback
            // locks the same mutex, which is not recursive.
            if (e == VEXO::EVENT_PINGRETURN)
            {
                std::lock_guard guard(inbox.lock);
                status = d.status;
            }
            return inbox.Callback(d, s, e);
        });
    auto session = VEXO::PingClient::Ping("::1", server.Port());
    ASSERT_TRUE(inbox.WaitEvent(VEXO::EVENT_PINGRETURN));
    {
        std::lock_guard guard(inbox.lock);
        ASSERT_NE(status, nullptr);
        EXPECT_GE(status->ping, VEXO::PingClient::MinPing);
        EXPECT_LE(status->ping, VEXO::PingClient::MaxPing);
    }
    EXPECT_EQ(session->ibuffer.capacity(), 1024);
    // The test never disconnects, so this line shows that the probe closed the connection by
    // itself.
    EXPECT_EQ(server.WaitLine("CLOSED"), "CLOSED");
    // The probe is a shared instance that outlives this test, while its callback refers to locals,
    // so it has to be detached before they go.
    probe->Detach();
}

TEST(PingClientTest, ClampsThePing)
{
    // Pairs of measured and reported values: 0 is raised to 5 and 20000 lowered to 9999, while 5,
    // 6 and 9999 pass unchanged, so both limits are themselves valid results.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {0, 5}, {5, 5}, {6, 6}, {9999, 9999}, {20000, 9999}};
    for (const auto& [measured, reported] : cases)
        EXPECT_EQ(VEXO::PingClient::ClampPing(measured), reported) << measured;
}

TEST(DirClientTest, StoresTheReplyAndPrefersOverrides)
{
    // The stored reply is static; a leftover one would satisfy the polling loop below before this
    // server has answered.
    VEXO::DirClient::ClearInfo();
    GameServer server("::1", {"--mode", "dir", "--server-list", "alpha;beta", "--version-text", "2.5"});
    VEXO::DirClient::RequestInfo("::1", server.Port());
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!VEXO::DirClient::GetInstance()->HasGotInfo() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(VEXO::DirClient::GetInstance()->HasGotInfo());
    EXPECT_EQ(VEXO::DirClient::GetServerList(), "alpha;beta");
    EXPECT_EQ(VEXO::DirClient::GetVersion(), "2.5");
    EXPECT_EQ(VEXO::DirClient::GetVersionList(), "1.0;0.9");

    // Only the version is overridden: the server list still comes from the reply, and with two
    // values left open the overrides do not count as complete.
    VEXO::DirClient::OverrideInfo("9.9", std::nullopt, std::nullopt);
    EXPECT_EQ(VEXO::DirClient::GetVersion(), "9.9");
    EXPECT_EQ(VEXO::DirClient::GetServerList(), "alpha;beta");
    EXPECT_FALSE(VEXO::DirClient::HasAllOverrideInfo());

    // A corrupt stream or an oversized stated length gives no text.
    auto info = VEXO::DirClient::Info();
    // Flipping all bits of one byte changes it whatever its value was. The length set next claims
    // 64 MiB for a list of seven characters. Each getter must answer with no value.
    info->serverList.setByte(3, static_cast<std::uint8_t>(info->serverList.getByte(3) ^ 0xFF));
    info->versionListLength = 64u << 20;
    EXPECT_EQ(VEXO::DirClient::GetServerList(), std::nullopt);
    EXPECT_EQ(VEXO::DirClient::GetVersionList(), std::nullopt);

    VEXO::DirClient::ClearInfo();
    EXPECT_FALSE(VEXO::DirClient::GetInstance()->HasGotInfo());
    // HasGotInfo has just been false, so it is the three overrides alone, without a reply, that
    // turn it true again.
    VEXO::DirClient::OverrideInfo("1", "2", "3");
    EXPECT_TRUE(VEXO::DirClient::GetInstance()->HasGotInfo());
    VEXO::DirClient::ClearInfo();
}

} // namespace
