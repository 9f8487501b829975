// Renderer views, renderers following another canvas, and the canvas
// re-basing: the order one above the canvas,
// renderers touched only on change, visibility from the canvas group's
// alpha, the clip range of nested masks (full, intersected, empty, and in
// world units over an overlay canvas), the returned next order, and the Lua
// entries refusing nil.
#include "luabridge/BridgeFixture.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaStatic.h"
#include "platform/canvas/Camera.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasGroup.h"
#include "platform/canvas/Mask.h"
#include "platform/engine/Engine.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "ui/CanvasOrderFollow.h"
#include "ui/CanvasSortingOrderHelper.h"
#include "ui/RendererView.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace Ostrel;
using Ostrel::UI::CanvasSortingOrderHelper;
using Ostrel::UI::RendererView;

// The helpers build one chain of objects through m_parent: Build starts it at the canvas, each
// AddMask nests one level deeper, and AddView hangs the view under whatever was added last. They
// must be called in that order, and a mask added after AddView would not enclose that view.
class RendererViewTest : public BridgeFixtureBase
{
protected:
    // The Lua test looks up CanvasSortingOrderHelper in package.loaded and calls members on pushed
    // objects, so the fixture needs this registration list.
    std::span<const HostType* const> RegisteredTypes() const override
    {
        return Lua_Register::RegistrationList();
    }

    static void RunFrames(int n)
    {
        for (int i = 0; i < n; ++i)
            Engine::Instance().RunFrame();
    }

    // canvas object -> (masks ...) -> view object -> renderer object.
    void Build(int canvasOrder, bool withGroup)
    {
        // A second Build in one test starts a new chain, because m_parent is set to the new canvas
        // at the end. m_group is written only when a group is asked for.
        m_canvasObj = SceneObject::Create("Canvas", TransformKind::RectLayout);
        m_canvas = m_canvasObj->AddComponent<Canvas>();
        m_canvas->SetSortingOrder(canvasOrder);
        if (withGroup)
            m_group = m_canvasObj->AddComponent<UI::CanvasGroup>();
        m_parent = m_canvasObj->GetTransform();
    }

    // A mask of the given kind, its rectangle from low to high in world units.
    void AddMask(bool stencil, Vector2 low, Vector2 high)
    {
        SceneObject* obj = SceneObject::Create("Mask", TransformKind::RectLayout);
        obj->GetTransform()->SetParent(m_parent, false);
        // The cast holds because the object was created with TransformKind::RectLayout.
        auto* rect = static_cast<RectLayoutTransform*>(obj->GetTransform());
        // Size and midpoint together give the rectangle: low (-640, -360) and high (0, 0) make a
        // size of (640, 360) placed at (-320, -180).
        rect->SetSizeDelta(high - low);
        obj->GetTransform()->SetPosition(Vector3((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, 0.0f));
        if (stencil)
            obj->AddComponent<UI::Mask>();
        else
            obj->AddComponent<UI::RectMask2D>();
        // The next mask or view becomes a child of this one, which is how a list of masks turns
        // into nesting.
        m_parent = obj->GetTransform();
    }

    void AddView(int relativeOrder)
    {
        // The renderer sits on a child of the view object, not on the view object itself, so the
        // view has to find it further down the hierarchy.
        SceneObject* viewObj = SceneObject::Create("View", TransformKind::RectLayout);
        viewObj->GetTransform()->SetParent(m_parent, false);
        SceneObject* effect = SceneObject::Create("Effect");
        effect->GetTransform()->SetParent(viewObj->GetTransform(), false);
        m_renderer = effect->AddComponent<MeshRenderer>();
        m_view = viewObj->AddComponent<RendererView>();
        m_view->SetRelativeSortingOrder(relativeOrder);
        // Applies order and clip range at once, so a test can read them from the renderer without
        // running a frame first.
        m_view->Refresh();
    }

    // Reads back what the view wrote into the renderer's property block. The fallback of -9 in
    // each component equals no expected range, so a property that was never set fails the
    // comparison.
    Vector4 ClipRange() const
    {
        MaterialPropertyBlock block;
        m_renderer->GetPropertyBlock(block);
        return block.GetVector("_ClipRange").value_or(Vector4(-9.0f, -9.0f, -9.0f, -9.0f));
    }

    // Plain pointers to scene objects. Once a test destroys the canvas object, they must be set
    // again through Build and AddView before they are used.
    SceneObject* m_canvasObj = nullptr;
    Canvas* m_canvas = nullptr;
    UI::CanvasGroup* m_group = nullptr;
    Transform* m_parent = nullptr;
    RendererView* m_view = nullptr;
    MeshRenderer* m_renderer = nullptr;
};

TEST_F(RendererViewTest, RenderersSortOneAboveTheCanvasAndAreTouchedOnlyOnChange)
{
    // The canvas order 5 plus the relative order 2 gives the view's 7, and the renderer goes one
    // above that, to 8.
    Build(5, false);
    AddView(2);
    EXPECT_EQ(m_view->GetCanvas(), m_canvas);
    EXPECT_EQ(m_view->GetSortingOrder(), 7);
    EXPECT_EQ(m_renderer->SortingOrder(), 8);
    // A value written behind the view's back: if the view wrote its order every frame, the 99
    // would be gone after the two frames.
    m_renderer->SetSortingOrder(99);
    RunFrames(2);
    EXPECT_EQ(m_renderer->SortingOrder(), 99) << "no change, no touch";
    m_view->Refresh();
    EXPECT_EQ(m_renderer->SortingOrder(), 8) << "a refresh forces the order";
}

TEST_F(RendererViewTest, TheCanvasGroupsAlphaHidesAndShowsTheRenderersOnce)
{
    Build(0, true);
    AddView(0);
    RunFrames(1);
    EXPECT_TRUE(m_renderer->Enabled());
    EXPECT_EQ(m_view->LastVisible(), RendererView::VisibleState::Visible);
    m_group->SetAlpha(0.0f);
    RunFrames(1);
    EXPECT_FALSE(m_renderer->Enabled());
    // A half-transparent group counts as visible, so the renderer comes back at 0.5 and not only
    // at full alpha.
    m_group->SetAlpha(0.5f);
    RunFrames(1);
    EXPECT_TRUE(m_renderer->Enabled());
    // The view last saw itself visible and still is, so there is no transition to act on and the
    // outside change survives the frame.
    m_renderer->SetEnabled(false);
    RunFrames(1);
    EXPECT_FALSE(m_renderer->Enabled()) << "enabled once, then left alone";
    // The renderer is already disabled here, so it is LastVisible that shows the view's own flag
    // leading to the invisible state while the group's alpha is still 0.5.
    m_view->SetVisible(false);
    RunFrames(1);
    EXPECT_FALSE(m_renderer->Enabled());
    EXPECT_EQ(m_view->LastVisible(), RendererView::VisibleState::Invisible);
}

TEST_F(RendererViewTest, NestedMasksGiveTheClipRange)
{
    struct MaskCase
    {
        bool stencil;
        Vector2 low;
        Vector2 high;
    };
    struct Case
    {
        const char* name;
        bool withCamera;
        // Listed from the outermost to the innermost, since each one is nested in the one before.
        std::vector<MaskCase> masks;
        // For "overlapping", the x ranges -640..0 and -320..320 share -320..0, which maps to
        // 0.25..0.5. The y ranges share -180..0, and (y + 360) / 720 gives 0.25..0.5 as well.
        // Masks that share nothing give all zeros, while the overlay case has no camera to map
        // through and keeps -10..30 and -20..40 as they are.
        Vector4 expected; // xMin, xMax, yMin, yMax
    };
    // The camera sees x -640..640 and y -360..360: viewport = (x + 640) / 1280.
    const Case cases[] = {
        {"no masks", true, {}, Vector4(0.0f, 1.0f, 0.0f, 1.0f)},
        {"one mask", true, {{true, {-640, -360}, {0, 0}}}, Vector4(0.0f, 0.5f, 0.0f, 0.5f)},
        {"overlapping",
         true,
         {{true, {-640, -360}, {0, 0}}, {false, {-320, -180}, {320, 180}}},
         Vector4(0.25f, 0.5f, 0.25f, 0.5f)},
        {"apart",
         true,
         {{true, {-640, -360}, {-320, -180}}, {false, {320, 180}, {640, 360}}},
         Vector4(0.0f, 0.0f, 0.0f, 0.0f)},
        {"overlay", false, {{true, {-10, -20}, {30, 40}}}, Vector4(-10.0f, 30.0f, -20.0f, 40.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Build(0, false);
        if (c.withCamera)
        {
            SceneObject* cameraObj = SceneObject::Create("Camera");
            cameraObj->GetTransform()->SetPosition(Vector3(0.0f, 0.0f, -10.0f));
            auto* camera = cameraObj->AddComponent<Camera>();
            camera->SetOrthographic(true);
            // The orthographic size is half the visible height, so 360 gives y from -360 to 360.
            camera->SetOrthographicSize(360.0f);
            // Mode and camera are set before AddView, whose refresh works out the clip range from
            // them.
            m_canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
            m_canvas->SetWorldCamera(camera);
        }
        for (const MaskCase& mask : c.masks)
            AddMask(mask.stencil, mask.low, mask.high);
        AddView(0);
        const Vector4 range = ClipRange();
        EXPECT_NEAR(range.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(range.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(range.z, c.expected.z, 1e-4f);
        EXPECT_NEAR(range.w, c.expected.w, 1e-4f);
        // Takes the masks and the view along as children of the canvas, so the next case starts
        // with its own hierarchy.
        SceneObject::DestroyImmediate(m_canvasObj);
    }
}

TEST_F(RendererViewTest, ReBasingReturnsTheNextOrderAndRefreshesTheViews)
{
    struct Case
    {
        // An overriding canvas moves to order - base + sorting: with base 0 and sorting 100, 3 and
        // 7 become 103 and 107. A canvas that does not override keeps its order, like the 50 in
        // the same case.
        std::vector<std::pair<bool, int>> canvases; // overrides, order
        int base;
        int sorting;
        // An order of 40000 is above this limit: that canvas stays where it is and does not count
        // towards the next order, which follows from 10005 alone.
        int maxIndex;
        std::vector<int> expectedOrders;
        // One above the highest order assigned, but at least sorting + 1. No canvases at sorting
        // 100 give 101, and a lone canvas moved to 20 - 30 + 0 = -10 still gives 1.
        int expectedNext;
    };
    const Case cases[] = {
        {{}, 0, 100, 32767, {}, 101},
        {{{true, 3}, {true, 7}, {false, 50}}, 0, 100, 32767, {103, 107, 50}, 108},
        {{{true, 10}, {true, 12}}, 10, 0, 32767, {0, 2}, 3},
        {{{true, 5}, {true, 40000}}, 0, 10000, 32767, {10005, 40000}, 10006},
        {{{true, 20}}, 30, 0, 32767, {-10}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expectedNext);
        SceneObject* root = SceneObject::Create("Dialog");
        std::vector<Canvas*> made;
        for (const auto& [overrides, order] : c.canvases)
        {
            SceneObject* obj = SceneObject::Create("c");
            obj->GetTransform()->SetParent(root->GetTransform());
            made.push_back(obj->AddComponent<Canvas>());
            made.back()->SetOverrideSorting(overrides);
            made.back()->SetSortingOrder(order);
        }
        EXPECT_EQ(CanvasSortingOrderHelper::SetCanvasSortingOrderEx(*root, c.base, c.sorting, c.maxIndex),
                  c.expectedNext);
        for (std::size_t i = 0; i < made.size(); ++i)
            EXPECT_EQ(made[i]->SortingOrder(), c.expectedOrders[i]) << i;
        SceneObject::DestroyImmediate(root);
    }

    // The form that takes a canvas has no base: the canvas goes to exactly 20 and the call returns
    // 21. No frame runs before the checks, so the renderer's move from 5 to 21 comes from the call
    // itself.
    Build(4, false);
    m_canvas->SetOverrideSorting(true);
    AddView(0);
    EXPECT_EQ(m_renderer->SortingOrder(), 5);
    EXPECT_EQ(CanvasSortingOrderHelper::SetCanvasSortingOrder(*m_canvas, 20, 32767), 21);
    EXPECT_EQ(m_canvas->SortingOrder(), 20);
    EXPECT_EQ(m_renderer->SortingOrder(), 21) << "the view was refreshed";
}

TEST_F(RendererViewTest, LuaEntriesRefuseNilAndReturnTheNextOrder)
{
    Build(0, false);
    m_canvas->SetOverrideSorting(true);
    AddView(3);
    // The push leaves the object on the Lua stack, and lua_setglobal pops it and gives it the name
    // the scripts use.
    LuaStatic::AddSceneObject2Lua(L, m_canvasObj);
    LuaDLL::lua_setglobal(L, "obj");
    LuaStatic::AddSceneObject2Lua(L, m_view);
    LuaDLL::lua_setglobal(L, "view");
    // The canvas at 0 moves to 10, so the call returns 11 and the view with relative order 3
    // reports 13. A failing assert makes Run return something other than "ok".
    EXPECT_EQ(Run("local H = package.loaded['Ostrel.UI.CanvasSortingOrderHelper'] "
                  "assert(H.SetCanvasSortingOrderEx(obj, 0, 10, 32767) == 11) "
                  "assert(view:GetSortingOrder() == 13) assert(view.RelativeSortingOrder == 3) "
                  "view.visible = false assert(view.visible == false)"),
              "ok");
    // Each call passes nil for its first argument and valid numbers for the rest, so an error
    // about argument 1 can only come from the nil.
    const char* const calls[] = {
        "package.loaded['Ostrel.UI.CanvasSortingOrderHelper'].SetCanvasSortingOrderEx(nil, 0, 10, 32767)",
        "package.loaded['Ostrel.UI.CanvasSortingOrderHelper'].SetCanvasSortingOrder(nil, 10, 32767)",
        "package.loaded['Ostrel.UI.CanvasSortingOrderHelper'].RefreshRendererViewInChildren(nil)",
    };
    for (const char* call : calls)
    {
        SCOPED_TRACE(call);
        const std::string result = Run(call);
        EXPECT_NE(result, "ok");
        EXPECT_NE(result.find("bad argument #1"), std::string::npos) << result;
    }
}

TEST_F(RendererViewTest, FollowersTakeTheCanvasLayerAndOrderPlusTheOffsetOneFrameLate)
{
    SceneObject* panel = SceneObject::Create("Panel", TransformKind::RectLayout);
    auto* followed = panel->AddComponent<Canvas>();
    followed->SetSortingLayerID(3);
    followed->SetSortingOrder(10);
    SceneObject* effect = SceneObject::Create("Effect");
    auto* renderer = effect->AddComponent<MeshRenderer>();
    // The object carries a renderer and a canvas of its own, as the follower has to update both.
    auto* ownCanvas = effect->AddComponent<Canvas>();
    auto* follow = effect->AddComponent<UI::CanvasOrderFollow>();
    RunFrames(1);
    EXPECT_EQ(renderer->SortingOrder(), 0) << "nothing followed yet";
    follow->SetCanvasObj(panel);
    RunFrames(1);
    EXPECT_EQ(renderer->SortingLayerID(), 3);
    // The followed order 10 plus the offset of 1 that holds until a test sets another.
    EXPECT_EQ(renderer->SortingOrder(), 11);
    EXPECT_EQ(ownCanvas->SortingLayerID(), 3);
    EXPECT_EQ(ownCanvas->SortingOrder(), 11);

    struct Step
    {
        int order;    // the followed canvas's order before the frame (-1: keep)
        int offset;   // a new offset before the frame (-1: keep)
        int expected; // the renderer's order after the frame
    };
    // The order 20 is not seen in its own frame, which still gives 11, but in the next one, as 20
    // + 1 = 21. A new offset counts at once, 20 + 5 = 25, and the last step shows the result is
    // stable.
    const Step steps[] = {{20, -1, 11}, {-1, -1, 21}, {-1, 5, 25}, {-1, -1, 25}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.expected);
        if (step.order >= 0)
            followed->SetSortingOrder(step.order);
        if (step.offset >= 0)
            follow->SetOrderInLayerOffset(step.offset);
        RunFrames(1);
        EXPECT_EQ(renderer->SortingOrder(), step.expected);
    }
    // The follower must let go of a destroyed canvas object, so that later frames do not reach for
    // it.
    SceneObject::DestroyImmediate(panel);
    RunFrames(1);
    EXPECT_EQ(follow->CanvasObj(), nullptr);
}

} // namespace
