// The movement stick driven by scripts of pointer events.
#include "platform/canvas/Canvas.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "ui/VirtualJoystick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

using namespace Ostrel;

// A 200 x 200 screen; the stick covers it, its base ("Group") fills the
// stick and the knob is a square of side knobSize at the base's centre.
class VirtualJoystickTest : public EngineTesting::EngineFixture
{
protected:
    // Positions in the tests follow from this layout: with stickSize 200 the base's centre lies at
    // screen point (100, 100) and its edge is 100 pixels away, so a pointer at (150, 100) stands
    // for a raw axis of (0.5, 0).
    void Build(float stickSize, float knobSize)
    {
        Screen::SetSize(200, 200);
        SceneObject* root = SceneObject::Create("Root", TransformKind::RectLayout);
        root->AddComponent<Canvas>();
        SceneObject* stickObj =
            Area("Stick", root, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {stickSize, stickSize});
        m_group = Area("Group", stickObj, {0.0f, 0.0f}, {1.0f, 1.0f}, {}, {});
        m_knob = Area("Knob", m_group, {0.5f, 0.5f}, {0.5f, 0.5f}, {-knobSize / 2, -knobSize / 2},
                      {knobSize / 2, knobSize / 2});
        m_stick = stickObj->AddComponent<VirtualJoystick>();
        m_stick->_joystickGroup = Rect(m_group);
        m_stick->_joystickGraphic = Rect(m_knob);
        // The two references are assigned only after AddComponent, so switching the component off
        // and on lets its enable step run with both in place.
        m_stick->SetEnabled(false);
        m_stick->SetEnabled(true);
        // The five listeners write to one log, so a test can check the order between different
        // kinds of event, such as "auto off" coming before "press on".
        m_stick->onValueChange.AddListener([this](const Vector2& v) { Log("value " + Text(v)); });
        m_stick->onPress.AddListener([this](bool on) { Log(on ? "press on" : "press off"); });
        m_stick->onClick.AddListener([this] { Log("click"); });
        m_stick->onContinueForward.AddListener([this](bool on) { Log(on ? "forward on" : "forward off"); });
        m_stick->onSetAutoForward.AddListener([this](bool on) { Log(on ? "auto on" : "auto off"); });
        RunFrames(1);
        // Whatever the first frame reported is dropped, so each script starts from an empty log.
        m_log.clear();
    }

    // Anchors are fractions of the parent and offsets are pixels from those anchors. Anchors of
    // 0.5 with offsets of -20 and 20 give a centred 40-pixel square; anchors 0 to 1 with zero
    // offsets fill the parent.
    static SceneObject* Area(const std::string& name, SceneObject* parent, const Vector2& anchorMin,
                             const Vector2& anchorMax, const Vector2& offsetMin, const Vector2& offsetMax)
    {
        SceneObject* obj = SceneObject::Create(name, TransformKind::RectLayout);
        obj->GetTransform()->SetParent(parent->GetTransform(), false);
        RectLayoutTransform* rect = Rect(obj);
        rect->SetAnchorMin(anchorMin);
        rect->SetAnchorMax(anchorMax);
        rect->SetOffsetMin(offsetMin);
        rect->SetOffsetMax(offsetMax);
        return obj;
    }

    static RectLayoutTransform* Rect(SceneObject* obj)
    {
        return dynamic_cast<RectLayoutTransform*>(obj->GetTransform());
    }

    static std::string Text(const Vector2& v)
    {
        // Two decimals keep the expected texts short and hide float noise: 0.7071 is logged as
        // "0.71".
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.2f,%.2f", v.x, v.y);
        return buf;
    }

    void Log(const std::string& what) { m_log.push_back(what); }

    // One step of a pointer script: d(own), m(ove, a drag), u(p) at x, y,
    // or f: run x frames.
    struct Step
    {
        char op;
        // For an f step this is the frame count, and y is ignored.
        float x;
        float y;
    };

    void Play(const std::vector<Step>& steps)
    {
        // Each call makes new event data but keeps pointer id 1, so a press made in one call can
        // be continued by a drag in a later one.
        Events::PointerEventData data;
        data.SetPointerId(1);
        for (const Step& s : steps)
        {
            data.SetPosition({s.x, s.y});
            switch (s.op)
            {
            case 'd':
                m_stick->OnPointerDown(data);
                break;
            case 'm':
                m_stick->OnDrag(data);
                break;
            case 'u':
                m_stick->OnPointerUp(data);
                break;
            default:
                RunFrames(static_cast<int>(s.x));
            }
        }
    }

    VirtualJoystick* m_stick = nullptr;
    SceneObject* m_group = nullptr;
    SceneObject* m_knob = nullptr;
    std::vector<std::string> m_log;
};

TEST_F(VirtualJoystickTest, PointerScripts)
{
    struct Case
    {
        const char* name;
        bool relocation;
        bool autoForward;
        float knobSize;
        std::vector<Step> steps;
        std::vector<std::string> events;
        // Local position in pixels from the base's centre, read straight after the last step. No
        // frame runs after the release, so the spring-back has not yet moved the knob.
        Vector2 knobAfter;
    };
    // A drag to (150, 100) gives axis 0.5, and the default curve scales it by 0.5 to 0.25. A drag
    // to (200, 200) gives (1, 1), cut to length 1: 0.71 each way, knob at 70.71. That case has no
    // frame after the drag, so the drag itself reports; two further frames in the case before it
    // add just one more value. Both relocation cases use a 120-pixel knob, so presses 20 and 50
    // pixels from the centre both land on it and only the distance decides about the click.
    const Case cases[] = {
        {"tap on the knob",
         false,
         false,
         40.0f,
         {{'d', 100, 100}, {'f', 2, 0}, {'u', 100, 100}},
         {"press on", "press off", "click"},
         {0, 0}},
        {"drag then hold streams the output",
         false,
         false,
         40.0f,
         {{'d', 100, 100}, {'f', 1, 0}, {'m', 150, 100}, {'f', 2, 0}, {'u', 150, 100}},
         {"press on", "value 0.25,0.00", "value 0.25,0.00", "press off"},
         {50, 0}},
        {"a drag is clamped to the unit circle",
         false,
         false,
         40.0f,
         {{'d', 100, 100}, {'f', 1, 0}, {'m', 200, 200}, {'u', 200, 200}},
         {"press on", "value 0.71,0.71", "press off"},
         {70.71f, 70.71f}},
        {"press off the knob is no click",
         false,
         false,
         40.0f,
         {{'d', 150, 100}, {'u', 150, 100}},
         {"press on", "press off"},
         {50, 0}},
        {"relocation near home clicks",
         true,
         false,
         120.0f,
         {{'d', 120, 100}, {'u', 120, 100}},
         {"press on", "press off", "click"},
         {0, 0}},
        {"relocation beyond the click radius never clicks",
         true,
         false,
         120.0f,
         {{'d', 150, 100}, {'u', 150, 100}},
         {"press on", "press off"},
         {0, 0}},
        {"auto-run kept by a short drag from the knob",
         false,
         true,
         40.0f,
         {{'d', 100, 150}, {'f', 1, 0}, {'m', 140, 150}, {'u', 140, 150}},
         {"press on", "press off"},
         {0, 50}},
        {"auto-run cancelled by a long drag from the knob",
         false,
         true,
         40.0f,
         {{'d', 100, 150}, {'f', 1, 0}, {'m', 160, 150}, {'u', 160, 150}},
         {"press on", "auto off", "value 0.47,0.39", "press off"},
         {60, 50}},
        {"auto-run cancelled by a press on the base",
         false,
         true,
         40.0f,
         {{'d', 100, 50}, {'u', 100, 50}},
         {"auto off", "press on", "press off"},
         {0, -50}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Engine::Instance().Reset();
        Build(200.0f, c.knobSize);
        m_stick->_isRelocation = c.relocation;
        if (c.autoForward)
        {
            // Auto-run puts the knob 50 pixels above the centre, at screen point (100, 150), which
            // is where the first two auto-run scripts press. Dragging 40 pixels aside keeps the
            // run; 60 pixels ends it and reports axis (0.6, 0.5) times its length 0.78, that is
            // 0.47 and 0.39.
            m_stick->SetIsAutoForward(true);
            EXPECT_EQ(m_log, (std::vector<std::string>{"auto on"}));
            m_log.clear();
        }
        Play(c.steps);
        EXPECT_EQ(m_log, c.events);
        const Vector3& knob = m_knob->GetTransform()->LocalPosition();
        EXPECT_NEAR(knob.x, c.knobAfter.x, 0.01f);
        EXPECT_NEAR(knob.y, c.knobAfter.y, 0.01f);
        if (c.relocation)
        {
            EXPECT_EQ(m_group->GetTransform()->LocalPosition(), Vector3{}) << "back home";
        }
    }
}

TEST_F(VirtualJoystickTest, ReleasedKnobSpringsBack)
{
    // Must come before Build, which already runs a frame. At the 0.25 s frames used elsewhere the
    // factor would be 25 * 0.25 = 6.25, with no halving to observe.
    m_clock->SetFrameDelta(0.02f);
    Build(200.0f, 40.0f);
    Play({{'d', 150, 100}, {'u', 150, 100}});
    // 25 per second at 0.02 s a frame halves the axis each frame.
    const float expected[] = {0.25f, 0.125f, 0.0625f, 0.03125f, 0.015625f, 0.0f};
    for (float x : expected)
    {
        RunFrames(1);
        EXPECT_NEAR(m_stick->RawAxis().x, x, 1e-6f);
    }
    // Exact comparisons on purpose: the last step goes from 0.015625 to zero instead of 0.0078125,
    // so the stick snaps to rest and does not creep towards it.
    EXPECT_EQ(m_stick->RawAxis().y, 0.0f);
    EXPECT_EQ(m_knob->GetTransform()->LocalPosition(), Vector3{});
}

TEST_F(VirtualJoystickTest, ZeroSizeGivesAZeroPointNotNaN)
{
    // A base without size leaves nothing to divide the pointer offset by. The press must still
    // register, and the zero checks below would also fail on NaN, which equals nothing.
    Build(0.0f, 40.0f);
    Play({{'d', 150, 100}, {'f', 1, 0}, {'m', 10, 190}});
    EXPECT_TRUE(m_stick->IsPressed());
    EXPECT_EQ(m_stick->RawAxis().x, 0.0f);
    EXPECT_EQ(m_stick->RawAxis().y, 0.0f);
    const Vector3& knob = m_knob->GetTransform()->LocalPosition();
    EXPECT_FALSE(std::isnan(knob.x) || std::isnan(knob.y));
}

TEST_F(VirtualJoystickTest, HoldingForwardReportsOnceAndLeavingItOnce)
{
    Build(200.0f, 40.0f);
    // 20 degrees off up, half-way out.
    const float angle = 20.0f * 3.14159265f / 180.0f;
    Play({{'d', 100 + 50 * std::sin(angle), 100 + 50 * std::cos(angle)}});
    // Frames of 0.25 s: 3 s are twelve.
    const auto count = [this](const char* what) { return std::count(m_log.begin(), m_log.end(), what); };
    // Eleven frames are 2.75 s, one short of the limit. The axis is about (0.17, 0.47) with length
    // 0.5, so the default curve halves it to the "0.09,0.23" counted below.
    RunFrames(11);
    EXPECT_EQ(count("forward on"), 0);
    RunFrames(1);
    // Being last in the log, the report comes after the same frame's value event.
    EXPECT_EQ(m_log.back(), "forward on");
    RunFrames(4);
    EXPECT_EQ(count("forward on"), 1);
    EXPECT_EQ(count("value 0.09,0.23"), 15) << "every frame after the press frame";
    m_log.clear();
    // The pointer is still down from the first script. This drag turns the stick from near up to
    // straight right, which ends the forward hold without a release.
    Play({{'m', 150, 100}, {'f', 3, 0}});
    ASSERT_FALSE(m_log.empty());
    EXPECT_EQ(m_log[0], "value 0.25,0.00");
    EXPECT_EQ(count("forward off"), 1);
    EXPECT_EQ(count("forward on"), 0);
}

TEST_F(VirtualJoystickTest, AutoRunRestsHalfWayWithoutValueEventsAndDisablingItStopsIt)
{
    Build(200.0f, 40.0f);
    m_stick->SetIsAutoForward(true);
    EXPECT_NEAR(m_stick->RawAxis().y, 0.5f, 1e-6f);
    RunFrames(3);
    EXPECT_NEAR(m_stick->RawAxis().y, 0.5f, 1e-6f) << "no spring-back while auto-running";
    m_stick->SetEnableAutoForward(false);
    EXPECT_FALSE(m_stick->IsAutoForward());
    // The exact list also proves that no value event was sent, although the axis stood at 0.5 for
    // three frames.
    EXPECT_EQ(m_log, (std::vector<std::string>{"auto on", "auto off"}));
}

} // namespace

namespace
{

TEST_F(VirtualJoystickTest, OutputIsTheAxisScaledByTheCurveAtItsLength)
{
    Build(200.0f, 40.0f);
    m_stick->SetAxis({0.0f, 0.5f});
    EXPECT_NEAR(m_stick->JoystickAxis().y, 0.25f, 1e-6f);
    // This curve is 1 everywhere, so the output equals the raw axis: 0.5 * 1. With the default
    // curve the same axis gave 0.5 * 0.5 = 0.25.
    m_stick->SetOutputCurve(
        std::make_shared<BoundAnimationCurve>(Ostrel::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 1.0f)));
    EXPECT_NEAR(m_stick->JoystickAxis().y, 0.5f, 1e-6f);
    // Null is accepted but not kept: the stick still has a curve to scale by afterwards.
    m_stick->SetOutputCurve(nullptr);
    EXPECT_NE(m_stick->GetOutputCurve(), nullptr);
    // An axis longer than 1 is shortened to length 1 with its direction kept: (3, 4) has length 5
    // and becomes (0.6, 0.8).
    m_stick->SetJoystickAxis({3.0f, 4.0f});
    EXPECT_NEAR(m_stick->RawAxis().x, 0.6f, 1e-6f);
    EXPECT_NEAR(m_stick->RawAxis().y, 0.8f, 1e-6f);
}

} // namespace
