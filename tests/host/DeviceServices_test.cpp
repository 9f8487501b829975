// The device components: shake sequences from synthetic accelerometer
// readings (with zero, NaN and huge times between readings), and the
// visibility of objects by platform and evaluation mode.
#include "host/ShakeDetector.h"
#include "host/UIVersionVisibility.h"
#include "luabridge/LuaState.h"
#include "platform/engine/Application.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Input.h"
#include "util/VersionMode.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

namespace
{

// Feeds hand-made readings to a ShakeDetector, directly or through Ostrel::Input, and counts the
// shakes in Lua: the detector calls the global OnShake, which raises the global shakes, and
// Shakes() reads it back. So the state in wLua::L must exist, with both globals defined, before a
// reading arrives. The second fixture sets the static overrides of VersionMode, activates a
// UIVersionVisibility and checks the active state and layer of the objects it controls.
class ShakeDetectorTest : public EngineTesting::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // A difference of 1.0 g is enough for a shake. The readings keep clear of the two time
        // limits: 0.02 s and 0.05 s lie below both 0.1 and 0.18, 0.2 s above both.
        ShakeDetector::SetParam(1.0f, 0.1f, 0.18f);
        wLua::L = std::make_unique<LuaState>();
        ASSERT_TRUE(wLua::L->DoString("shakes = 0 function OnShake() shakes = shakes + 1 end", true));
        m_detector = Ostrel::SceneObject::Create("ShakeDetector")->AddComponent<ShakeDetector>();
    }
    void TearDown() override
    {
        wLua::L.reset();
        EngineFixture::TearDown();
    }

    static int Shakes()
    {
        lua_State* L = wLua::L->L();
        LuaDLL::lua_getglobal(L, "shakes");
        const int shakes = LuaDLL::lua_tointeger(L, -1);
        // Takes off the value that lua_getglobal pushed; otherwise the check for an empty Lua
        // stack after a failing OnShake would see it.
        LuaDLL::lua_pop(L, 1);
        return shakes;
    }

    ShakeDetector* m_detector = nullptr;
};

TEST_F(ShakeDetectorTest, ShakeSequences)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Reading
    {
        float x;
        float dt;
    };
    struct Case
    {
        const char* what;
        std::vector<Reading> readings;
        int shakes;
    };
    // Readings are compared with older ones still in the window, not just with the previous one.
    // In the "old reading" case 1.2 and 0 differ enough, but 0.22 s lie between them, and the 0.6
    // left in the window is too close to 0. In the "after the quiet interval" case the step to 1.2
    // counts, 0.2 s pass, and the drop back to 0 within 0.02 s counts again.
    const Case cases[] = {
        {"1.2 g apart within the window", {{0, 0.02f}, {1.2f, 0.02f}}, 1},
        {"a second jolt inside the quiet interval", {{0, 0.02f}, {1.2f, 0.02f}, {0, 0.05f}}, 1},
        {"a second jolt after the quiet interval",
         {{0, 0.02f}, {1.2f, 0.02f}, {1.2f, 0.2f}, {1.2f, 0.02f}, {0, 0.02f}},
         2},
        {"exactly 1 g apart", {{0, 0.02f}, {1.0f, 0.02f}}, 1},
        {"less than 1 g apart", {{0, 0.02f}, {0.9f, 0.02f}}, 0},
        {"an old reading outside the window", {{1.2f, 0.02f}, {0.6f, 0.2f}, {0, 0.02f}}, 0},
        {"zero times between readings", {{0, 0}, {0, 0}, {1.2f, 0}}, 1},
        {"NaN times count as zero", {{0, nan}, {1.2f, nan}}, 1},
        {"an infinite time counts as zero", {{0, inf}, {0.5f, inf}, {1.2f, inf}}, 1},
        {"a negative time counts as zero", {{0, -5.0f}, {1.2f, -5.0f}}, 1},
        {"a huge time ends the quiet interval at once",
         {{0, 0.02f}, {1.2f, 0.02f}, {0, 1e30f}, {0, 0.02f}, {1.2f, 0.02f}},
         2},
    };
    for (const Case& c : cases)
    {
        // A new detector and a new Lua state, so that neither queued readings nor the count carry
        // over from the previous case.
        SetUp();
        for (const Reading& r : c.readings)
            m_detector->OnOneAccelerationEvent({{r.x, 0.0f, 0.0f}, r.dt});
        EXPECT_EQ(Shakes(), c.shakes) << c.what;
        TearDown();
    }
    // The last case has torn everything down, and gtest calls TearDown once more after the body,
    // so it needs a fixture that is set up.
    SetUp();
}

TEST_F(ShakeDetectorTest, ReadingsWithoutTimeCannotGrowTheQueueWithoutBound)
{
    // With zero time between them no reading ever grows old enough to leave the window, so only
    // the cap can limit the queue.
    for (int i = 0; i < 10000; ++i)
        m_detector->OnOneAccelerationEvent({{0.0f, 0.0f, 0.0f}, 0.0f});
    EXPECT_LE(m_detector->QueuedEventCount(), ShakeDetector::MaxQueuedEvents);
    // At the cap the detector must still hold an older reading to compare with: 0 against 2 on the
    // y axis is a shake.
    m_detector->OnOneAccelerationEvent({{0.0f, 2.0f, 0.0f}, 0.0f});
    EXPECT_EQ(Shakes(), 1);
}

TEST_F(ShakeDetectorTest, TheFramesReadingsReachTheComponent)
{
    Ostrel::Input::AddAccelerationEvent({{0.0f, 0.0f, 0.0f}, 0.02f});
    Ostrel::Input::AddAccelerationEvent({{0.0f, 0.0f, 1.5f}, 0.02f});
    RunFrames(2);
    EXPECT_EQ(Shakes(), 1);
    ASSERT_TRUE(wLua::L->DoString("function OnShake() error('no handler') end", true));
    Ostrel::Input::AddAccelerationEvent({{0.0f, 0.0f, 0.0f}, 0.5f}); // uses up the quiet interval
    Ostrel::Input::AddAccelerationEvent({{0.0f, 0.0f, 0.0f}, 0.02f});
    Ostrel::Input::AddAccelerationEvent({{0.0f, 0.0f, 1.5f}, 0.02f});
    RunFrames(1);
    // The error raised in OnShake must leave nothing behind on the Lua stack.
    EXPECT_EQ(LuaDLL::lua_gettop(wLua::L->L()), 0);
    ASSERT_FALSE(m_logs.empty());
    EXPECT_NE(m_logs.back().condition.find("no handler"), std::string::npos) << "a failing OnShake is logged";
}

class UIVersionVisibilityTest : public EngineTesting::EngineFixture
{
protected:
    // The overrides are static and would otherwise decide the platform and mode of later tests.
    void TearDown() override
    {
        VersionMode::ForcedPlatform = VersionMode::Platform::DEFAULT;
        VersionMode::ForceEvaluationMode = false;
        EngineFixture::TearDown();
    }
};

TEST_F(UIVersionVisibilityTest, PlatformAndModeChooseTheFlag)
{
    using P = VersionMode::Platform;
    struct Case
    {
        P platform;
        bool evaluation;
        int shownFlag; // index of the one flag set: iOSEval, iOSNormal, AndroidEval, AndroidNormal,
                       // WinNormal, WinEval
        bool shown;
    };
    // A row whose flag does not belong to its platform and mode expects hidden objects: Android in
    // evaluation mode with just AndroidNormal (3) set shows nothing.
    const Case cases[] = {
        {P::ANDROID, true, 2, true},  {P::ANDROID, true, 3, false}, {P::ANDROID, false, 3, true},
        {P::IOS, true, 0, true},      {P::IOS, false, 1, true},     {P::IOS, false, 0, false},
        {P::WINDOWS, false, 4, true}, {P::WINDOWS, true, 5, true},  {P::WINDOWS, true, 4, false},
    };
    for (const Case& c : cases)
    {
        VersionMode::ForcedPlatform = c.platform;
        VersionMode::ForceEvaluationMode = c.evaluation;
        Ostrel::SceneObject* holder = Ostrel::SceneObject::Create("Holder");
        Ostrel::SceneObject* a = Ostrel::SceneObject::Create("A");
        Ostrel::SceneObject* b = Ostrel::SceneObject::Create("B");
        // Kept inactive until the object list and the flag are filled in, so that the component is
        // activated with both in place.
        holder->SetActive(false);
        auto* visibility = holder->AddComponent<UIVersionVisibility>();
        // The empty handle in the middle must be passed over without keeping b from being updated.
        visibility->ControlledObjects = {
            Ostrel::Handle<Ostrel::SceneObject>(a), {}, Ostrel::Handle<Ostrel::SceneObject>(b)};
        // The order must match the indices of shownFlag; for Windows the normal flag comes before
        // the evaluation one.
        void (UIVersionVisibility::*const setters[])(bool) = {
            &UIVersionVisibility::set_iOSEvaluationShow,     &UIVersionVisibility::set_iOSNormalShow,
            &UIVersionVisibility::set_AndroidEvaluationShow, &UIVersionVisibility::set_AndroidNormalShow,
            &UIVersionVisibility::set_WindowsNormalShow,     &UIVersionVisibility::set_WindowsEvaluationShow};
        (visibility->*setters[c.shownFlag])(true);
        holder->SetActive(true);
        RunFrames(1);
        for (Ostrel::SceneObject* obj : {a, b})
        {
            EXPECT_EQ(obj->ActiveSelf(), c.shown) << static_cast<int>(c.platform) << " " << c.shownFlag;
            EXPECT_EQ(obj->Layer(), c.shown ? 5 : 31);
        }
    }
}

} // namespace
