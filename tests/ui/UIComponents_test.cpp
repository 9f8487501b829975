// The cloner, its canvas-group togglers, the sprite selector, the toggled
// objects, the cover image's stencil variant, the sub-panel, the canvas
// visibility fade and the rectangle debugger.
#include "platform/canvas/CanvasGroup.h"
#include "platform/canvas/Graphic.h"
#include "platform/canvas/LayoutElement.h"
#include "platform/canvas/Mask.h"
#include "platform/canvas/StencilMaterial.h"
#include "platform/canvas/Toggle.h"
#include "platform/canvas/UIPackage.h"
#include "platform/engine/Application.h"
#include "platform/engine/AssetBundle.h"
#include "platform/engine/AssetBundleFormat.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Input.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Screen.h"
#include "ui/LayoutGroups.h"
#include "ui/LayoutHelperTemplates.h"
#include "ui/SceneObjectCloner.h"
#include "ui/SmallComponents.h"
#include "ui/SyncCanvasVisibility.h"
#include "ui/TrailMove.h"
#include "ui/UIHelper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Ostrel;

// Covers a group of small UI components, each on a scene built by the test itself. Child makes the
// objects, MakeCloner the standard list for the cloner tests, and ChildNames turns a list into
// text that one comparison can check. Some effects are expected at once and others only after
// RunFrames, and the place of that call in a test shows which. Log checks read the messages that
// the engine fixture has collected in m_logs.
class UIComponentsTest : public EngineTesting::EngineFixture
{
protected:
    void TearDown() override
    {
        // This default is shared by all cloners. One test switches it on, and later tests expect
        // surplus items to be kept.
        SceneObjectCloner::DefaultIsDestroyDisappearedItems = false;
        EngineFixture::TearDown();
    }
    static SceneObject* Child(const std::string& name, SceneObject* parent)
    {
        SceneObject* obj = SceneObject::Create(name, TransformKind::RectLayout);
        if (parent != nullptr)
            obj->GetTransform()->SetParent(parent->GetTransform(), false);
        return obj;
    }
    // Counts messages whose type and full text both match, so a test can demand exactly one and
    // not just at least one.
    int Logged(LogType type, const std::string& text) const
    {
        int n = 0;
        for (const auto& log : m_logs)
            n += log.type == type && log.condition == text ? 1 : 0;
        return n;
    }
    // A cloner whose object holds its template and one other child.
    SceneObjectCloner* MakeCloner()
    {
        SceneObject* list = Child("List", nullptr);
        SceneObject* item = Child("Template", list);
        // A position other than zero, so that a copy which loses the template's place can be told
        // from a correct one.
        item->GetTransform()->SetLocalPosition({1, 2, 0});
        // This child is neither template nor item. It is there to show what the cloner does with
        // children it finds at first.
        Child("Other", list);
        auto* cloner = list->AddComponent<SceneObjectCloner>();
        cloner->SetTemplate(item);
        return cloner;
    }
    // Lists the direct children in sibling order, with "+" after an active and "-" after an
    // inactive one. Order, names and visibility are thus checked in one comparison.
    static std::vector<std::string> ChildNames(const SceneObject* obj)
    {
        std::vector<std::string> names;
        for (int i = 0; i < obj->GetTransform()->ChildCount(); ++i)
        {
            const SceneObject* c = obj->GetTransform()->GetChild(i)->GetSceneObject();
            names.push_back(c->Name() + (c->ActiveSelf() ? "+" : "-"));
        }
        return names;
    }
};

TEST_F(UIComponentsTest, ClonerSetsAsideFirstChildrenAndKeepsSurplusItems)
{
    SceneObjectCloner* cloner = MakeCloner();
    // The first resize deactivates the template and removes "Other" from the direct children; an
    // inactive "_hidden" stands behind the template instead. Item names count from 1 but indices
    // from 0, so GetItem(0) is "item_1".
    cloner->SetItemCount(3);
    EXPECT_EQ(ChildNames(cloner->GetSceneObject()),
              (std::vector<std::string>{"Template-", "_hidden-", "item_1+", "item_2+", "item_3+"}));
    EXPECT_EQ(cloner->GetItem(0)->GetTransform()->LocalPosition(), Vector3(1, 2, 0));
    cloner->SetItemCount(5);
    // Shrinking from 5 to 2 deactivates items 3 to 5 but keeps them in the list.
    cloner->SetItemCount(2);
    EXPECT_EQ(ChildNames(cloner->GetSceneObject()),
              (std::vector<std::string>{"Template-", "_hidden-", "item_1+", "item_2+", "item_3-", "item_4-",
                                        "item_5-"}));
    EXPECT_EQ(cloner->GetItem(1)->Name(), "item_2");
}

TEST_F(UIComponentsTest, ClonerItemLookupOutsideTheCountLogs)
{
    SceneObjectCloner* cloner = MakeCloner();
    cloner->SetItemCount(3);
    // The largest valid index is the count less one, here 2. A negative index gets the same
    // wording as one that is too large.
    const std::pair<int, std::string> cases[] = {
        {3, "Item index too large, max: 2, got: 3"},
        {-1, "Item index too large, max: 2, got: -1"},
    };
    for (const auto& [index, text] : cases)
    {
        EXPECT_EQ(cloner->GetItem(index), nullptr) << index;
        EXPECT_EQ(Logged(LogType::Error, text), 1) << index;
    }
    // Without a template the resize only logs. After that even index 0, which was valid before,
    // gives null.
    cloner->SetTemplate(nullptr);
    cloner->Resize();
    EXPECT_EQ(Logged(LogType::Error, "SceneObjectCloner 'List' can not resize with no Template"), 1);
    EXPECT_EQ(cloner->GetItem(0), nullptr);
}

TEST_F(UIComponentsTest, ClonerWithDestroyingOnDropsSurplusItems)
{
    // Set before MakeCloner, so that the new cloner starts with it.
    SceneObjectCloner::DefaultIsDestroyDisappearedItems = true;
    SceneObjectCloner* cloner = MakeCloner();
    EXPECT_TRUE(cloner->IsDestroyDisappearedItems());
    cloner->SetItemCount(4);
    cloner->SetItemCount(1);
    // The surplus items leave the child list at once. The frame that follows is there for their
    // destruction, after which a search by name finds nothing.
    EXPECT_EQ(ChildNames(cloner->GetSceneObject()),
              (std::vector<std::string>{"Template-", "_hidden-", "item_1+"}));
    RunFrames(1);
    EXPECT_EQ(SceneObject::Find("item_2"), nullptr);
    // Outside play mode surplus items go at once, whatever the setting.
    cloner->SetIsDestroyDisappearedItems(false);
    // With the setting off, these two extra items would only be deactivated in play mode, as in
    // the test of the kept items.
    cloner->SetItemCount(3);
    Application::SetPlaying(false);
    cloner->SetItemCount(1);
    // Three children remain: the template, "_hidden" and "item_1".
    EXPECT_EQ(cloner->GetSceneObject()->GetTransform()->ChildCount(), 3);
}

TEST_F(UIComponentsTest, CanvasGroupTogglersHideSurplusItemsWithoutDeactivating)
{
    struct Case
    {
        // Installs one of the two togglers on a cloner. Both run through the same steps and differ
        // only in the layout flag.
        void (*install)(SceneObjectCloner*);
        bool ignoresLayout;
    };
    const Case cases[] = {
        {&UI::UIHelper::ToggleSceneObjectClonerVisibleByCanvasGroup, false},
        {&UI::UIHelper::ToggleLayoutElementClonerVisibleByCanvasGroup, true},
    };
    for (const Case& c : cases)
    {
        SceneObjectCloner* cloner = MakeCloner();
        // Copies inherit this component, which gives both togglers a layout flag to check. The
        // canvas group is not added here, so it has to come from the toggler.
        cloner->Template()->AddComponent<UI::LayoutElement>();
        // Installed before the first resize, so that every item is shown and hidden through the
        // toggler from the start.
        c.install(cloner);
        cloner->SetItemCount(3);
        cloner->SetItemCount(1);
        // Index 4 is "item_3", after the template, "_hidden" and two items.
        SceneObject* surplus = cloner->GetTransform()->GetChild(4)->GetSceneObject();
        EXPECT_TRUE(surplus->ActiveSelf());
        EXPECT_EQ(surplus->GetComponent<UI::CanvasGroup>()->GetAlpha(), 0.0f);
        // Besides being transparent, a hidden item is moved far away in depth, while its object
        // stays active.
        EXPECT_EQ(surplus->GetTransform()->LocalPosition().z, -10000.0f);
        EXPECT_EQ(surplus->GetComponent<UI::LayoutElement>()->IgnoreLayout(), c.ignoresLayout);
        cloner->SetItemCount(3);
        EXPECT_EQ(surplus->GetComponent<UI::CanvasGroup>()->GetAlpha(), 1.0f);
        EXPECT_FALSE(surplus->GetComponent<UI::LayoutElement>()->IgnoreLayout());
        Object::DestroyImmediate(cloner->GetSceneObject());
    }
}

TEST_F(UIComponentsTest, SpriteSelectorShowsByName)
{
    SceneObject* obj = Child("Icon", nullptr);
    auto* image = obj->AddComponent<UI::Image>();
    auto* selector = obj->AddComponent<UI::ImageSpriteSelector>();
    Texture2D* texture = Texture2D::Create(4, 4, TextureFormat::ARGB32, false);
    for (const char* name : {"a", "b"})
    {
        auto one = std::make_shared<UI::ImageSpriteSelector::OneSprite>();
        one->name = name;
        // Both sprites use the same texture but are separate objects, so comparing pointers tells
        // which one is shown.
        one->sprite = Sprite::Create(texture, Rect(0, 0, 4, 4), {0.5f, 0.5f});
        selector->Sprites.push_back(one);
    }
    EXPECT_EQ(selector->spriteName(), "");
    selector->setSpriteName("b");
    EXPECT_EQ(selector->spriteName(), "b");
    EXPECT_EQ(image->GetSprite(), selector->GetSpriteByName("b"));
    // An unknown name does not keep the last sprite: the image is emptied and the current name
    // becomes empty.
    selector->setSpriteName("missing");
    EXPECT_EQ(selector->spriteName(), "");
    EXPECT_EQ(image->GetSprite(), nullptr);
    EXPECT_EQ(selector->GetSpriteByName("missing"), nullptr);
}

TEST_F(UIComponentsTest, ToggledObjectsFollowTheToggle)
{
    SceneObject* obj = Child("Switch", nullptr);
    auto* toggle = obj->AddComponent<UI::Toggle>();
    toggle->SetIsOn(false);
    SceneObject* shown = Child("Shown", nullptr);
    SceneObject* hidden = Child("Hidden", nullptr);
    auto* toggled = obj->AddComponent<UI::ToggledObjects>();
    // The second handle is empty on purpose. It has to be skipped without disturbing the first.
    toggled->activate = {Handle<SceneObject>(shown), Handle<SceneObject>()};
    toggled->deactivate = {Handle<SceneObject>(hidden)};
    // The toggle was set before the component existed, so there is no change to react to. The
    // component has to apply the current state by itself during this frame.
    RunFrames(1);
    EXPECT_FALSE(shown->ActiveSelf());
    EXPECT_TRUE(hidden->ActiveSelf());
    // From here on a change takes effect inside SetIsOn, without a frame in between.
    toggle->SetIsOn(true);
    EXPECT_TRUE(shown->ActiveSelf());
    EXPECT_FALSE(hidden->ActiveSelf());
    toggled->SetEnabled(false);
    toggle->SetIsOn(false);
    // Switching off would hide this object if the disabled component still listened. It stays as
    // it was.
    EXPECT_TRUE(shown->ActiveSelf());
}

TEST_F(UIComponentsTest, CoverImageDrawsOutsideItsMasks)
{
    SceneObject* root = Child("Root", nullptr);
    root->AddComponent<Canvas>();
    SceneObject* outer = Child("Outer", root);
    outer->AddComponent<UI::Image>();
    outer->AddComponent<UI::Mask>();
    SceneObject* inner = Child("Inner", outer);
    inner->AddComponent<UI::Image>();
    inner->AddComponent<UI::Mask>();
    auto* cover = Child("Cover", inner)->AddComponent<UI::CoverImage>();
    auto* plain = Child("Plain", inner)->AddComponent<UI::Image>();
    // This one has no mask above it, so it needs no variant and draws with the default material.
    auto* shallow = Child("Shallow", root)->AddComponent<UI::CoverImage>();

    struct Case
    {
        UI::MaskableGraphic* graphic;
        UI::CompareFunction compare;
    };
    // Two nested masks give the stencil value 3, one bit for each level (1 + 2). The plain image
    // draws where the stencil equals it, the cover image where it does not. All other settings are
    // the same.
    for (const Case& c :
         {Case{cover, UI::CompareFunction::NotEqual}, Case{plain, UI::CompareFunction::Equal}})
    {
        Material* material = c.graphic->MaterialForRendering();
        UI::StencilSettings settings;
        ASSERT_TRUE(UI::StencilMaterial::SettingsOf(material, settings));
        EXPECT_EQ(settings,
                  (UI::StencilSettings{3, UI::StencilOp::Keep, c.compare, UI::ColorWriteMask::All, 3, 0}));
        EXPECT_EQ(material->GetFloat("_StencilComp"), static_cast<float>(c.compare));
        EXPECT_EQ(material->Shader(), UI::Graphic::DefaultGraphicMaterial()->Shader());
    }
    EXPECT_EQ(shallow->MaterialForRendering(), UI::Graphic::DefaultGraphicMaterial());
    // Asking again reuses the variant; disabling releases it.
    Material* variant = cover->MaterialForRendering();
    EXPECT_EQ(cover->MaterialForRendering(), variant);
    // The material has been asked for three times by now, yet it counts as one use, so a single
    // release brings it to 0.
    EXPECT_EQ(UI::StencilMaterial::UseCount(variant), 1);
    cover->SetEnabled(false);
    EXPECT_EQ(UI::StencilMaterial::UseCount(variant), 0);
    // A mask of its own: drawn with the base material.
    cover->SetEnabled(true);
    cover->GetSceneObject()->AddComponent<UI::Mask>();
    EXPECT_EQ(cover->MaterialForRendering(), UI::Graphic::DefaultGraphicMaterial());
}

TEST_F(UIComponentsTest, SubPanelClearDestroysItsPanel)
{
    auto* panel = Child("Host", nullptr)->AddComponent<UI::SubPanel>();
    SceneObject* instance = Child("Generated", nullptr);
    // The panel is a root object and not a child of the host. Clear therefore has to destroy it
    // through the stored reference.
    panel->SetPanelInstance(instance);
    panel->Clear();
    EXPECT_EQ(SceneObject::Find("Generated"), nullptr);
    EXPECT_EQ(panel->PanelInstance(), nullptr);
    EXPECT_FALSE(panel->Generated());
    // The second call finds no panel and has to do nothing.
    panel->Clear();
}

TEST_F(UIComponentsTest, CanvasVisibilityFadesOutInHalfASecond)
{
    Screen::SetSize(200, 100);
    // At 2 a second, a frame of 0.125 s changes alpha by 0.25, so four frames lead from 1 to 0.
    m_clock->SetFrameDelta(0.125f);
    // The overlay canvas over the screen, its units pixels.
    SceneObject* root = Child("Root", nullptr);
    root->AddComponent<Canvas>();
    dynamic_cast<RectLayoutTransform*>(root->GetTransform())->SetSizeDelta({200, 100});
    root->GetTransform()->SetLocalPosition({100, 50, 0});
    SceneObject* maskObj = Child("Mask", root);
    maskObj->AddComponent<UI::RectMask2D>();
    // Visibility depends on where the target lies in relation to the mask above it. The fading
    // group is on a separate object.
    SceneObject* target = Child("Target", maskObj);
    SceneObject* fader = Child("Fader", root);
    fader->AddComponent<UI::CanvasGroup>();
    auto* sync = fader->AddComponent<OstrelAssist::SyncCanvasVisibility>();
    auto* targetRect = dynamic_cast<RectLayoutTransform*>(target->GetTransform());
    sync->SetTarget(targetRect);
    sync->Refresh();
    // Scrolled away from the mask: alpha goes 1 to 0 at 2 a second.
    targetRect->SetAnchoredPosition({500, 0});
    // The last 0 repeats the one before it: alpha stops at the end of its range and doesn't go
    // negative.
    const float expected[] = {0.75f, 0.5f, 0.25f, 0.0f, 0.0f};
    for (float alpha : expected)
    {
        RunFrames(1);
        EXPECT_NEAR(fader->GetComponent<UI::CanvasGroup>()->GetAlpha(), alpha, 1e-5f);
    }
    targetRect->SetAnchoredPosition({0, 0});
    // Visibility is worked out from the current positions when asked, without a frame.
    EXPECT_TRUE(sync->IsTargetVisible());
    // Jumps straight to the final alpha; fading in from 0 would take four frames.
    sync->SetToDestValue();
    EXPECT_EQ(fader->GetComponent<UI::CanvasGroup>()->GetAlpha(), 1.0f);
}

TEST_F(UIComponentsTest, RectDebuggerLogsOnlyChanges)
{
    SceneObject* obj = Child("Debugged", nullptr);
    obj->AddComponent<UI::RectTransformDebugger>();
    // Of these two frames only the first logs, because in the second the values are the same as
    // before.
    RunFrames(2);
    auto warnings = [this]
    {
        int n = 0;
        // rfind with start 0 can match only at the beginning, so this tests for a prefix. The
        // values after it may differ.
        for (const auto& log : m_logs)
            n += log.type == LogType::Warning && log.condition.rfind("anchoredPosition3D=", 0) == 0 ? 1 : 0;
        return n;
    };
    EXPECT_EQ(warnings(), 1);
    dynamic_cast<RectLayoutTransform*>(obj->GetTransform())->SetSizeDelta({5, 5});
    RunFrames(1);
    EXPECT_EQ(warnings(), 2);
    EXPECT_NE(obj->GetComponent<UI::RectTransformDebugger>()->Info().find("\r\nsizeDelta = "),
              std::string::npos);
}

TEST_F(UIComponentsTest, TemplatesFromABundleCarryTheSettings)
{
    UI::UIPackage::Register();
    LayoutHelperTemplates::Register();
    BundleAssetRecord panel;
    panel.kind = AssetKind::ObjectTemplate;
    panel.name = "ui/prefab/Panel";
    // A node is its path from the root, two flags and its components, whose settings are all
    // strings. The empty path is the root itself. "Template" and "Target" name other nodes by
    // path, which have to be found again in the instantiated tree.
    panel.nodes = {
        {"", true, true, {}},
        {"List",
         true,
         true,
         {{"SceneObjectCloner", {{"Template", "List/Item"}, {"ItemCount", "2"}}},
          {"LinearLayoutGroup", {{"Orientation", "3"}, {"SplitSetting", "1"}, {"verticalSpacing", "7"}}}}},
        {"List/Item", true, true, {{"CoverImage", {{"raycastTarget", "0"}}}}},
        {"Flat",
         true,
         true,
         {{"RectLayoutTransform", {{"sizeDelta", "0,0"}}},
          {"ScaledSnap", {{"Target", "List"}, {"RunOnlyOnce", "0"}}}}},
    };
    BundleBody body;
    body.name = "panels";
    body.assets.push_back(panel);
    // Adding the bundle to Resources makes the template loadable by its asset name.
    Resources::AddBundle(AssetBundle::LoadFromMemory(AssetBundleFormat::Write(body)));
    auto* original = dynamic_cast<ObjectTemplate*>(Resources::Load("ui/prefab/Panel"));
    ASSERT_NE(original, nullptr);
    SceneObject* made = Instantiate(original);
    ASSERT_NE(made, nullptr);
    RunFrames(2);
    SceneObject* list = made->GetTransform()->Find("List")->GetSceneObject();
    EXPECT_TRUE(list->GetComponent<UI::LinearLayoutGroup>()->IsVertical());
    EXPECT_EQ(list->GetComponent<UI::LinearLayoutGroup>()->Spacing(), 7.0f);
    // There is no "_hidden" here, because the template was the list's only child and nothing had
    // to be set aside.
    EXPECT_EQ(ChildNames(list), (std::vector<std::string>{"Item-", "item_1+", "item_2+"}));
    // Child 0 is the template itself. It is inactive, but its components can still be read.
    auto* cover = list->GetTransform()->GetChild(0)->GetSceneObject()->GetComponent<UI::CoverImage>();
    ASSERT_NE(cover, nullptr);
    EXPECT_FALSE(cover->RaycastTarget());
    // The zero-size snap warns every frame it runs and keeps its scale.
    EXPECT_EQ(Logged(LogType::Warning, "ScaledSnap on 'Flat' self size is zero"), 2);
    EXPECT_EQ(made->GetTransform()->Find("Flat")->LocalScale(), Vector3(1, 1, 1));
}

TEST_F(UIComponentsTest, TrailMoveFollowsTheFirstTouchUntilItEnds)
{
    Screen::SetSize(800, 600);
    SceneObject* root = Child("Root", nullptr);
    root->AddComponent<Canvas>();
    SceneObject* trail = Child("Trail", root);
    trail->AddComponent<TrailMove>();
    // A frame without a touch goes first; the trail has to be still active when the first touch
    // arrives.
    RunFrames(1);
    struct Step
    {
        TouchPhase phase;
        Vector2 at;
        bool active;
    };
    const Step steps[] = {
        {TouchPhase::Began, {300, 200}, true},
        {TouchPhase::Moved, {310, 250}, true},
        {TouchPhase::Ended, {310, 250}, false},
    };
    for (const Step& step : steps)
    {
        Touch touch;
        touch.phase = step.phase;
        touch.position = step.at;
        // A touch is queued again before each frame, with the phase of that step.
        Input::AddTouch(touch);
        RunFrames(1);
        EXPECT_EQ(trail->ActiveSelf(), step.active) << static_cast<int>(step.phase);
        if (step.active)
        {
            // Only active steps are compared: on an overlay canvas at depth 0 the position is the
            // touch pixel with z = 0.
            EXPECT_EQ(trail->GetTransform()->Position(), Vector3(step.at.x, step.at.y, 0));
        }
    }
}

} // namespace
