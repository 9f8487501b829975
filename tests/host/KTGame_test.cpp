// The game core: one instance made on first use and dropped by its reset,
// the frame step (input control, then the cool-downs) and the auto-connect
// countdown over the engine's real time.
#include "host/KTGame.h"

#include "EntryPointFixture.h"
#include "platform/engine/EngineFixture.h"
#include "support/ManualTimeSource.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

// A filter that runs the given step.
class StepFilter : public KTInputFilter
{
public:
    // The step is moved into m_step and Tick() hands back its result unchanged, so a test decides
    // through its lambda whether input control succeeds or fails in a frame.
    StepFilter(KTInputCtrl& ctrl, std::function<bool(float)> step)
        : KTInputFilter(e_InputFilter_Type::INPUTFILTER_TYPE_INVALID, ctrl), m_step(std::move(step))
    {
    }
    bool Tick(float deltaTime) override { return m_step(deltaTime); }

private:
    std::function<bool(float)> m_step;
};

// Passes ownership of a new StepFilter to the input control. The steps used below capture test
// locals by reference, so no frame may run the filter once the test body has returned.
void SetFilter(KTInputCtrl& ctrl, std::function<bool(float)> step)
{
    ctrl.SetCurFilter(std::make_unique<StepFilter>(ctrl, std::move(step)));
}

class KTGameTest : public EngineTesting::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // Drops an instance that an earlier test may have left, so each test begins with a new
        // game core.
        KTGame::ClearStaticState();
    }
    void TearDown() override
    {
        // The game core goes before the engine fixture is taken down, the reverse of the set-up
        // order.
        KTGame::ClearStaticState();
        EngineFixture::TearDown();
    }

    // Keeps only the message texts, in the order they were logged. A test that cares about the
    // type reads m_logs directly.
    std::vector<std::string> Logged() const
    {
        std::vector<std::string> texts;
        for (const auto& message : m_logs)
            texts.push_back(message.condition);
        return texts;
    }

    ManualTimeSource m_time;
};

TEST_F(KTGameTest, InstanceIsMadeOnceUntilTheReset)
{
    KTGame& game = KTGame::Instance();
    EXPECT_EQ(&KTGame::Instance(), &game);
    // Cool-down 1 is a marker: when the lookup gives null after the reset, the time manager cannot
    // be the old one. The reference `game` belongs to the dropped instance from then on, so the
    // later checks call Instance() again.
    game.TimeMgr.SetCoolDownData(1, 1.0f, 1.0f);
    KTGame::ClearStaticState();
    // A new game core with a new time manager.
    EXPECT_EQ(KTGame::Instance().TimeMgr.GetCoolDownData(1), nullptr);
    EXPECT_EQ(KTGame::Instance().AutoConnectTTL, 0.0f);
}

TEST_F(KTGameTest, TickRunsInputControlBeforeTheCoolDowns)
{
    KTGame& game = KTGame::Instance();
    game.TimeMgr.SetCoolDownData(1, 1.0f, 1.0f);
    std::vector<float> seenByInput;
    // The filter samples cool-down 1 while input control is running. Had the cool-downs been
    // ticked first, it would record 0.75 instead of 1.0.
    SetFilter(game.InputCtrl,
              [&](float dt)
              {
                  seenByInput.push_back(dt);
                  seenByInput.push_back(game.TimeMgr.GetCoolDownData(1)->CurTime);
                  return true;
              });
    EXPECT_TRUE(game.Tick(0.25f));
    EXPECT_EQ(seenByInput, (std::vector<float>{0.25f, 1.0f}));
    // The same frame then takes its 0.25 off: 1.0 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(game.TimeMgr.GetCoolDownData(1)->CurTime, 0.75f);
    EXPECT_TRUE(Logged().empty());
}

TEST_F(KTGameTest, FailedInputTickIsLoggedAndTheFrameGoesOn)
{
    KTGame& game = KTGame::Instance();
    EXPECT_TRUE(game.InputCtrl.Init());
    EXPECT_TRUE(game.Tick(0.25f)); // the main filter
    game.TimeMgr.SetCoolDownData(1, 1.0f, 1.0f);
    // Replaces the filter that the first frame ran with, so the failure belongs to the next Tick()
    // alone. Logged() is compared as a whole list, which also requires the first frame to have
    // logged nothing.
    SetFilter(game.InputCtrl, [](float) { return false; });
    // Tick() still returns true: a false from the filter costs a log line, not the frame. The
    // cool-down value of 0.75 below shows that the steps after input control ran too.
    EXPECT_TRUE(game.Tick(0.25f));
    EXPECT_EQ(Logged(), (std::vector<std::string>{"Failed to tick input control"}));
    EXPECT_EQ(m_logs.at(0).type, Ostrel::LogType::Log);
    EXPECT_FLOAT_EQ(game.TimeMgr.GetCoolDownData(1)->CurTime, 0.75f);
    EXPECT_TRUE(game.LateTick(0.25f));
    EXPECT_TRUE(game.Render());
}

TEST_F(KTGameTest, AutoConnectCountsDownByRealTimeAndLoopsItsChecker)
{
    KTGame& game = KTGame::Instance();
    game.InitAutoConnect();
    game.AutoConnectTTL = 3.0f;
    // Ten seconds is well over the 3 s countdown. If the first update measured from some earlier
    // moment, the countdown would drop to 0 at once; instead that call only sets the point from
    // which later ones measure.
    m_clock->AdvanceRealTime(10.0);
    game.UpdateAutoConnect(); // the first update measures nothing
    EXPECT_FLOAT_EQ(game.AutoConnectTTL, 3.0f);

    struct Step
    {
        double advance;
        // Traced from 3.0: minus 1.0 gives 2.0, minus 0.5 gives 1.5, minus 5.0 stops at 0 rather
        // than -3.5, and a further second leaves it at 0.
        float ttl;
    } const steps[] = {{1.0, 2.0f}, {0.5, 1.5f}, {5.0, 0.0f}, {1.0, 0.0f}};
    for (const Step& s : steps)
    {
        m_clock->AdvanceRealTime(s.advance);
        game.UpdateAutoConnect();
        EXPECT_FLOAT_EQ(game.AutoConnectTTL, s.ttl) << s.advance;
    }
    // The 2 s checker completed within the 5 s step and, looping, counts on
    // from the last step's 1 s.
    EXPECT_TRUE(game.AutoConnectChecker.Tick(1.0f));
    // This tick is the first second of a new 2 s period, so it reports false, and the next one
    // completes the period.
    EXPECT_FALSE(game.AutoConnectChecker.Tick(1.0f));
    EXPECT_TRUE(game.AutoConnectChecker.Tick(1.0f));
}

class KTGameFrameTest : public EntryPointFixture
{
protected:
    void SetUp() override
    {
        EntryPointFixture::SetUp();
        // The base set-up runs first and the reset second, so StartGame() meets no game core from
        // an earlier test.
        KTGame::ClearStaticState();
    }
    void TearDown() override
    {
        KTGame::ClearStaticState();
        EntryPointFixture::TearDown();
    }

    ManualTimeSource m_time;
};

TEST_F(KTGameFrameTest, FrameLoopTicksTheGameCoreWithTheFrameDelta)
{
    StartGame(kPrintingGame);
    KTGame& game = KTGame::Instance();
    game.TimeMgr.SetCoolDownData(1, 1.0f, 1.0f);
    std::vector<float> inputDeltas;
    // Installed after StartGame(), so inputDeltas records just the frames run by RunFrames(2).
    SetFilter(game.InputCtrl,
              [&](float dt)
              {
                  inputDeltas.push_back(dt);
                  return true;
              });
    RunFrames(2);
    // Two entries for two frames: the loop ticks the core once per frame and passes 0.25 each
    // time. The cool-down agrees, with 1.0 - 2 * 0.25 = 0.5.
    EXPECT_EQ(inputDeltas, (std::vector<float>{0.25f, 0.25f}));
    EXPECT_FLOAT_EQ(game.TimeMgr.GetCoolDownData(1)->CurTime, 0.5f);
}

} // namespace
