// The host's movement synchronisation: the commands it sends, as the bytes
// of the game data through the network library's stream, for the first
// step, the throttle with starts, stops and jumps, the start-of-move pair,
// forced syncs, the calibration and the client-move switch; the field
// conversions; and one run against the tests' own game server.
#include "host/KTDebug.h"
#include "host/KTTimeManager.h"
#include "net/KTGameSession.h"
#include "net/vexo/CommonData.h"
#include "net/vexo/GameClient.h"
#include "net/vexo/GameProtocols.h"
#include "net/vexo/common/OctetsStream.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "support/GameServer.h"
#include "util/StopGameCleaner.h"
#include "world/KTObjectComponent.h"
#include "world/KTObjectMoveSync.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Flags = KTObjectMoveSync;
using JumpOp = KTObjectMoveSync::JumpOp;
using Ostrel::Vector3;

// The game data protocol's body of a command, as hex.
std::string GameDataHex(const VEXO::PlayerMove& cmd)
{
    VEXO::GameDataSend p;
    VEXO::GameClient::EncodeCommand(cmd, p.data);
    VEXO::Common::OctetsStream os;
    p.marshal(os);
    std::string hex;
    for (const std::uint8_t byte : os.Bytes())
    {
        char b[3];
        std::snprintf(b, sizeof b, "%02x", static_cast<unsigned>(byte));
        hex += b;
    }
    return hex;
}

class MoveSyncTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Ostrel::Engine::Instance().Reset();
        KTTimeManager::MoveStampSn = 7;
        KTObjectMoveSync::SetCommandSink([this](const VEXO::PlayerMove& cmd) { m_sent.push_back(cmd); });
        m_object = Ostrel::SceneObject::Create("Host");
        m_sync = std::make_unique<KTObjectMoveSync>(m_object->GetTransform());
    }
    void TearDown() override
    {
        m_sync.reset();
        Ostrel::Object::DestroyImmediate(m_object);
        KTObjectMoveSync::SetCommandSink({});
        m_sent.clear();
        KTObjectMoveSync::ClearStaticState();
        KTTimeManager::MoveStampSn = 0;
        Ostrel::Engine::Instance().Reset();
    }
    // One frame of 1/8 s of game time (exact in binary).
    void Frame(float seconds = 0.125f)
    {
        static_cast<Ostrel::ManualClock&>(Ostrel::Engine::Instance().GetClock()).SetFrameDelta(seconds);
        Ostrel::Engine::Instance().RunFrame();
    }
    // The flags of the commands sent since the last call.
    std::vector<int> TakeFlags()
    {
        std::vector<int> flags;
        for (const VEXO::PlayerMove& cmd : m_sent)
            flags.push_back(cmd.flags);
        m_sent.clear();
        return flags;
    }

    Ostrel::SceneObject* m_object = nullptr;
    std::unique_ptr<KTObjectMoveSync> m_sync;
    std::vector<VEXO::PlayerMove> m_sent;
};

TEST_F(MoveSyncTest, FirstStepGoesOutStandingWithTheLongestUseTime)
{
    Frame();
    m_object->GetTransform()->SetLocalPosition(Vector3(0, 0, 5));
    m_sync->SyncMove(false, 3.0f);
    ASSERT_EQ(m_sent.size(), 1u);
    // Type 1; pos (0, 0, 5); timestamp 0 (no server time yet); stop; move
    // direction +z from the zero position; use time 999; speed 3 x 256;
    // move stamp 7; no face direction.
    EXPECT_EQ(GameDataHex(m_sent[0]), "1b"
                                      "0100"
                                      "00000000"
                                      "00000000"
                                      "0000a040"
                                      "00000000"
                                      "4000"
                                      "0040"
                                      "e703"
                                      "0003"
                                      "07");
}

TEST_F(MoveSyncTest, ThrottlesStepsButSendsStartsStopsAndJumps)
{
    struct Step
    {
        bool moving;
        JumpOp op;
        std::vector<int> flags; // sent by this step
        std::vector<int> useTimes;
    };
    constexpr int walk = Flags::GP_MOVE_WALK, stop = Flags::GP_MOVE_STOP, start = Flags::GP_MOVE_START_MOVE;
    const Step steps[] = {
        // 0.25 s: the start-of-move command one frame back, then the step.
        {true, JumpOp::None, {start | walk, walk}, {0, 125}},
        {true, JumpOp::None, {}, {}},        // 0.125 s after the last command
        {true, JumpOp::None, {}, {}},        // 0.25 s
        {true, JumpOp::None, {}, {}},        // 0.375 s
        {true, JumpOp::None, {walk}, {500}}, // 0.5 s: past the interval
        {true, JumpOp::JumpStart, {walk | Flags::GP_MOVE_STARTJUMP | Flags::GP_MOVE_JUMPING}, {125}},
        {true, JumpOp::None, {}, {}},
        {true, JumpOp::JumpLand, {walk | Flags::GP_MOVE_JUMPLAND}, {250}},
        {false, JumpOp::None, {stop}, {125}},
        {false, JumpOp::None, {}, {}},
        {true, JumpOp::None, {start | walk, walk}, {125, 125}},
    };
    Frame();
    m_sync->Calibrate(Vector3());
    for (std::size_t i = 0; i < std::size(steps); ++i)
    {
        Frame();
        m_sync->SyncMoveEx(steps[i].moving, 2.0f, steps[i].op, Vector3(0, 0, static_cast<float>(i)), 0x4000);
        std::vector<int> useTimes;
        for (const VEXO::PlayerMove& cmd : m_sent)
            useTimes.push_back(cmd.use_time);
        EXPECT_EQ(useTimes, steps[i].useTimes) << "step " << i;
        EXPECT_EQ(TakeFlags(), steps[i].flags) << "step " << i;
    }
}

TEST_F(MoveSyncTest, StartOfMoveGoesOutFromTheLastSentPositionWithoutSpeed)
{
    Frame();
    m_sync->Calibrate(Vector3(1, 0, 1));
    Frame();
    m_sync->SyncMoveEx(true, 5.5f, JumpOp::None, Vector3(1, 0, 2), 0x4000);
    ASSERT_EQ(m_sent.size(), 2u);
    // Pos (1, 0, 1), walk + start, both directions forward (+z), use time
    // 0 (one frame back from now is the calibration's time), speed 0.
    EXPECT_EQ(GameDataHex(m_sent[0]), "1b0100"
                                      "0000803f000000000000803f"
                                      "00000000"
                                      "8100"
                                      "0040"
                                      "0000"
                                      "0000"
                                      "07");
    // The step: pos (1, 0, 2), use time 125, speed 5.5 in 8.8.
    EXPECT_EQ(GameDataHex(m_sent[1]), "1b0100"
                                      "0000803f0000000000000040"
                                      "00000000"
                                      "8000"
                                      "0040"
                                      "7d00"
                                      "8005"
                                      "07");
}

TEST_F(MoveSyncTest, FirstMovingStepBeforeCalibrateStartsAtTheZeroPosition)
{
    Frame();
    m_sync->SyncMoveEx(true, 1.0f, JumpOp::None, Vector3(3, 0, 4), 0x1234);
    ASSERT_EQ(m_sent.size(), 2u);
    EXPECT_EQ(m_sent[0].flags, Flags::GP_MOVE_START_MOVE | Flags::GP_MOVE_WALK);
    EXPECT_EQ(Vector3(m_sent[0].x, m_sent[0].y, m_sent[0].z), Vector3());
    EXPECT_EQ(m_sent[0].use_time, 999);
    // The step keeps its given direction, which differs from the face.
    EXPECT_EQ(m_sent[1].flags, Flags::GP_MOVE_WALK | Flags::GP_MOVE_DIR_DIFF);
    EXPECT_EQ(m_sent[1].move_dir, 0x1234);
    EXPECT_EQ(m_sent[1].face_dir, 0x4000);
    EXPECT_EQ(Vector3(m_sent[1].x, m_sent[1].y, m_sent[1].z), Vector3(3, 0, 4));
    EXPECT_EQ(m_sent[1].use_time, 125);
}

TEST_F(MoveSyncTest, ForceSyncSendsTheLastStateOncePerGameTime)
{
    struct Case
    {
        const char* name;
        bool stepBefore; // a moving step in the frame before the forced ones
        Vector3 pos;
        int flags;
        int speed;
    } const cases[] = {
        // The reported step's position, one frame back; no backfill.
        {"earlier step", true, Vector3(0, 0, 2), Flags::GP_MOVE_WALK, 512},
        // No step: the object's own position, standing, now.
        {"no step", false, Vector3(0, 0, 9), Flags::GP_MOVE_STOP, 0},
    };
    for (const Case& c : cases)
    {
        TearDown();
        SetUp();
        m_object->GetTransform()->SetLocalPosition(Vector3(0, 0, 9));
        Frame();
        m_sync->Calibrate(Vector3());
        Frame();
        Frame();
        if (c.stepBefore)
        {
            m_sync->SyncMoveEx(true, 2.0f, JumpOp::None, Vector3(0, 0, 2), 0x4000);
            m_sent.clear();
            // Past the interval, so that the forced command is the only one.
            for (int i = 0; i < 4; ++i)
                Frame();
        }
        m_sync->ForceSyncMove();
        m_sync->ForceSyncMove();
        ASSERT_EQ(m_sent.size(), 1u) << c.name;
        EXPECT_EQ(m_sent[0].flags, c.flags) << c.name;
        EXPECT_EQ(m_sent[0].speed, c.speed) << c.name;
        EXPECT_EQ(Vector3(m_sent[0].x, m_sent[0].y, m_sent[0].z), c.pos) << c.name;
    }
}

TEST_F(MoveSyncTest, ClientMoveSendsNothingButRecordsTheStep)
{
    Ostrel::SceneObject* entry = Ostrel::SceneObject::Create("Debug");
    KTDebug* debug = entry->AddComponent<KTDebug>();
    ASSERT_EQ(KTDebug::Instance(), debug);
    debug->IsClientMove = true;
    Frame();
    m_sync->SyncMoveEx(true, 2.0f, JumpOp::None, Vector3(0, 0, 3), 0x4000);
    Frame();
    m_sync->ForceSyncMove();
    EXPECT_TRUE(m_sent.empty());
    debug->IsClientMove = false;
    // The last sent state stayed: the first step then goes out with its
    // start-of-move command, and a forced sync carries the recorded step.
    m_sync->ForceSyncMove();
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].flags, Flags::GP_MOVE_WALK);
    EXPECT_EQ(m_sent[0].use_time, 999);
    EXPECT_EQ(Vector3(m_sent[0].x, m_sent[0].y, m_sent[0].z), Vector3(0, 0, 3));
    Ostrel::Object::DestroyImmediate(entry);
}

TEST_F(MoveSyncTest, TheComponentMakesOneSynchroniserAndForcesOnlyForTheHost)
{
    KTObjectComponent* component = m_object->AddComponent<KTObjectComponent>();
    const std::shared_ptr<KTObjectMoveSync> sync = component->GetHostMoveSync();
    EXPECT_EQ(component->GetHostMoveSync(), sync);
    Frame();
    component->ForceSyncMove();
    EXPECT_TRUE(m_sent.empty());
    component->IsHost = true;
    component->ForceSyncMove();
    EXPECT_EQ(TakeFlags(), std::vector<int>{Flags::GP_MOVE_STOP});
}

TEST_F(MoveSyncTest, SyncIntervalIsResetAtAGameStop)
{
    KTObjectMoveSync::SetSyncInterval(2.0f);
    StopGameCleaner::ClearAll();
    EXPECT_EQ(KTObjectMoveSync::GetSyncInterval(), 0.4f);
}

TEST(MoveCmdTest, ConvertsDirectionsTimesAndSpeeds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        std::uint16_t movedir, facedir;
        float usedTime, speed;
        bool dirDiff;
        std::uint16_t useTime, speed88;
    } const cases[] = {
        {0xFFFE, 0x0001, 0.1f, 1.0f, true, 100, 256}, // close, but 65533 apart as numbers
        {100, 103, 0.0004f, 5.5f, false, 1, 1408},
        {100, 104, -0.5f, 0.0f, true, 0, 0},
        {104, 100, nan, nan, true, 0, 0},
        {0, 0, inf, -1.0f, false, 999, 0},
        {0, 0, 1e30f, 255.99f, false, 999, 65533},
        {0, 0, 0.999f, 255.996f, false, 999, 65535},
        {0, 0, 0.0f, 300.0f, false, 0, 65535},
        {0, 0, 0.0f, inf, false, 0, 65535},
    };
    for (const Case& c : cases)
    {
        const VEXO::PlayerMove cmd =
            KTObjectMoveSync::MakeMoveCmd(true, Vector3(), c.movedir, c.facedir, c.speed, 0, c.usedTime);
        EXPECT_EQ((cmd.flags & Flags::GP_MOVE_DIR_DIFF) != 0, c.dirDiff) << c.movedir << " " << c.facedir;
        EXPECT_EQ(cmd.use_time, c.useTime) << c.usedTime;
        EXPECT_EQ(cmd.speed, c.speed88) << c.speed;
    }
    // With the face direction the command is two bytes longer on the wire.
    const VEXO::PlayerMove cmd = KTObjectMoveSync::MakeMoveCmd(false, Vector3(), 0xFFFE, 0x0001, 0, 0, 0);
    EXPECT_EQ(GameDataHex(cmd), "1d0100"
                                "00000000000000000000000000000000"
                                "4008"
                                "feff"
                                "0000"
                                "0000"
                                "00"
                                "0100");
}

} // namespace

namespace
{

// The steps of a logged-in host reach the tests' own game server as game
// data holding player_move commands.
TEST(MoveSyncServerTest, StepsReachTheGameServer)
{
    using namespace std::chrono_literals;
    ::setenv("KT_TEST_PASSWORD", "pw", 1);
    Ostrel::EngineLog::SetEchoToStderr(false);
    Ostrel::Engine::Instance().Reset();
    GameServer server("127.0.0.1");
    // Frames without game time until the login is done, then one of 1/8 s.
    auto& clock = static_cast<Ostrel::ManualClock&>(Ostrel::Engine::Instance().GetClock());
    clock.SetFrameDelta(0.0f);
    std::shared_ptr<KTGameSession> session = KTGameSession::Instance();
    auto frame = [&]
    {
        Ostrel::Engine::Instance().RunFrame();
        session->Tick(0.0f);
        session->CheckConnection();
    };
    auto pumpFor = [&](int type)
    {
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < end)
        {
            frame();
            // One take, so that nothing arriving meanwhile is cleared unseen.
            auto& taken = session->GetProtocols();
            for (const auto& p : taken)
                if (p->type == type)
                {
                    std::shared_ptr<VEXO::CommonData> found = p;
                    taken.clear();
                    return found;
                }
            taken.clear();
            std::this_thread::sleep_for(1ms);
        }
        return std::shared_ptr<VEXO::CommonData>();
    };
    session->ConnectToServer("127.0.0.1", server.Port(), "walker", "pw");
    auto challenge = pumpFor(1);
    ASSERT_NE(challenge, nullptr);
    ASSERT_TRUE(session->OnPrtc_Challenge(*challenge->GetData()));
    auto exchange = pumpFor(2);
    ASSERT_NE(exchange, nullptr);
    ASSERT_TRUE(session->OnPrtc_KeyExchange(*exchange->GetData()));
    ASSERT_EQ(server.WaitLine("KEYEXCHANGE"), "KEYEXCHANGE 16");

    clock.SetFrameDelta(0.125f);
    Ostrel::Engine::Instance().RunFrame();
    Ostrel::SceneObject* host = Ostrel::SceneObject::Create("Host");
    {
        KTObjectMoveSync sync(host->GetTransform());
        KTTimeManager::MoveStampSn = 3;
        sync.SyncMove(false, 0.0f);
        sync.SyncMoveEx(true, 5.5f, KTObjectMoveSync::JumpOp::None, Vector3(0, 0, 1), 0x4000);
    }
    KTTimeManager::MoveStampSn = 0;
    // The standing first step, the start-of-move command one frame back,
    // the step (used time: the frame of 1/8 s).
    const std::string lines[] = {
        "RECV 34 1b0100"
        "000000000000000000000000"
        "00000000"
        "4000"
        "0040"
        "e703"
        "0000"
        "03",
        "RECV 34 1b0100"
        "000000000000000000000000"
        "00000000"
        "8100"
        "0040"
        "0000"
        "0000"
        "03",
        "RECV 34 1b0100"
        "0000000000000000"
        "0000803f"
        "00000000"
        "8000"
        "0040"
        "7d00"
        "8005"
        "03",
    };
    for (const std::string& line : lines)
        EXPECT_EQ(server.WaitLine("RECV 34"), line);

    Ostrel::Object::DestroyImmediate(host);
    const std::shared_ptr<VEXO::GameClient> client = session->NetMan;
    session.reset();
    KTGameSession::ClearStaticState();
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (client->SessionCount() != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(client->SessionCount(), 0u);
    Ostrel::Engine::Instance().Reset();
    Ostrel::EngineLog::SetEchoToStderr(true);
}

} // namespace
