// Canvas groups: which graphics a ray reaches past the groups above them,
// and the alpha and interactability that groups hand down.
#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasGroup.h"
#include "platform/canvas/Graphic.h"
#include "platform/canvas/GraphicRaycaster.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/Screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Ostrel;
using Ostrel::UI::CanvasGroup;

// A group's settings; absent groups are left out.
struct GroupSpec
{
    bool present = false;
    bool enabled = true;
    bool blocks = true;
    bool ignoreParents = false;
    float alpha = 1.0f;
    bool interactable = true;
};

// One row of the table: a group setting for each of the three nested objects, then what the ray
// and the two queries must give. The settings run from the outermost object inwards, so a setting
// under root reaches "A" only past panel.
struct Case
{
    // Also becomes the suffix of the generated test name, so it must be unique in the table and
    // hold only characters GoogleTest accepts there.
    const char* name;
    GroupSpec root;
    GroupSpec panel;
    GroupSpec a;
    std::vector<std::string> hits; // at a point inside "A"
    float alphaOfA;
    bool interactableA;
};

// With present left false, Apply adds no component at all, which is different from adding a group
// with default settings.
constexpr GroupSpec kNone{};
// The parameters are ordered by how often the table varies them, with enabled last, while the
// braces below follow the member order of GroupSpec, where enabled comes second. Reordering the
// members would silently swap the flags.
constexpr GroupSpec Group(bool blocks = true, bool ignoreParents = false, float alpha = 1.0f,
                          bool interactable = true, bool enabled = true)
{
    return {true, enabled, blocks, ignoreParents, alpha, interactable};
}

const Case kCases[] = {
    {"NoGroups", kNone, kNone, kNone, {"Panel", "A"}, 1.0f, true},
    {"PanelLetsThrough", kNone, Group(false), kNone, {}, 1.0f, true},
    {"ChildLetsThrough", kNone, kNone, Group(false), {"Panel"}, 1.0f, true},
    {"DisabledGroupActsNot",
     kNone,
     Group(false, false, 0.5f, false, false),
     kNone,
     {"Panel", "A"},
     1.0f,
     true},
    {"ChildIgnoresParents", kNone, Group(false), Group(true, true), {"A"}, 1.0f, true},
    {"AlphasMultiply",
     Group(true, false, 0.5f),
     Group(true, false, 0.5f),
     kNone,
     {"Panel", "A"},
     0.25f,
     true},
    {"IgnoringStopsAlpha",
     Group(true, false, 0.5f),
     Group(true, true, 0.5f),
     kNone,
     {"Panel", "A"},
     0.5f,
     true},
    {"NotInteractableAbove", Group(true, false, 1.0f, false), kNone, kNone, {"Panel", "A"}, 1.0f, false},
    {"IgnoringStopsInteractable",
     Group(true, false, 1.0f, false),
     kNone,
     Group(true, true),
     {"Panel", "A"},
     1.0f,
     true},
};

class CanvasGroupTest : public EngineTesting::EngineFixture, public testing::WithParamInterface<Case>
{
protected:
    // The screen is 200 x 100; "Panel" is its left half and "A" the lower
    // half of that.
    void SetUp() override
    {
        EngineFixture::SetUp();
        Screen::SetSize(200, 100);
        m_root = SceneObject::Create("Root", TransformKind::RectLayout);
        m_root->AddComponent<Canvas>();
        m_raycaster = m_root->AddComponent<UI::GraphicRaycaster>();
        m_panel = Area("Panel", m_root, {0.0f, 0.0f}, {0.5f, 1.0f});
        m_a = Area("A", m_panel, {0.0f, 0.0f}, {1.0f, 0.5f});
        // The frame runs before a test adds its groups. No further frame follows, so the group
        // settings must act on the raycast and the queries at once.
        RunFrames(1);
    }

    // With both offsets zero the rectangle is exactly the anchored share of the parent. "Panel"
    // becomes 100 x 100 at the left, and "A" the lower 100 x 50 of it.
    static SceneObject* Area(const std::string& name, SceneObject* parent, const Vector2& min,
                             const Vector2& max)
    {
        SceneObject* obj = SceneObject::Create(name, TransformKind::RectLayout);
        obj->GetTransform()->SetParent(parent->GetTransform(), false);
        auto* rect = dynamic_cast<RectLayoutTransform*>(obj->GetTransform());
        rect->SetAnchorMin(min);
        rect->SetAnchorMax(max);
        rect->SetOffsetMin({});
        rect->SetOffsetMax({});
        obj->AddComponent<UI::Image>();
        return obj;
    }

    // The component is added only for a present spec, and every setting is written, so the
    // defaults of CanvasGroup play no part in the results.
    static void Apply(SceneObject* obj, const GroupSpec& spec)
    {
        if (!spec.present)
            return;
        auto* group = obj->AddComponent<CanvasGroup>();
        group->SetBlocksRaycasts(spec.blocks);
        group->SetIgnoreParentGroups(spec.ignoreParents);
        group->SetAlpha(spec.alpha);
        group->SetInteractable(spec.interactable);
        group->SetEnabled(spec.enabled);
    }

    SceneObject* m_root = nullptr;
    SceneObject* m_panel = nullptr;
    SceneObject* m_a = nullptr;
    UI::GraphicRaycaster* m_raycaster = nullptr;
};

TEST_P(CanvasGroupTest, GroupsFilterRaysAndHandDownAlphaAndInteractability)
{
    const Case& c = GetParam();
    Apply(m_root, c.root);
    Apply(m_panel, c.panel);
    Apply(m_a, c.a);
    std::vector<Events::RaycastResult> results;
    // The point is the middle of "A", which spans 0 to 100 across and 0 to 50 up, and it lies
    // inside "Panel" too.
    m_raycaster->Raycast({50.0f, 25.0f}, results);
    std::vector<std::string> names;
    for (const Events::RaycastResult& hit : results)
        names.push_back(hit.sceneObject.Get()->Name());
    // Comparing whole vectors checks the order as well: "Panel" must come before its child "A".
    EXPECT_EQ(names, c.hits);
    EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(*m_a), c.alphaOfA);
    EXPECT_EQ(CanvasGroup::EffectiveInteractable(*m_a), c.interactableA);
}

INSTANTIATE_TEST_SUITE_P(Cases, CanvasGroupTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info)
                         { return std::string(info.param.name); });

} // namespace
