// The game session against the tests' own Python server over 127.0.0.1 and
// ::1, with the engine's game time advanced frame by frame: the full login
// with and without compressed server output, a refused version, protocols
// both ways through the Lua functions, game data held back, remote closes
// and bad frames reported once, the connect deadline, the keep-alive
// timeline, the close/connect race, the password wiped from every buffer it
// went through, the reset at a game stop, and scripts with a strict globals
// table.
#include "luabridge/LuaProtectedCall.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "luabridge/LuaStringToTypeMapper.h"
#include "luabridge/Lua_Register.h"
#include "net/KTGameSession.h"
#include "net/vexo/CommonData.h"
#include "net/vexo/GameClient.h"
#include "net/vexo/GameProtocols.h"
#include "net/vexo/io/Session.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Time.h"
#include "scriptlib/GameLuaInterface.h"
#include "support/AllocationCounter.h"
#include "support/FullListener.h"
#include "support/GameServer.h"
#include "support/LuaText.h"
#include "util/KTUtility.h"
#include "util/StopGameCleaner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using VEXO::CommonData;

constexpr const char* kPassword = "s3cret-pass";

// Lua globals that record what the session calls.
constexpr const char* kScript = R"lua(
    disconnects = {}
    versions = {}
    acceptVersion = true
    function OnDisConnect(code) disconnects[#disconnects + 1] = code end
    function OnChallengeCheckVersion(version, resVersion)
        versions[#versions + 1] = version .. ":" .. resVersion:getBytes()
        return acceptVersion
    end
)lua";

class GameSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("KT_TEST_PASSWORD", kPassword, 1);
        Ostrel::EngineLog::SetEchoToStderr(false);
        Ostrel::Engine::Instance().Reset();
        m_logHandler = Ostrel::EngineLog::AddHandler(
            [this](const std::string& condition, const std::string&, Ostrel::LogType type)
            {
                std::lock_guard guard(m_logLock);
                m_logs.push_back(condition);
                if (type == Ostrel::LogType::Error || type == Ostrel::LogType::Exception)
                    m_errors.push_back(condition);
            });
        wLua::L = std::make_unique<LuaState>();
        L = wLua::L->L();
        LuaStatic::MakeObjectReferenceTable(L);
        static const HostType* const types[] = {&TypeOf<HostObject>(), &TypeOf<VEXO::Common::Octets>(),
                                                &TypeOf<VEXO::Common::OctetsStream>(),
                                                &TypeOf<KTGameSession>()};
        LuaProtectedCall(L, 0, 0,
                         [](lua_State* L)
                         {
                             Lua_Register::Initialize(L, types);
                             GameLuaInterface::Register(L);
                             return 0;
                         });
        LuaStringToTypeMapper::FinishAddingClassType();
        ASSERT_TRUE(wLua::L->DoString(kScript, false));
        KTGameSession::SetHostHooks(
            {[] { return std::string("test-device"); }, [this] { return m_countdown; }});
        session = KTGameSession::Instance();
        LuaStatic::AddSceneObject2Lua(L, session);
        LuaDLL::lua_setglobal(L, "session");
    }

    void TearDown() override
    {
        // The stop closes the link; the reactor then drops the client's
        // session, so that none outlives the test.
        const std::shared_ptr<VEXO::GameClient> client = session->NetMan;
        KTGameSession::ClearStaticState();
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (client->SessionCount() != 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(1ms);
        EXPECT_EQ(client->SessionCount(), 0u);
        KTGameSession::SetConnectHook({});
        KTGameSession::SetHostHooks({});
        KTGameSession::KeepAliveCheckInterval = 30.0f;
        KTUtility::SetTimeSource({});
        wLua::L.reset();
        LuaStatic::Clear();
        LuaStringToTypeMapper::Clear();
        Ostrel::EngineLog::RemoveHandler(m_logHandler);
        Ostrel::Engine::Instance().Reset();
        Ostrel::EngineLog::SetEchoToStderr(true);
    }

    // One frame of frameSeconds of game time, then the session's per-frame
    // work as the scripts do it.
    void Frame(float frameSeconds = 0.0f)
    {
        static_cast<Ostrel::ManualClock&>(Ostrel::Engine::Instance().GetClock()).SetFrameDelta(frameSeconds);
        Ostrel::Engine::Instance().RunFrame();
        session->Tick(frameSeconds);
        session->CheckConnection();
    }
    // Frames without game time until done, for at most 5 s of real time.
    // Connected, and the connect thread has ended the connect deadline, so
    // that game time may run on without it.
    bool Connected() const { return session->IsConnected.load() && !session->Overtime.Check.load(); }

    bool PumpUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (!done())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            Frame();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    // The next received protocol of the type, drained as the scripts do.
    std::shared_ptr<CommonData> NextProtocol(int type)
    {
        std::shared_ptr<CommonData> found;
        PumpUntil(
            [&]
            {
                // One take: a second GetProtocols would take in, and the
                // clear drop, what arrived meanwhile.
                auto& taken = session->GetProtocols();
                for (const auto& p : taken)
                {
                    if (found == nullptr && p->type == type)
                        found = p;
                    else
                        m_seen.push_back(p);
                }
                taken.clear();
                return found != nullptr;
            });
        return found;
    }
    std::string Run(const std::string& chunk) { return LuaRun(L, chunk); }
    std::string Eval(const std::string& expression) { return LuaTostring(L, expression); }
    // Also the lines of other threads, delivered with the next frame.
    bool LoggedSomething(const std::string& text)
    {
        Frame();
        std::lock_guard guard(m_logLock);
        for (const std::string& line : m_logs)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    // The lines logged so far that hold text.
    std::vector<std::string> LinesWith(const std::string& text)
    {
        std::lock_guard guard(m_logLock);
        std::vector<std::string> lines;
        for (const std::string& line : m_logs)
            if (line.find(text) != std::string::npos)
                lines.push_back(line);
        return lines;
    }
    std::vector<std::string> Errors()
    {
        std::lock_guard guard(m_logLock);
        return m_errors;
    }

    // The login as the scripts drive it.
    void Login(GameServer& server, const std::string& host, int algo)
    {
        session->ConnectToServer(host, server.Port(), "player-one", kPassword);
        ASSERT_TRUE(PumpUntil([&] { return Connected(); }));
        auto challenge = NextProtocol(1);
        ASSERT_NE(challenge, nullptr);
        ASSERT_TRUE(session->OnPrtc_Challenge(*challenge->GetData()));
        EXPECT_EQ(Eval("versions[1]"), "1000:1.2.3");
        EXPECT_EQ(server.WaitLine("LOGIN"), "LOGIN player-one 1 " + std::to_string(algo) + " 1");
        EXPECT_EQ(session->NoCompress, (algo & 0x10) != 0);
        auto exchange = NextProtocol(2);
        ASSERT_NE(exchange, nullptr);
        ASSERT_TRUE(session->OnPrtc_KeyExchange(*exchange->GetData()));
        EXPECT_EQ(server.WaitLine("KEYEXCHANGE"), "KEYEXCHANGE 16");
    }

    lua_State* L = nullptr;
    std::shared_ptr<KTGameSession> session;
    float m_countdown = 0;
    std::vector<std::shared_ptr<CommonData>> m_seen;
    std::mutex m_logLock;
    std::vector<std::string> m_logs;
    // The messages logged as errors or exceptions.
    std::vector<std::string> m_errors;
    int m_logHandler = 0;
};

struct LoginCase
{
    const char* host;
    int algo;
};

class GameSessionLoginTest : public GameSessionTest, public ::testing::WithParamInterface<LoginCase>
{
};

TEST_P(GameSessionLoginTest, LogsInAndExchangesProtocolsThroughLua)
{
    GameServer server(GetParam().host, {"--algo", std::to_string(GetParam().algo)});
    Login(server, GetParam().host, GetParam().algo);

    // The nested frame the server sends after the key exchange, unwrapped;
    // through compression when the server compresses.
    auto inner = NextProtocol(101);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetData()->unmarshal_String(), "player-one");

    // Two quick sends from Lua come back in order; the received pairs go
    // after the table's length.
    ASSERT_EQ(Run(R"lua(
        local a = OctetsStream.OctetsStream()
        a:marshal_int(7)
        local b = OctetsStream.OctetsStream()
        b:marshal_int(8)
        session:SendLuaProtocol(200, a)
        session:SendLuaProtocol(201, b)
    )lua"),
              "ok");
    ASSERT_TRUE(PumpUntil([&] { return session->GetProtocolCount() >= 2; }));
    ASSERT_EQ(Run("t = session:GetProtocols({'a', 'b', 'c'})"), "ok");
    EXPECT_EQ(Eval("#t"), "7");
    EXPECT_EQ(Eval("t[3]"), "c");
    EXPECT_EQ(Eval("t[4]"), "200");
    EXPECT_EQ(Eval("t[6]"), "201");
    EXPECT_EQ(Eval("type(t[5])"), "userdata");
    EXPECT_EQ(Eval("GameUtil.GetProtoStream(t[5]):unmarshal_int()"), "7");
    EXPECT_NE(Run("GameUtil.GetProtoStream(OctetsStream.OctetsStream())").find("VEXO.CommonData expected"),
              std::string::npos);
    EXPECT_EQ(Eval("#session:GetProtocols()"), "0");

    // Game data is held back while the game core counts down to an
    // automatic connect, then sent: the server echoes 29 bytes of data.
    VEXO::PlayerMove move;
    move.flags = VEXO::PlayerMove::FLAG_MOVING | VEXO::PlayerMove::FLAG_FACE_DIR;
    m_countdown = 1.0f;
    EXPECT_TRUE(session->SendGameData(move));
    m_countdown = 0.0f;
    EXPECT_TRUE(session->SendGameData(move));
    auto gameData = NextProtocol(VEXO::GameDataSend::PROTOCOL_TYPE);
    ASSERT_NE(gameData, nullptr);
    VEXO::GameDataSend echoed;
    echoed.unmarshal(*gameData->GetData());
    EXPECT_EQ(echoed.data.size(), 29);
    // Length 29, type 1, position and time stamp 0, flags 0x0880 and the
    // rest 0.
    EXPECT_EQ(server.WaitLine("RECV 34"),
              "RECV 34 1d0100" + std::string(32, '0') + "8008" + std::string(18, '0'));

    // Close reports nothing and forgets who logged in.
    session->Close();
    Frame();
    EXPECT_EQ(Eval("#disconnects"), "0");
    EXPECT_EQ(session->LinkID.load(), 0);
    EXPECT_TRUE(session->UserName.empty());
    EXPECT_FALSE(LoggedSomething(kPassword));
}

INSTANTIATE_TEST_SUITE_P(Loopback, GameSessionLoginTest,
                         ::testing::Values(LoginCase{"127.0.0.1", 0}, LoginCase{"::1", 0},
                                           LoginCase{"127.0.0.1", 0x10}, LoginCase{"::1", 0x10}),
                         [](const auto& info)
                         {
                             return std::string(info.param.host[0] == ':' ? "v6" : "v4") +
                                    (info.param.algo != 0 ? "Uncompressed" : "Compressed");
                         });

// The Response's body stream, its frame and the send buffer held the
// password: once it is sent, none of them (freed or kept) still does.
TEST_F(GameSessionTest, ThePasswordIsWipedFromEveryBufferOnceSent)
{
    GameServer server("127.0.0.1");
    {
        const FreedMemoryWatch watch(kPassword);
        Login(server, "127.0.0.1", 0);
        EXPECT_EQ(FreedMemoryWatch::Hits(), 0u) << "a freed block held the password";
    }
    const std::shared_ptr<VEXO::IO::Session> link = session->NetMan->GetSession();
    ASSERT_NE(link, nullptr);
    const std::string password = kPassword;
    std::lock_guard guard(link->ilock);
    for (const VEXO::Common::Octets* buffer : {&link->obuffer, &link->ibuffer, &link->isecbuf})
    {
        const auto& storage = *buffer->buffer();
        EXPECT_EQ(std::search(storage.begin(), storage.end(), password.begin(), password.end()),
                  storage.end());
    }
}

TEST_F(GameSessionTest, RefusedVersionSendsNoResponse)
{
    GameServer server("127.0.0.1");
    ASSERT_EQ(Run("acceptVersion = false"), "ok");
    session->ConnectToServer("127.0.0.1", server.Port(), "player-one", kPassword);
    auto challenge = NextProtocol(1);
    ASSERT_NE(challenge, nullptr);
    EXPECT_FALSE(session->OnPrtc_Challenge(*challenge->GetData()));
    // The first thing the server receives is the marker sent afterwards.
    ASSERT_EQ(Run("session:SendLuaProtocol(77, OctetsStream.OctetsStream())"), "ok");
    EXPECT_EQ(server.WaitLine("RECV"), "RECV 77 ");
}

TEST_F(GameSessionTest, GarbledChallengeIsAFailedStep)
{
    GameServer server("127.0.0.1");
    session->ConnectToServer("127.0.0.1", server.Port(), "player-one", kPassword);
    ASSERT_TRUE(PumpUntil([&] { return Connected(); }));
    VEXO::Common::OctetsStream garbled;
    garbled.push_bytes(std::vector<std::uint8_t>{0x05, 1, 2});
    EXPECT_FALSE(session->OnPrtc_Challenge(garbled));
    VEXO::Common::OctetsStream empty;
    EXPECT_ANY_THROW(session->OnPrtc_KeyExchange(empty));
}

// Scripts that declare their globals: a globals table whose look-up of a
// missing name raises. The login goes on without OnChallengeCheckVersion;
// a lost link found while OnDisConnect is missing is logged and reported
// once the function exists.
constexpr const char* kStrictGlobals = R"lua(
    OnDisConnect = nil
    OnChallengeCheckVersion = nil
    setmetatable(_G, {__index = function(_, name) error("undeclared " .. name, 0) end})
)lua";

TEST_F(GameSessionTest, StrictGlobalsWithoutTheVersionCheckStillLogIn)
{
    GameServer server("127.0.0.1");
    ASSERT_EQ(Run(kStrictGlobals), "ok");
    session->ConnectToServer("127.0.0.1", server.Port(), "player-one", kPassword);
    ASSERT_TRUE(PumpUntil([&] { return Connected(); }));
    auto challenge = NextProtocol(1);
    ASSERT_NE(challenge, nullptr);
    EXPECT_TRUE(session->OnPrtc_Challenge(*challenge->GetData()));
    EXPECT_EQ(server.WaitLine("LOGIN"), "LOGIN player-one 1 0 1");
    EXPECT_TRUE(LoggedSomething("OnChallengeCheckVersion failed: unprotected error in call to Lua API "
                                "(undeclared OnChallengeCheckVersion)"));
}

TEST_F(GameSessionTest, StrictGlobalsKeepTheLostLinkUntilOnDisConnectExists)
{
    GameServer server("127.0.0.1", {"--fault", "close-early"});
    ASSERT_EQ(Run(kStrictGlobals), "ok");
    session->ConnectToServer("127.0.0.1", server.Port(), "player-one", kPassword);
    ASSERT_TRUE(PumpUntil([&] { return LoggedSomething("(undeclared OnDisConnect)"); }));
    for (int i = 0; i < 3; ++i)
        Frame(0.5f);
    EXPECT_EQ(Eval("#disconnects"), "0");
    ASSERT_EQ(Run("rawset(_G, 'OnDisConnect', function(code) disconnects[#disconnects + 1] = code end)"),
              "ok");
    Frame();
    EXPECT_EQ(Eval("#disconnects"), "1");
    EXPECT_EQ(Eval("disconnects[1]"), "1");
    for (int i = 0; i < 20; ++i)
        Frame(0.5f);
    EXPECT_EQ(Eval("#disconnects"), "1");
}

// A server that goes away: one OnDisConnect(1), after the frames that came
// before a bad one were delivered.
struct LossCase
{
    const char* fault;
    int deliveredType;
    const char* logged;
};

class GameSessionLossTest : public GameSessionTest, public ::testing::WithParamInterface<LossCase>
{
};

TEST_P(GameSessionLossTest, ReportsTheLostLinkOnce)
{
    GameServer server("127.0.0.1", {"--fault", GetParam().fault});
    session->ConnectToServer("127.0.0.1", server.Port(), "player-one", kPassword);
    ASSERT_TRUE(PumpUntil([&] { return Eval("#disconnects") == "1"; }));
    EXPECT_EQ(Eval("disconnects[1]"), "1");
    if (GetParam().deliveredType != 0)
    {
        ASSERT_EQ(Run("t = session:GetProtocols()"), "ok");
        EXPECT_EQ(Eval("t[1]"), std::to_string(GetParam().deliveredType));
    }
    EXPECT_TRUE(LoggedSomething(GetParam().logged));
    for (int i = 0; i < 20; ++i)
        Frame(0.5f);
    EXPECT_EQ(Eval("#disconnects"), "1");
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

INSTANTIATE_TEST_SUITE_P(Faults, GameSessionLossTest,
                         ::testing::Values(LossCase{"close-early", 0, "closed by remote host"},
                                           LossCase{"bad-frame", 7, "Protocol Decode Invalid Type"}),
                         [](const auto& info)
                         { return info.param.deliveredType != 0 ? "BadFrame" : "RemoteClose"; });

// A compressed stream that turns corrupt: the frames after the bad token
// cannot be trusted, so the session closes, with one warning and one
// OnDisConnect(1).
TEST_F(GameSessionTest, CorruptCompressedStreamClosesTheSession)
{
    GameServer server("127.0.0.1", {"--fault", "corrupt-compression"});
    Login(server, "127.0.0.1", 0);
    ASSERT_TRUE(PumpUntil([&] { return Eval("#disconnects") == "1"; }));
    EXPECT_EQ(Eval("disconnects[1]"), "1");
    EXPECT_EQ(server.WaitLine("CLOSED"), "CLOSED");
    EXPECT_TRUE(LoggedSomething("MPPC: a copy outside the history"));
    for (int i = 0; i < 20; ++i)
        Frame(0.5f);
    EXPECT_EQ(Eval("#disconnects"), "1");
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

// A server that never answers the connect, or a refused port: the deadline
// of 5 s of game time reports OnDisConnect(2) once and ends the connect
// thread. The refusal is one warning with its reason; nothing reaches
// standard output.
class GameSessionDeadlineTest : public GameSessionTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(GameSessionDeadlineTest, ReportsAFailedConnectOnceAfterTheDeadline)
{
    FullListener listener;
    int port = listener.Port();
    if (!GetParam())
    {
        FullListener closed;
        port = closed.Port();
    }
    ::testing::internal::CaptureStdout();
    session->ConnectToServer("127.0.0.1", port, "player-one", kPassword);
    ASSERT_TRUE(PumpUntil([&] { return session->Overtime.Check.load(); }));
    // The refusal comes before game time runs on to the deadline, which
    // would close the session first.
    if (!GetParam())
    {
        ASSERT_TRUE(PumpUntil([&] { return !LinesWith("refused").empty(); }));
    }
    float gameTime = 0;
    while (Eval("#disconnects") == "0" && gameTime < 10)
    {
        Frame(0.25f);
        gameTime += 0.25f;
    }
    EXPECT_EQ(Eval("disconnects[1]"), "2");
    EXPECT_GE(gameTime, KTGameSession::ConnectDeadline);
    EXPECT_LE(gameTime, KTGameSession::ConnectDeadline + 0.5f);
    EXPECT_TRUE(LoggedSomething("OnOvertimeHappen: OT_Challenge"));
    for (int i = 0; i < 20; ++i)
        Frame(0.5f);
    EXPECT_EQ(Eval("#disconnects"), "1");
    EXPECT_FALSE(session->IsConnected.load());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(Errors().empty()) << Errors().front();
    if (!GetParam())
    {
        EXPECT_EQ(
            LinesWith("refused"),
            std::vector<std::string>{"Connect failed, error code 111 (Connection refused) to 127.0.0.1:" +
                                     std::to_string(port)});
    }
}

INSTANTIATE_TEST_SUITE_P(Loopback, GameSessionDeadlineTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "NeverAccepted" : "Refused"; });

TEST_F(GameSessionTest, KeepAliveTimeline)
{
    // The server answers the keep-alive at about 30 s and none after it: the
    // next goes out at about 60 s and the loss is found at about 90 s.
    // The tick clock moves with game time, a second a frame.
    std::atomic<double> clock{1000.0};
    KTUtility::SetTimeSource([&clock] { return clock.load(); });
    GameServer server("127.0.0.1", {"--fault", "one-keepalive"});
    session->ConnectToServer("127.0.0.1", server.Port(), "player-one", kPassword);
    ASSERT_TRUE(PumpUntil([&] { return Connected(); }));
    std::vector<int> sentAt;
    int lostAt = 0;
    for (int second = 1; second <= 100 && lostAt == 0; ++second)
    {
        const std::uint32_t before = session->NetMan->m_lastsend;
        clock = clock + 1.0;
        Frame(1.0f);
        if (session->NetMan->m_lastsend != before)
        {
            sentAt.push_back(second);
            ASSERT_EQ(server.WaitLine("KEEPALIVE"), "KEEPALIVE");
            if (sentAt.size() == 1)
            {
                const auto end = std::chrono::steady_clock::now() + 5s;
                while (!KTGameSession::KeepAliveAnswered(session->NetMan->m_lastsend,
                                                         session->NetMan->m_lastrecv) &&
                       std::chrono::steady_clock::now() < end)
                    std::this_thread::sleep_for(1ms);
            }
        }
        if (Eval("#disconnects") != "0")
            lostAt = second;
    }
    ASSERT_EQ(sentAt.size(), 2u);
    EXPECT_NEAR(sentAt[0], 30, 2);
    EXPECT_NEAR(sentAt[1], 60, 3);
    EXPECT_NEAR(lostAt, 90, 4);
    EXPECT_EQ(Eval("disconnects[1]"), "1");
}

TEST(KeepAliveAnsweredTest, ComparesTicksBySignedDifference)
{
    struct Case
    {
        std::uint32_t lastsend, lastrecv;
        bool answered;
    } const cases[] = {
        {1000, 1500, true},        {1000, 1000, true},         {1000, 900, false},         {1000, 0, false},
        {0xFFFFFF00u, 0x10, true}, {0x10, 0xFFFFFF00u, false}, {0x80000010u, 0x10, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KTGameSession::KeepAliveAnswered(c.lastsend, c.lastrecv), c.answered)
            << c.lastsend << " " << c.lastrecv;
}

TEST_F(GameSessionTest, CloseDuringTheStartOfAConnectDoesNotHang)
{
    // The connect thread is held up before it connects; Close and a second
    // connect during that time still stop it, and nothing opens afterwards.
    FullListener listener;
    KTGameSession::SetConnectHook([] { std::this_thread::sleep_for(100ms); });
    session->ConnectToServer("127.0.0.1", listener.Port(), "player-one", kPassword);
    session->ConnectToServer("127.0.0.1", listener.Port(), "player-one", kPassword);
    session->Close();
    EXPECT_EQ(session->NetMan->m_state.load(), VEXO::GameClient::STATE_CLOSED);
    EXPECT_EQ(session->NetMan->GetSession(), nullptr);

    // Nothing reported, neither now nor past the deadline.
    for (int i = 0; i < 30; ++i)
        Frame(0.5f);
    EXPECT_EQ(Eval("#disconnects"), "0");
}

TEST_F(GameSessionTest, SendsNothingWhileDisconnectedAndResetsAtAGameStop)
{
    EXPECT_TRUE(session->SendNetData(VEXO::KeepAlive()));
    VEXO::PlayerMove move;
    EXPECT_TRUE(session->SendGameData(move));
    EXPECT_EQ(Run("session:SendLuaProtocol(5, OctetsStream.OctetsStream())"), "ok");
    EXPECT_EQ(Eval("session:GetProtocolCount()"), "0");

    KTGameSession::GameDataSendFilterList[26] = 26;
    VEXO::KeepAlive::Lastsend = 12.0f;
    KTGameSession::KeepAliveCheckInterval = 10.0f;
    StopGameCleaner::ClearAll();
    EXPECT_TRUE(KTGameSession::GameDataSendFilterList.empty());
    EXPECT_EQ(VEXO::KeepAlive::Lastsend, 0.0f);
    EXPECT_EQ(KTGameSession::KeepAliveCheckInterval, 10.0f);
    EXPECT_NE(KTGameSession::Instance(), session);
}

} // namespace
