// The UI package stand-in: object templates with UI components, built from
// bundle bodies and instantiated; clicks through the event system, its ray
// casters and the canvases' sorting; the scaler and the layout rectangles.
#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasGroup.h"
#include "platform/canvas/CanvasScaler.h"
#include "platform/canvas/EventSystem.h"
#include "platform/canvas/Graphic.h"
#include "platform/canvas/HorizontalOrVerticalLayoutGroup.h"
#include "platform/canvas/Mask.h"
#include "platform/canvas/RectLayoutUtility.h"
#include "platform/canvas/Selectable.h"
#include "platform/canvas/Text.h"
#include "platform/canvas/UIPackage.h"
#include "platform/engine/AssetBundle.h"
#include "platform/engine/AssetBundleFormat.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/FontStyle.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"

#include <gtest/gtest.h>

namespace
{

using namespace Ostrel;

// Builds object templates in memory, writes them to bundle bytes, loads them back through
// Resources and checks what Instantiate makes of them. Small helpers make the rectangle
// components, the fixture registers the UI package and sets up a scaled root canvas, an event
// system and the bundle, and the tests then open templates under that root. A click is aimed at
// the screen rectangle worked out from the layout, so click tests depend on the scaler, the layout
// and the ray casters agreeing. Tests that change the screen size or rely on a layout group run a
// frame before they read the result.
TemplateComponent Rect(const std::string& anchoredPosition, const std::string& sizeDelta)
{
    return {"RectLayoutTransform", {{"anchoredPosition", anchoredPosition}, {"sizeDelta", sizeDelta}}};
}

// Anchors on opposite corners of the parent with a zero sizeDelta make the rectangle as large as
// its parent, whatever size that is. Children centred in it are therefore centred in the root
// canvas.
TemplateComponent FullRect()
{
    return {"RectLayoutTransform", {{"anchorMin", "0,0"}, {"anchorMax", "1,1"}, {"sizeDelta", "0,0"}}};
}

// A dialog template: a canvas of the given sorting order with a ray caster,
// and a button "Group/Btn" of 200 x 100 at the canvas centre.
TemplateNode DialogRoot(int sortingOrder)
{
    // The empty path marks the root of the template; the other nodes give their path from it. The
    // third value is the node's active flag, which the round-trip test reads back as false for
    // "Group/Label".
    return {"",
            true,
            true,
            {{"Canvas", {{"overrideSorting", "1"}, {"sortingOrder", std::to_string(sortingOrder)}}},
             {"GraphicRaycaster", {}},
             FullRect()}};
}

BundleBody DialogBundle()
{
    BundleAssetRecord dialog;
    dialog.kind = AssetKind::ObjectTemplate;
    dialog.name = "ui/prefab/Dialog";
    // The order matters to the tests: the round-trip test reaches the button as nodes[2] and the
    // label as nodes[3]. The label starts inactive and its text is its first property, and both
    // are checked by position.
    dialog.nodes = {DialogRoot(5),
                    {"Group", true, true, {FullRect()}},
                    {"Group/Btn", true, true, {{"Image", {}}, {"Button", {}}, Rect("0,0", "200,100")}},
                    {"Group/Label", true, false, {{"Text", {{"text", "hello"}, {"fontSize", "20"}}}}}};
    // A row of two buttons laid out by a group; the second under a canvas
    // group that lets rays through.
    BundleAssetRecord row;
    row.kind = AssetKind::ObjectTemplate;
    row.name = "ui/prefab/Row";
    // The root borrows only the Canvas entry of DialogRoot, here with sorting order 6, because it
    // needs a fixed 300 x 100 rectangle in place of the stretched one. The layout group needs that
    // known width for the expected button sizes.
    row.nodes = {
        {"",
         true,
         true,
         {DialogRoot(6).components[0],
          {"GraphicRaycaster", {}},
          Rect("0,0", "300,100"),
          {"HorizontalLayoutGroup", {{"spacing", "20"}, {"paddingLeft", "10"}, {"childAlignment", "4"}}}}},
        {"A", true, true, {{"Image", {}}, {"Button", {}}, {"LayoutElement", {{"preferredWidth", "50"}}}}},
        {"B",
         true,
         true,
         {{"Image", {}},
          {"Button", {}},
          {"LayoutElement", {{"preferredWidth", "50"}}},
          {"CanvasGroup", {{"blocksRaycasts", "0"}, {"alpha", "0.5"}}}}},
        {"A/Masked", true, true, {{"RectMask2D", {{"paddingLeft", "4"}, {"paddingTop", "2"}}}}}};
    BundleBody body;
    body.name = "builtin";
    body.assets.push_back(dialog);
    body.assets.push_back(row);
    return body;
}

class UIPackageTest : public EngineTesting::EngineFixture
{
protected:
    // Registration comes before any template with UI components is instantiated. The screen is
    // exactly twice the 960 x 540 reference in both directions, so the tests can count on two
    // pixels a unit at the start.
    void SetUp() override
    {
        EngineFixture::SetUp();
        UI::UIPackage::Register();
        Screen::SetSize(1920, 1080);
        RunFrames(1);
        SceneObject* canvasObj = SceneObject::Create("Root", TransformKind::RectLayout);
        canvasObj->AddComponent<Canvas>();
        auto* scaler = canvasObj->AddComponent<UI::CanvasScaler>();
        scaler->SetUiScaleMode(UI::CanvasScaler::ScaleMode::ScaleWithScreenSize);
        // Expand takes the smaller of the width and height ratios, so the whole reference area
        // stays visible. At 1920 x 1080 both are 2; the scaler test later picks a screen where
        // they differ.
        scaler->SetScreenMatchMode(UI::CanvasScaler::ScreenMatchMode::Expand);
        scaler->SetReferenceResolution({960.0f, 540.0f});
        m_root = canvasObj->GetTransform();
        // ClickButton goes through EventSystem::Current(), so this object has to exist before any
        // test clicks.
        SceneObject* events = SceneObject::Create("EventSystem");
        events->AddComponent<Events::EventSystem>();
        events->AddComponent<Events::StandaloneInputModule>();
        // The templates go through the real byte format instead of being handed over as records,
        // so each test also depends on Write and the bundle loader.
        const std::vector<std::uint8_t> bytes = AssetBundleFormat::Write(DialogBundle());
        Resources::AddBundle(AssetBundle::LoadFromMemory(bytes));
        RunFrames(1);
    }

    // Returns null when the asset is missing or is not an object template, which callers check
    // with ASSERT_NE where they need it. Each call makes a separate copy under m_root, so two
    // calls give two dialogs in the same place.
    SceneObject* Open() const
    {
        auto* original = dynamic_cast<ObjectTemplate*>(Resources::Load("ui/prefab/Dialog"));
        return original != nullptr ? Instantiate(original, m_root, false) : nullptr;
    }

    // Clicks the middle of the button at path under dialog; the object that
    // took the click.
    static SceneObject* ClickButton(SceneObject& dialog, const std::string& path)
    {
        Transform* found = dialog.GetTransform()->Find(path);
        EXPECT_NE(found, nullptr) << path;
        // The rectangle is in screen pixels, already scaled, which is what Click takes. For the
        // dialog's button at the start it is 760, 440, 400 x 200, so the click lands at 960, 540.
        const Ostrel::Rect rect = RectLayoutUtility::ScreenRect(*dynamic_cast<RectLayoutTransform*>(found));
        return Events::EventSystem::Current()->Click({rect.x + rect.width / 2, rect.y + rect.height / 2});
    }

    Transform* m_root = nullptr;
};

TEST_F(UIPackageTest, TemplateBuildsItsTreeWithComponentsAndSettings)
{
    SceneObject* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Name(), "Dialog(Clone)");
    EXPECT_EQ(dialog->GetTransform()->Parent(), m_root);
    ASSERT_NE(dialog->GetComponent<Canvas>(), nullptr);
    EXPECT_TRUE(dialog->GetComponent<Canvas>()->OverrideSorting());
    EXPECT_EQ(dialog->GetComponent<Canvas>()->SortingOrder(), 5);
    Transform* label = dialog->GetTransform()->Find("Group/Label");
    ASSERT_NE(label, nullptr);
    // Find reaches the label although it is inactive, so a template's hidden parts can still be
    // looked up by path.
    EXPECT_FALSE(label->GetSceneObject()->ActiveSelf());
    ASSERT_NE(label->GetSceneObject()->GetComponent<UI::Text>(), nullptr);
    EXPECT_EQ(label->GetSceneObject()->GetComponent<UI::Text>()->GetText(), "hello");
    EXPECT_EQ(label->GetSceneObject()->GetComponent<UI::Text>()->FontSize(), 20);
    EXPECT_EQ(Resources::Load("ui/prefab/Missing"), nullptr);
}

TEST_F(UIPackageTest, LayoutGroupsAndCanvasGroupsComeFromTemplates)
{
    auto* original = dynamic_cast<ObjectTemplate*>(Resources::Load("ui/prefab/Row"));
    ASSERT_NE(original, nullptr);
    SceneObject* row = Instantiate(original, m_root, false);
    ASSERT_NE(row, nullptr);
    // The layout group places its children during the frame; without it the widths and positions
    // below would not yet be those of the group.
    RunFrames(1);
    auto* group = row->GetComponent<UI::HorizontalLayoutGroup>();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Spacing(), 20.0f);
    EXPECT_EQ(group->Padding().left, 10);
    EXPECT_EQ(group->ChildAlignment(), TextAnchor::Middle);
    // Laid out in the frame: each button takes half of 300 - 10 - 20.
    const auto* a = dynamic_cast<RectLayoutTransform*>(row->GetTransform()->Find("A"));
    const auto* b = dynamic_cast<RectLayoutTransform*>(row->GetTransform()->Find("B"));
    EXPECT_FLOAT_EQ(a->GetRect().width, 135.0f);
    // The anchored position gives the pivot, and the rectangle's x is the left edge relative to
    // the pivot, so the sum is the left edge of B. It comes after the left padding, the whole of A
    // and the spacing: 165.
    EXPECT_FLOAT_EQ(b->AnchoredPosition().x + b->GetRect().x, 10.0f + 135.0f + 20.0f);
    auto* canvasGroup = b->GetSceneObject()->GetComponent<UI::CanvasGroup>();
    ASSERT_NE(canvasGroup, nullptr);
    EXPECT_FLOAT_EQ(canvasGroup->GetAlpha(), 0.5f);
    Transform* maskedNode = row->GetTransform()->Find("A/Masked");
    ASSERT_NE(maskedNode, nullptr);
    const auto* masked = maskedNode->GetSceneObject()->GetComponent<UI::RectMask2D>();
    ASSERT_NE(masked, nullptr);
    // The vector holds left first and top last, so paddingLeft 4 and paddingTop 2 end up at its
    // two ends and the sides not given stay 0.
    EXPECT_EQ(masked->Padding(), Vector4(4, 0, 0, 2));
    // A and B both carry an image and a button, so the canvas group on B is what makes the second
    // click find nothing.
    EXPECT_NE(ClickButton(*row, "A"), nullptr);
    EXPECT_EQ(ClickButton(*row, "B"), nullptr) << "the canvas group lets the click through";
}

TEST_F(UIPackageTest, ButtonFoundByPathTakesTheClick)
{
    SceneObject* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    auto* button = dialog->GetTransform()->Find("Group/Btn")->GetSceneObject()->GetComponent<UI::Button>();
    int clicks = 0;
    button->OnClick().AddListener([&clicks] { ++clicks; });

    // Two things are checked: the returned object shows who handled the click, and the counter
    // shows that the listener ran.
    EXPECT_EQ(ClickButton(*dialog, "Group/Btn"), button->GetSceneObject());
    EXPECT_EQ(clicks, 1);
    // Outside the button: nothing handles it.
    EXPECT_EQ(Events::EventSystem::Current()->Click({10.0f, 10.0f}), nullptr);

    button->SetInteractable(false);
    ClickButton(*dialog, "Group/Btn");
    EXPECT_EQ(clicks, 1) << "a button that is not interactable takes the click and does nothing";
    // Made interactable again so that the next check depends on the ray caster alone; otherwise
    // the unchanged counter would prove nothing.
    button->SetInteractable(true);

    dialog->GetComponent<UI::GraphicRaycaster>()->SetEnabled(false);
    EXPECT_EQ(ClickButton(*dialog, "Group/Btn"), nullptr)
        << "without its ray caster the dialog gets no clicks";
    EXPECT_EQ(clicks, 1);
}

TEST_F(UIPackageTest, HigherSortingOrderTakesTheClickOfOverlappingDialogs)
{
    SceneObject* lower = Open();
    SceneObject* upper = Open();
    // Both copies start with order 5 from the template. The orders are set against the order of
    // creation, so the first dialog can win only through its sorting order and not by being older
    // or newer.
    upper->GetComponent<Canvas>()->SetSortingOrder(2);
    lower->GetComponent<Canvas>()->SetSortingOrder(7);
    EXPECT_EQ(ClickButton(*upper, "Group/Btn"), lower->GetTransform()->Find("Group/Btn")->GetSceneObject());
    // With the winner inactive, the same point must reach the dialog beneath it, although that one
    // has the lower order.
    lower->SetActive(false);
    EXPECT_EQ(ClickButton(*upper, "Group/Btn"), upper->GetTransform()->Find("Group/Btn")->GetSceneObject());
}

TEST_F(UIPackageTest, ScalerExpandsAndRectanglesFollowAnchorsAndOffsets)
{
    SceneObject* dialog = Open();
    Canvas* root = m_root->GetSceneObject()->GetComponent<Canvas>();
    EXPECT_FLOAT_EQ(root->ScaleFactor(), 2.0f);
    auto* button = dynamic_cast<RectLayoutTransform*>(dialog->GetTransform()->Find("Group/Btn"));
    // 200 x 100 units at the centre, 2 pixels a unit.
    EXPECT_EQ(RectLayoutUtility::ScreenRect(*button), Ostrel::Rect(760.0f, 440.0f, 400.0f, 200.0f));

    Screen::SetSize(1080, 1920);
    RunFrames(1);
    // The ratios are now 1080 / 960 = 1.125 and 1920 / 540, about 3.56; Expand uses the smaller
    // one.
    EXPECT_FLOAT_EQ(root->ScaleFactor(), 1080.0f / 960.0f);

    // The corners start at (-100, -50) and (100, 50). Moving only the lower one gives a size of
    // 100 + 50 = 150 by 50 + 40 = 90, and the centre moves to (25, 5), so both the size and the
    // anchored position must change to keep the upper corner still.
    button->SetOffsetMin({-50.0f, -40.0f});
    EXPECT_EQ(button->OffsetMax(), Vector2(100.0f, 50.0f)) << "the other corner stays";
    EXPECT_EQ(button->SizeDelta(), Vector2(150.0f, 90.0f));
    EXPECT_EQ(button->AnchoredPosition(), Vector2(25.0f, 5.0f));
}

TEST_F(UIPackageTest, TemplateBodiesRoundTripAndRefuseOrphans)
{
    const BundleBody body = DialogBundle();
    const BundleBody read = AssetBundleFormat::Read(AssetBundleFormat::Write(body));
    ASSERT_EQ(read.assets.size(), 2u);
    ASSERT_EQ(read.assets[0].nodes.size(), 4u);
    EXPECT_EQ(read.assets[0].nodes[2].path, "Group/Btn");
    // Components and their properties keep their written order, so the first property of the
    // label's only component is its text.
    EXPECT_EQ(read.assets[0].nodes[3].components[0].properties[0].second, "hello");
    EXPECT_FALSE(read.assets[0].nodes[3].active);

    // A parent missing, an empty name, a repeated path.
    for (const std::string path : {"Nowhere/Btn", "Group/", "Group"})
    {
        // Each path is added to a fresh copy of the good body, so every refusal is due to that one
        // node.
        BundleBody bad = body;
        bad.assets[0].nodes.push_back({path, true, true, {}});
        EXPECT_THROW(AssetBundleFormat::Read(AssetBundleFormat::Write(bad)), BundleFormatError) << path;
    }
}

TEST_F(UIPackageTest, UnknownComponentsAndBadSettingsAreLoggedAndSkipped)
{
    BundleAssetRecord record;
    record.kind = AssetKind::ObjectTemplate;
    record.name = "ui/prefab/Odd";
    // One component type that nothing registers, and one known type with a setting that is not a
    // number. Neither may stop the object from being built: the slider is still added and its
    // value stays 0.
    record.nodes = {{"", true, true, {{"NoSuchComponent", {}}, {"Slider", {{"value", "high"}}}}}};
    BundleBody body;
    body.name = "odd";
    body.assets.push_back(record);
    const std::vector<std::uint8_t> bytes = AssetBundleFormat::Write(body);
    Resources::AddBundle(AssetBundle::LoadFromMemory(bytes));
    SceneObject* obj = Instantiate(dynamic_cast<ObjectTemplate*>(Resources::Load("ui/prefab/Odd")));
    ASSERT_NE(obj, nullptr);
    EXPECT_NE(obj->GetComponent<UI::Slider>(), nullptr);
    EXPECT_FLOAT_EQ(obj->GetComponent<UI::Slider>()->Value(), 0.0f);
    int warnings = 0;
    int errors = 0;
    // Each comparison adds 0 or 1. Matching on the text as well as the type keeps unrelated log
    // lines out of the counts, and exactly one of each is expected.
    for (const auto& logged : m_logs)
    {
        warnings +=
            logged.type == LogType::Warning && logged.condition.find("NoSuchComponent") != std::string::npos;
        errors += logged.type == LogType::Error && logged.condition.find("value") != std::string::npos;
    }
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(errors, 1);
}

TEST_F(UIPackageTest, SliderClampsRoundsAndNotifiesChanges)
{
    auto* slider = SceneObject::Create("S")->AddComponent<UI::Slider>();
    std::vector<float> seen;
    slider->OnValueChanged().AddListener([&seen](float v) { seen.push_back(v); });
    slider->SetMaxValue(10.0f);
    // Clamped to 10 and reported. Setting 10 again changes nothing and is not reported, 3.4 is
    // rounded to 3 and reported, and 5 is stored silently. So two values are seen, while the
    // normalized value is 5 / 10.
    slider->SetValue(12.0f);
    slider->SetValue(10.0f);
    slider->SetWholeNumbers(true);
    slider->SetValue(3.4f);
    slider->SetValueWithoutNotify(5.0f);
    EXPECT_EQ(seen, (std::vector<float>{10.0f, 3.0f}));
    EXPECT_FLOAT_EQ(slider->NormalizedValue(), 0.5f);
}

} // namespace
