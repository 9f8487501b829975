// The masks: which rays reach the graphics below a stencil or rectangular
// mask, the stencil depth around an element and its sorting canvas.
#include "platform/canvas/Canvas.h"
#include "platform/canvas/Graphic.h"
#include "platform/canvas/GraphicRaycaster.h"
#include "platform/canvas/Mask.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/Screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Ostrel;
using namespace Ostrel::UI;

// Stencil and StencilDisabled add the same component, and only the enabled flag differs. This
// tells a mask switched off from one that is missing.
enum class MaskKind
{
    None,
    Stencil,
    StencilDisabled,
    Rect,
};

struct MaskCase
{
    const char* name;
    MaskKind mask;
    // In screen units: x = 150 lies outside "Panel" but inside "Child", while x = 50 lies in both.
    Vector2 point;
    // Empty means that the mask cuts the ray for every graphic, including those that cover the
    // point.
    std::vector<std::string> hits;
};

// "Panel" is the left half of a 200 x 100 screen; its child "Child" spans
// the whole screen. A rectangular mask has a left padding of 20.
const MaskCase kMaskCases[] = {
    {"NoMaskOutside", MaskKind::None, {150, 50}, {"Child"}},
    {"StencilCutsOutside", MaskKind::Stencil, {150, 50}, {}},
    {"StencilPassesInside", MaskKind::Stencil, {50, 50}, {"Panel", "Child"}},
    {"DisabledStencilCutsNothing", MaskKind::StencilDisabled, {150, 50}, {"Child"}},
    {"RectCutsOutside", MaskKind::Rect, {150, 50}, {}},
    {"RectCutsItsPadding", MaskKind::Rect, {10, 50}, {}},
    {"RectPassesInside", MaskKind::Rect, {50, 50}, {"Panel", "Child"}},
};

class MaskTest : public EngineTesting::EngineFixture, public testing::WithParamInterface<MaskCase>
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        Screen::SetSize(200, 100);
        m_root = SceneObject::Create("Root", TransformKind::RectLayout);
        m_root->AddComponent<Canvas>();
        m_raycaster = m_root->AddComponent<GraphicRaycaster>();
        m_panel = Area("Panel", m_root, {0.0f, 0.0f}, {0.5f, 1.0f}, {});
        // The anchors span "Panel", 100 wide, and the upper right corner is pushed out by another
        // 100. The child is thus 200 wide and reaches past its parent, which a mask needs in order
        // to have something to cut.
        Area("Child", m_panel, {0.0f, 0.0f}, {1.0f, 1.0f}, {100.0f, 0.0f});
        // The mask is added after this frame and the ray is cast without another one, so a new
        // mask has to act at once.
        RunFrames(1);
    }

    // Works on zero lower-left offsets; offsetMax moves the upper right corner away from its
    // anchor.
    static SceneObject* Area(const std::string& name, SceneObject* parent, const Vector2& min,
                             const Vector2& max, const Vector2& offsetMax)
    {
        SceneObject* obj = SceneObject::Create(name, TransformKind::RectLayout);
        obj->GetTransform()->SetParent(parent->GetTransform(), false);
        auto* rect = dynamic_cast<RectLayoutTransform*>(obj->GetTransform());
        rect->SetAnchorMin(min);
        rect->SetAnchorMax(max);
        rect->SetOffsetMin({});
        rect->SetOffsetMax(offsetMax);
        obj->AddComponent<Image>();
        return obj;
    }

    SceneObject* m_root = nullptr;
    SceneObject* m_panel = nullptr;
    GraphicRaycaster* m_raycaster = nullptr;
};

TEST_P(MaskTest, MasksCutRaysOutsideThem)
{
    const MaskCase& c = GetParam();
    // The mask goes on "Panel", which already has an image from Area, so the stencil mask has a
    // graphic to work with.
    switch (c.mask)
    {
    case MaskKind::None:
        break;
    case MaskKind::Stencil:
        m_panel->AddComponent<Mask>();
        break;
    case MaskKind::StencilDisabled:
        m_panel->AddComponent<Mask>()->SetEnabled(false);
        break;
    case MaskKind::Rect:
        // The first value is the left side, so the mask keeps x from 20 to 100. At x = 10 "Panel"
        // itself is cut too, although its rectangle covers the point.
        m_panel->AddComponent<RectMask2D>()->SetPadding({20, 0, 0, 0});
        break;
    }
    std::vector<Events::RaycastResult> results;
    m_raycaster->Raycast(c.point, results);
    std::vector<std::string> names;
    for (const Events::RaycastResult& hit : results)
        names.push_back(hit.sceneObject.Get()->Name());
    // The comparison includes the order, with "Panel" before the child inside it.
    EXPECT_EQ(names, c.hits);
}

INSTANTIATE_TEST_SUITE_P(Cases, MaskTest, testing::ValuesIn(kMaskCases),
                         [](const testing::TestParamInfo<MaskCase>& info)
                         { return std::string(info.param.name); });

class StencilDepthTest : public EngineTesting::EngineFixture
{
protected:
    // A node can have a mask without a graphic, which is how the tests build a mask that is
    // present but not in force.
    static SceneObject* Node(const std::string& name, SceneObject* parent, bool mask, bool graphic)
    {
        SceneObject* obj = SceneObject::Create(name, TransformKind::RectLayout);
        if (parent != nullptr)
            obj->GetTransform()->SetParent(parent->GetTransform(), false);
        if (graphic)
            obj->AddComponent<Image>();
        if (mask)
            obj->AddComponent<Mask>();
        return obj;
    }
};

// The nodes form one chain, Root > A > B > C > D, so each query walks a single line of parents and
// the result depends only on where it starts and stops.
TEST_F(StencilDepthTest, CountsTheEnabledMasksAboveAndFindsTheSortingCanvas)
{
    SceneObject* root = Node("Root", nullptr, false, false);
    auto* rootCanvas = root->AddComponent<Canvas>();
    SceneObject* a = Node("A", root, true, true);
    SceneObject* b = Node("B", a, true, false); // no graphic: not a mask in force
    SceneObject* c = Node("C", b, true, true);
    SceneObject* d = Node("D", c, false, true);
    // C and A count; B is skipped because it has no graphic.
    EXPECT_EQ(MaskUtilities::GetStencilDepth(*d->GetTransform(), nullptr), 2);
    // The walk stops at C but still counts C itself, so A above it is left out.
    EXPECT_EQ(MaskUtilities::GetStencilDepth(*d->GetTransform(), c->GetTransform()), 1);
    EXPECT_EQ(MaskUtilities::GetStencilDepth(*c->GetTransform(), nullptr), 1)
        << "its own mask does not count";
    // Starting and stopping at the same element leaves nothing above it to count.
    EXPECT_EQ(MaskUtilities::GetStencilDepth(*d->GetTransform(), d->GetTransform()), 0);
    // With C switched off, A is the only mask left in force above D.
    c->GetComponent<Mask>()->SetEnabled(false);
    EXPECT_EQ(MaskUtilities::GetStencilDepth(*d->GetTransform(), nullptr), 1);

    // The root canvas is returned although it was never told to override sorting: it is the
    // fallback at the top of the chain.
    EXPECT_EQ(MaskUtilities::FindRootSortOverrideCanvas(*d->GetTransform()), rootCanvas);
    auto* nested = b->AddComponent<Canvas>();
    EXPECT_EQ(MaskUtilities::FindRootSortOverrideCanvas(*d->GetTransform()), rootCanvas)
        << "a nested canvas without override sorting is passed";
    // Now the nested canvas on B is met first on the way up from D and ends the search before the
    // root.
    nested->SetOverrideSorting(true);
    EXPECT_EQ(MaskUtilities::FindRootSortOverrideCanvas(*d->GetTransform()), nested);
}

} // namespace
