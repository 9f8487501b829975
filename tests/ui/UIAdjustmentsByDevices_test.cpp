// Device insets of UI elements: the edge values, the insets an element
// takes by its settings and the screen orientation, the configuration
// file's forms and faults.
#include "ui/UIAdjustmentsByDevices.h"

#include "platform/canvas/Canvas.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace
{

using Self = UIAdjustmentsByDevices;
using Ostrel::Vector2;

// Reference 1920 x 1080; landscape left: left 30, right 80, top 40, bottom
// 25 (edges), corners 10 on every side; landscape right all 0.
constexpr const char* kConfig = R"(<devices>
  <dev name="phone" screen_res_w="1920" screen_res_h="1080">
    <landscape_left>
      <left edge="30" corner="10"/><right edge="80" corner="10"/>
      <top edge="40" corner="10"/><bottom edge="25" corner="10"/>
    </landscape_left>
    <portrait><left edge="999"/></portrait>
  </dev>
  <dev name="phone" screen_res_w="1920" screen_res_h="1080">
    <landscape_left><left edge="500"/></landscape_left>
  </dev>
  <dev name="twice" screen_res_w="1920" screen_res_h="1080">
    <landscape_left><left edge="1"/></landscape_left>
    <landscape_left><left edge="2"/><left edge="7"/></landscape_left>
  </dev>
  <dev name="relative">
    <landscape_left><left edge="0.05"/></landscape_left>
  </dev>
  <dev name="broken" screen_res_w="1920" screen_res_h="1080">
    <landscape_right><top edge="wide"/></landscape_right>
  </dev>
</devices>)";

// Checks how far a UI element moves or shrinks to keep clear of a device's screen borders. SetUp
// hands kConfig to the class under test and picks a device with Simulate; MakeElement then builds
// an element under the shared canvas, and the tests read its offsets. Device and configuration are
// static state of the class, so TearDown has to put back a neutral device. An orientation of 0 in
// Simulate follows the screen's own orientation, while 1, 3 and 4 force portrait, landscape left
// and landscape right.
class UIAdjustmentsByDevicesTest : public EngineTesting::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        Ostrel::Screen::SetSize(1920, 1080);
        RunFrames(1);
        Ostrel::SceneObject* canvas =
            Ostrel::SceneObject::Create("Canvas", Ostrel::TransformKind::RectLayout);
        canvas->AddComponent<Ostrel::Canvas>();
        m_canvas = canvas->GetTransform();
        Self::SetupDeviceWithConfigXML("phone", kConfig);
        Self::Simulate("phone", 0);
    }

    void TearDown() override
    {
        // Device and text would otherwise carry over into the next test. "normal" is the device
        // for which no configuration is read.
        Self::SetupDeviceWithConfigXML("normal", "<devices/>");
        Self::Simulate("normal", 0);
        EngineFixture::TearDown();
    }

    struct Enabled
    {
        bool left, right, top, bottom, symmetric;
    };

    // An element of 100 x 100 at the canvas centre, adjusting by the edge
    // values of the enabled sides.
    Self* MakeElement(const Enabled& on, float leftFactor = 1.0f)
    {
        Ostrel::SceneObject* obj = Ostrel::SceneObject::Create("Element", Ostrel::TransformKind::RectLayout);
        obj->GetTransform()->SetParent(m_canvas, false);
        // The component adjusts when it becomes active. Keeping the object inactive until all
        // sides are set makes the first adjustment see the complete settings.
        obj->SetActive(false);
        auto* element = obj->AddComponent<Self>();
        const auto set = [](Self::OffsetSetting& s, bool enabled, float factor)
        {
            s.bEnabled = enabled;
            s.bEdge = true;
            s.edgeFactor = factor;
        };
        set(*element->LeftSetting(), on.left, leftFactor);
        set(*element->RightSetting(), on.right, 1.0f);
        set(*element->TopSetting(), on.top, 1.0f);
        set(*element->BottomSetting(), on.bottom, 1.0f);
        element->SetHSymmetric(on.symmetric);
        obj->SetActive(true);
        return element;
    }

    static Ostrel::RectLayoutTransform& Rect(Self* element)
    {
        // The element needs a rect layout transform, as those from MakeElement have, because the
        // result of the cast is dereferenced at once.
        return *dynamic_cast<Ostrel::RectLayoutTransform*>(element->GetTransform());
    }

    // Parent of the test elements, made anew in SetUp before each test.
    Ostrel::Transform* m_canvas = nullptr;
};

// The calculation is a static function without engine state, so this test needs no fixture.
TEST(UIAdjustmentsEdgeValue, LargerEnabledCandidateInTheSignsDirection)
{
    struct Case
    {
        bool corner, edge;
        float cornerFactor, edgeFactor, cornerValue, edgeValue, expected;
    };
    // Each enabled candidate is factor times value, and 0 counts as well. Corner 2 x 40 = 80 beats
    // edge 1 x 50. A negative factor turns the direction: of -10 and 30 the result is -10. A
    // corner of -5 with a positive factor loses to 0.
    const Case cases[] = {
        {true, false, 1, 1, 20, 50, 20}, {false, true, 1, 1, 20, 50, 50},  {true, true, 1, 1, 20, 50, 50},
        {true, true, 2, 1, 40, 50, 80},  {false, true, 1, -1, 0, 30, -30}, {true, true, -1, 1, 10, 30, -10},
        {false, false, 1, 1, 20, 50, 0}, {true, false, 1, 1, -5, 0, 0},
    };
    for (const Case& c : cases)
    {
        Self::OffsetSetting setting;
        setting.bCorner = c.corner;
        setting.bEdge = c.edge;
        setting.cornerFactor = c.cornerFactor;
        setting.edgeFactor = c.edgeFactor;
        // The braces take the edge value first and the corner value second, the reverse of the
        // order in the table.
        EXPECT_FLOAT_EQ(Self::CalcOneEdgeParam(setting, {c.edgeValue, c.cornerValue}), c.expected)
            << c.corner << c.edge << " " << c.cornerFactor << "/" << c.edgeFactor;
    }
}

TEST_F(UIAdjustmentsByDevicesTest, InsetsByEnabledSides)
{
    struct Case
    {
        const char* what;
        Enabled on;
        float leftFactor;
        // Without insets the element has offsets (-50, -50) and (50, 50) and position (0, 0). The
        // expected position is the middle between the two offsets.
        Vector2 offsetMin, offsetMax, anchoredPosition;
    };
    // Two opposite sides move their own edges: -50 + 30 = -20 and 50 - 80 = -30, which crosses
    // them and is accepted. A single side shifts the whole element and keeps its size. Symmetric
    // uses one inset for both: the larger, 80, or the negative one if there is one, here 30 x -1/3
    // = -10.
    const Case cases[] = {
        {"both sides, own insets", {true, true, false, false, false}, 1, {-20, -50}, {-30, 50}, {-25, 0}},
        {"symmetric 30 and 80: both in by 80",
         {true, true, false, false, true},
         1,
         {30, -50},
         {-30, 50},
         {0, 0}},
        {"symmetric -10 and 80: both out by 10",
         {true, true, false, false, true},
         -1.0f / 3,
         {-60, -50},
         {60, 50},
         {0, 0}},
        {"only left moves right", {true, false, false, false, false}, 1, {-20, -50}, {80, 50}, {30, 0}},
        {"only right moves left", {false, true, false, false, false}, 1, {-130, -50}, {-30, 50}, {-80, 0}},
        {"only top moves down", {false, false, true, false, false}, 1, {-50, -90}, {50, 10}, {0, -40}},
        {"top and bottom shrink", {false, false, true, true, false}, 1, {-50, -25}, {50, 10}, {0, -7.5f}},
    };
    for (const Case& c : cases)
    {
        Self* element = MakeElement(c.on, c.leftFactor);
        const Ostrel::RectLayoutTransform& rect = Rect(element);
        EXPECT_EQ(rect.OffsetMin(), c.offsetMin) << c.what;
        EXPECT_EQ(rect.OffsetMax(), c.offsetMax) << c.what;
        EXPECT_EQ(rect.AnchoredPosition(), c.anchoredPosition) << c.what;
        Ostrel::Object::DestroyImmediate(element->GetSceneObject());
    }
}

TEST_F(UIAdjustmentsByDevicesTest, OtherOrientationsRestoreTheSavedLayout)
{
    Self* element = MakeElement({true, true, true, true, false});
    // Taken before the orientation changes, so that the later comparison sees only updates forced
    // by them.
    const int forced = Ostrel::Canvas::ForceUpdateCount();
    // The entry does have a portrait block, with a left edge of 999. The unchanged offsets show
    // that it is not applied.
    Self::Simulate("phone", 1);
    EXPECT_EQ(Rect(element).OffsetMin(), Vector2(-50, -50)) << "portrait has no insets";
    EXPECT_EQ(Rect(element).OffsetMax(), Vector2(50, 50));
    EXPECT_GT(Ostrel::Canvas::ForceUpdateCount(), forced);
    Self::Simulate("phone", 4);
    EXPECT_EQ(Rect(element).OffsetMin(), Vector2(-50, -50)) << "landscape right is all 0 here";
    // Going back gives -50 + 30 = -20 and -50 + 25 = -25 again. The insets are applied to the
    // saved layout and do not add up over several changes.
    Self::Simulate("phone", 3);
    EXPECT_EQ(Rect(element).OffsetMin(), Vector2(-20, -25));
    element->SetEnabled(false);
    EXPECT_EQ(Rect(element).OffsetMin(), Vector2(-50, -50))
        << "disabled, the element has its template layout";
}

TEST_F(UIAdjustmentsByDevicesTest, FirstEntryCountsAndALaterTagOverwrites)
{
    ASSERT_NE(Self::DeviceUIOffsetCfg(), nullptr);
    // The file has two entries named "phone", with left edges of 30 and 500. The first one is
    // used.
    EXPECT_FLOAT_EQ(Self::DeviceUIOffsetCfg()->landscapeLeft.left.edge, 30.0f);
    EXPECT_FLOAT_EQ(Self::DeviceUIOffsetCfg()->landscapeLeft.right.corner, 10.0f);
    EXPECT_EQ(Self::DeviceUIOffsetCfg()->referenceResolution, Vector2(1920, 1080));
    Self::Simulate("twice", 0);
    // Inside one entry the last value stays: 1 from the first block, then 2 and 7 from the second.
    EXPECT_FLOAT_EQ(Self::DeviceUIOffsetCfg()->landscapeLeft.left.edge, 7.0f);
    Self::Simulate("nobody", 0);
    EXPECT_EQ(Self::DeviceUIOffsetCfg(), nullptr);
    // The element is created while no configuration exists, so its first adjustment has to cope
    // with null.
    Self* element = MakeElement({true, true, false, false, false});
    EXPECT_EQ(Rect(element).OffsetMin(), Vector2(-50, -50)) << "a device without an entry has no insets";
}

TEST_F(UIAdjustmentsByDevicesTest, RelativeEntryScalesByTheScreenHeight)
{
    Ostrel::Screen::SetSize(2400, 1080);
    RunFrames(1);
    // Only name and resolution change here; the text handed over in SetUp stays in use. The entry
    // has no resolution of its own, so this one becomes its reference.
    Self::SetupDevice("relative", 2400, 1080);
    Self::Simulate("relative", 0);
    ASSERT_NE(Self::DeviceUIOffsetCfg(), nullptr);
    EXPECT_EQ(Self::DeviceUIOffsetCfg()->referenceResolution, Vector2(2400, 1080));
    // 0.05 x 1080 = 54. Scaling by the width would give 0.05 x 2400 = 120.
    EXPECT_FLOAT_EQ(Self::DeviceUIOffsetCfg()->landscapeLeft.left.edge, 54.0f);
    Self* element = MakeElement({true, false, false, false, false});
    EXPECT_FLOAT_EQ(Rect(element).AnchoredPosition().x, 54.0f);
}

TEST_F(UIAdjustmentsByDevicesTest, NotANumberFailsEveryReadAndCachesNothing)
{
    // The bad number is in the landscape right block although the screen is landscape left, so the
    // whole entry is converted, not just the current orientation. Other entries are not: "phone"
    // loads from the same text.
    EXPECT_THROW(Self::Simulate("broken", 0), std::runtime_error);
    EXPECT_THROW(Self::DeviceUIOffsetCfg(), std::runtime_error) << "nothing cached: read again, fails again";
    EXPECT_THROW(Self::ParseDeviceConfig("<a><b", "x", 0, 0), std::runtime_error);
    // An empty device name matches no entry and gives null instead of an exception.
    EXPECT_EQ(Self::ParseDeviceConfig(kConfig, "", 0, 0), nullptr);
}

TEST_F(UIAdjustmentsByDevicesTest, NormalDeviceReadsNothing)
{
    Self::Simulate("normal", 0);
    // This text can't be parsed, so the absence of an exception shows that it is never looked at
    // for this device.
    Self::SetupDeviceWithConfigXML("normal", "<not xml");
    EXPECT_EQ(Self::DeviceUIOffsetCfg(), nullptr);
    // All sides and the symmetric mode are on, so any inset at all would show in the offsets.
    Self* element = MakeElement({true, true, true, true, true});
    RunFrames(1);
    EXPECT_EQ(Rect(element).OffsetMin(), Vector2(-50, -50));
    EXPECT_EQ(Rect(element).OffsetMax(), Vector2(50, 50));
    EXPECT_EQ(GlobalEventHandler::ExistingInstance(), nullptr) << "no subscription to screen changes";
}

TEST_F(UIAdjustmentsByDevicesTest, ScreenChangesAdjustAgain)
{
    Self* element = MakeElement({true, false, false, false, false});
    RunFrames(1);
    EXPECT_FLOAT_EQ(Rect(element).AnchoredPosition().x, 30.0f);
    // Nothing tells the element directly. It has to notice the new orientation by itself during
    // the next frame, and landscape right has no insets for this device.
    Ostrel::Screen::SetOrientation(Ostrel::ScreenOrientation::LandscapeRight);
    RunFrames(1);
    EXPECT_FLOAT_EQ(Rect(element).AnchoredPosition().x, 0.0f);
    Ostrel::Screen::SetOrientation(Ostrel::ScreenOrientation::LandscapeLeft);
    // Orientation and size change before the same frame, and one adjustment has to cover both: 30
    // x 3840 / 1920 = 60.
    Ostrel::Screen::SetSize(3840, 2160);
    RunFrames(1);
    EXPECT_FLOAT_EQ(Rect(element).AnchoredPosition().x, 60.0f) << "twice the reference, canvas scale 1";
}

} // namespace
