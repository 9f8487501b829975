// The input controller and the main filter: touch and mouse sequences become
// the scripts' screen clicks, horizontal drags and collider clicks; touches
// that begin on the UI stay away from the game; the slot count's bounds.
#include "InputFixture.h"

#include "ui/KTInputCtrl.h"
#include "ui/KTInputUtility.h"

#include <gtest/gtest.h>

namespace
{

using Ostrel::TouchPhase;

// The tests feed touches and mouse input to a KTInputCtrl and compare the calls its filter makes
// into Lua, which InputFixture records in order. A Step is one frame of input: Run queues it, lets
// the engine run a frame, then ticks the controller. The long table plays whole gestures through
// one controller, so each gesture has to leave its slots empty for the next. The remaining tests
// check slot limits, idle time, filter switching, UI hits, slot state and the wrapping of drag
// positions without Lua.
constexpr auto Began = TouchPhase::Began;
constexpr auto Moved = TouchPhase::Moved;
constexpr auto Ended = TouchPhase::Ended;
constexpr auto Canceled = TouchPhase::Canceled;

// One touch in screen pixels. An id may come back in a later step as a new touch once its earlier
// one has ended or been canceled.
struct Finger
{
    int id;
    TouchPhase phase;
    float x;
    float y;
};

// One frame: touches, or the mouse at (mouseX, mouseY) with a button
// pressed or released.
struct Step
{
    std::vector<Finger> fingers;
    // A negative x leaves the mouse where it was, so touch steps need not mention it.
    float mouseX = -1.0f;
    float mouseY = -1.0f;
    // Buttons are 0 for left, 1 for right and 2 for middle; -1 means no change. A button stays
    // down over the following steps until one releases it.
    int press = -1;
    int release = -1;
};

// Builds a step without fingers. With both buttons left at -1 it is a plain move, which drags if a
// button is already down.
Step Mouse(float x, float y, int press = -1, int release = -1)
{
    return {{}, x, y, press, release};
}

struct SequenceCase
{
    const char* name;
    std::vector<Step> steps;
    // The calls in the order they must arrive; an empty list means the scripts must hear nothing.
    std::vector<std::string> expected;
    // What the host hook answers when the controller asks whether this is a desktop build.
    bool desktop = false;
    float dpi = 0.0f;
    bool multiTouch = false;
};

class KTInputCtrlTest : public InputFixture
{
protected:
    // The order matters: input is queued first, the frame makes it current, and only then does the
    // controller read it. Each step stands for 0.25 s of the controller's time.
    void Run(const Step& step)
    {
        for (const Finger& f : step.fingers)
        {
            Ostrel::Touch touch;
            touch.fingerId = f.id;
            touch.phase = f.phase;
            touch.position = {f.x, f.y};
            Ostrel::Input::AddTouch(touch);
        }
        if (step.mouseX >= 0.0f)
            Ostrel::Input::SetMousePosition({step.mouseX, step.mouseY, 0.0f});
        if (step.press >= 0)
            Ostrel::Input::PressMouseButton(step.press);
        if (step.release >= 0)
            Ostrel::Input::ReleaseMouseButton(step.release);
        RunFrames(1);
        EXPECT_TRUE(m_ctrl.Tick(0.25f));
    }

    KTInputCtrl m_ctrl;
};

TEST_F(KTInputCtrlTest, TouchSequencesBecomeClicksDragsAndColliderClicks)
{
    // The screen click is sent when the touch begins and the collider click when it ends as a tap.
    // The crate sits at the screen's centre, (640, 360).
    const std::vector<std::string> tapCrate = {"click 640,360", "collider Crate"};
    // A drag reports the old x minus the new one: 640 to 652 gives -12, and 640 to 620 gives 20.
    // The release adds a last call with 0 and true. Touch drags carry button 0, while desktop
    // drags carry 1 for left and 2 for right.
    const SequenceCase cases[] = {
        {"a touch that begins on a UI button and slides off, then a tap",
         {{{{0, Began, 50, 50}}},
          {{{0, Moved, 640, 360}}},
          {{{0, Moved, 700, 360}}},
          {{{0, Ended, 700, 360}}},
          {{{0, Began, 640, 360}}},
          {{{0, Ended, 640, 360}}}},
         tapCrate},
        {"two fingers: neither drag nor tap",
         {{{{0, Began, 640, 360}, {1, Began, 900, 360}}},
          {{{0, Moved, 700, 360}, {1, Moved, 960, 360}}},
          {{{0, Ended, 700, 360}, {1, Ended, 960, 360}}}},
         {"click 640,360"}},
        {"11 px at unknown dpi is a tap",
         {{{{0, Began, 640, 360}}}, {{{0, Moved, 651, 360}}}, {{{0, Ended, 651, 360}}}},
         {"click 640,360", "collider Crate"}},
        {"12 px at unknown dpi is a drag",
         {{{{0, Began, 640, 360}}}, {{{0, Moved, 652, 360}}}, {{{0, Ended, 652, 360}}}},
         {"click 640,360", "drag -12 0 false", "drag 0 0 true"}},
        {"23 px at 500 dpi is a tap",
         {{{{0, Began, 640, 360}}}, {{{0, Moved, 663, 360}}}, {{{0, Ended, 663, 360}}}},
         {"click 640,360", "collider Crate"},
         false,
         500.0f},
        {"24 px at 500 dpi is a drag",
         {{{{0, Began, 640, 360}}}, {{{0, Moved, 664, 360}}}, {{{0, Ended, 664, 360}}}},
         {"click 640,360", "drag -24 0 false", "drag 0 0 true"},
         false,
         500.0f},
        {"a desktop left-button drag reports button 1",
         {Mouse(640, 360, 0), Mouse(700, 360), Mouse(700, 360, -1, 0)},
         {"click 640,360", "drag -60 1 false", "drag 0 1 true"},
         true},
        {"a desktop right-button drag reports button 2 and clicks no screen",
         {Mouse(640, 360, 1), Mouse(620, 360), Mouse(620, 360, -1, 1)},
         {"drag 20 2 false", "drag 0 2 true"},
         true},
        {"a desktop left-button tap on the crate",
         {Mouse(640, 360, 0), Mouse(640, 360, -1, 0)},
         tapCrate,
         true},
        {"a desktop press on the UI button",
         {Mouse(50, 50, 0), Mouse(700, 360), Mouse(700, 360, -1, 0)},
         {},
         true},
        {"the middle button never counts",
         {Mouse(640, 360, 2), Mouse(700, 360), Mouse(700, 360, -1, 2)},
         {},
         true},
        {"a tap on a layer-0 collider calls no collider",
         {{{{0, Began, 889, 360}}}, {{{0, Ended, 889, 360}}}},
         {"click 889,360"}},
        {"a tap on nothing", {{{{0, Began, 640, 700}}}, {{{0, Ended, 640, 700}}}}, {"click 640,700"}},
        {"with multi-touch on a tap calls no collider",
         {{{{0, Began, 640, 360}}}, {{{0, Ended, 640, 360}}}},
         {"click 640,360"},
         false,
         0.0f,
         true},
        {"a canceled UI touch, then a tap with its finger id",
         {{{{3, Began, 50, 50}}},
          {{{3, Canceled, 50, 50}}},
          {{{3, Began, 640, 360}}},
          {{{3, Ended, 640, 360}}}},
         tapCrate},
    };
    for (const SequenceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The flag is captured by value, so the hook does not depend on the loop's current case.
        m_ctrl.SetHostHooks([desktop = c.desktop] { return desktop; }, {});
        ASSERT_TRUE(m_ctrl.Init());
        // Both settings are written for every case, defaults included, so that 500 dpi or
        // multi-touch from one case cannot leak into the next.
        Ostrel::Screen::SetDpi(c.dpi);
        Ostrel::Input::SetMultiTouchEnabled(c.multiTouch);
        RunFrames(1);
        // Drops whatever was recorded before the first step.
        TakeCalls();
        for (const Step& step : c.steps)
            Run(step);
        EXPECT_EQ(TakeCalls(), c.expected);
        // An empty step gives the controller one tick without touches. A slot still held here
        // would spoil the next case, which often reuses finger id 0.
        Run({}); // every touch has ended
        EXPECT_EQ(m_ctrl.TouchCount(), 0);
    }
}

TEST_F(KTInputCtrlTest, TheSlotCountAndIdleTime)
{
    m_ctrl.SetHostHooks({}, {});
    ASSERT_TRUE(m_ctrl.Init());
    // The count is clamped to 0 through 5: -1 becomes 0 and 9 becomes 5.
    for (const auto& [set, expected] : std::vector<std::pair<int, int>>{{-1, 0}, {3, 3}, {5, 5}, {9, 5}})
    {
        m_ctrl.SetTouchCount(set);
        EXPECT_EQ(m_ctrl.TouchCount(), expected) << set;
    }
    // Six fingers fill five slots.
    Step six;
    // The fingers start at x = 600 to 650, clear of the corner button, so none is held back by the
    // UI.
    for (int id = 0; id < 6; ++id)
        six.fingers.push_back({id, Began, 600.0f + 10.0f * static_cast<float>(id), 360.0f});
    Run(six);
    EXPECT_EQ(m_ctrl.TouchCount(), 5);
    EXPECT_FLOAT_EQ(m_ctrl.IdleTime, 0.0f);
    // The fingers vanish without an Ended phase. Both empty ticks count as idle, 2 x 0.25 s = 0.5
    // s, including the first one after the touches.
    Run({});
    Run({});
    EXPECT_FLOAT_EQ(m_ctrl.IdleTime, 0.5f);
}

TEST_F(KTInputCtrlTest, FiltersAndTheUIQueries)
{
    EXPECT_EQ(m_ctrl.CurFilterType(), e_InputFilter_Type::INPUTFILTER_TYPE_INVALID);
    EXPECT_TRUE(m_ctrl.Init());
    // Kept to show that a second Init leaves the same filter object in place.
    KTInputFilter* first = m_ctrl.CurFilter();
    EXPECT_EQ(m_ctrl.CurFilterType(), e_InputFilter_Type::INPUTFILTER_TYPE_HP);
    // Choosing the filter that is already current changes nothing and returns false.
    EXPECT_FALSE(m_ctrl.SetCurFilter(e_InputFilter_Type::INPUTFILTER_TYPE_HP));
    EXPECT_TRUE(m_ctrl.Init());
    EXPECT_EQ(m_ctrl.CurFilter(), first); // kept
    EXPECT_EQ(KTInputFilter::Cam(), m_camera);
    // False does not always mean that nothing changed: choosing the invalid type also returns
    // false, yet it removes the current filter.
    EXPECT_FALSE(m_ctrl.SetCurFilter(e_InputFilter_Type::INPUTFILTER_TYPE_INVALID));
    EXPECT_EQ(m_ctrl.CurFilter(), nullptr);
    // Leaving the game world must lift the block on the filter, and it succeeds even with no
    // filter set.
    m_ctrl.DisableCurFilter = true;
    EXPECT_TRUE(m_ctrl.OnLeaveGameWorld());
    EXPECT_FALSE(m_ctrl.DisableCurFilter);

    // (50, 50) lies on the button over the lower-left 200 x 200 pixels; the centre has only the
    // crate behind it, which is not UI.
    EXPECT_TRUE(KTInputCtrl::IsPointerPositionOnUI(50.0f, 50.0f));
    EXPECT_FALSE(KTInputCtrl::IsPointerPositionOnUI(640.0f, 360.0f));
}

TEST_F(KTInputCtrlTest, SlotsTellPhaseChangesAndTheMoveThreshold)
{
    struct Case
    {
        float dpi;
        float distance;
        bool moved;
    };
    // The limit itself counts as moved: 12 px does and 11.99 px does not at unknown dpi. At 500
    // dpi it takes 24 px.
    for (const Case& c : {Case{0.0f, 11.99f, false}, Case{0.0f, 12.0f, true}, Case{250.0f, 12.0f, true},
                          Case{500.0f, 23.9f, false}, Case{500.0f, 24.0f, true}})
    {
        Ostrel::Screen::SetDpi(c.dpi);
        RunFrames(1);
        // The distance is vertical here, so the threshold is not limited to the horizontal drags
        // the scripts hear of.
        EXPECT_EQ(TouchState::CheckMoveDistanceThredshold({0.0f, 0.0f}, {0.0f, c.distance}), c.moved)
            << c.dpi << " " << c.distance;
    }

    TouchState slot;
    const auto set = [&slot](TouchPhase last, TouchPhase now)
    {
        slot.LastTouch.mouseTouch.phase = last;
        slot.ThisTouch.mouseTouch.phase = now;
        // Both touches are marked as mouse touches so that the slot reads the phases just written
        // to mouseTouch.
        slot.LastTouch.isMoushTouch = slot.ThisTouch.isMoushTouch = true;
        return slot.IsPhaseChanged();
    };
    // Began after Began counts as a change, since it announces a new touch, whereas repeated Moved
    // does not.
    EXPECT_TRUE(set(Began, Began));
    EXPECT_FALSE(set(Moved, Moved));
    EXPECT_TRUE(set(Moved, Ended));

    // A slot whose last touch had ended begins again with a moved touch.
    slot = TouchState{};
    // Set beforehand so that the check below proves Update cleared it.
    slot.HasMoved = true;
    slot.LastTouch.isMoushTouch = true;
    slot.LastTouch.mouseTouch.phase = Ended;
    slot.ThisTouch.isMoushTouch = true;
    slot.ThisTouch.mouseTouch = {9, {30.0f, 40.0f}, {}, 0.0f, 0, Moved};
    slot.Update();
    EXPECT_FALSE(slot.HasMoved);
    // The new touch becomes the slot's starting point although its phase is Moved, not Began.
    EXPECT_EQ(slot.BeginTouch.FingerId(), 9);
}

TEST_F(KTInputCtrlTest, PositionsWrapIntoTheDragRegion)
{
    struct Case
    {
        float x, y;
        bool wrapped;
        float newX, newY;
    };
    // The centre is (640, 360), the extent 200.
    for (const Case& c : {Case{640, 360, false, 640, 360}, Case{840, 160, false, 840, 160},
                          Case{850, 360, true, 650, 360}, Case{100, 600, true, 500, 400}})
    {
        // Start values that match no expected result, so the function has to write both outputs
        // even when it returns false.
        float x = 0.0f;
        float y = 0.0f;
        EXPECT_EQ(KTInputUtility::CalcPositionInDragRegion(c.x, c.y, x, y), c.wrapped) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(x, c.newX) << c.x;
        EXPECT_FLOAT_EQ(y, c.newY) << c.y;
    }
}

} // namespace
