// Filled images (method and amount) and the selection state a selectable
// shows.
#include "platform/canvas/EventSystem.h"
#include "platform/canvas/Graphic.h"
#include "platform/canvas/Selectable.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/SceneObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using namespace Ostrel;
using EngineTesting::EngineFixture;

class FilledImageTest : public EngineFixture
{
};

// The rows share one image and run in order, so each dirty flag depends on the amount stored by
// the row before.
TEST_F(FilledImageTest, FillAmountIsClampedAndADifferentAmountRebuildsTheMesh)
{
    auto* image = SceneObject::Create("Img", TransformKind::RectLayout)->AddComponent<UI::Image>();
    EXPECT_EQ(image->GetType(), UI::Image::Type::Simple);
    EXPECT_EQ(image->GetFillMethod(), UI::Image::FillMethod::Radial360);
    EXPECT_EQ(image->FillAmount(), 1.0f);
    image->SetType(UI::Image::Type::Filled);
    // Clears the dirty state left by the type change; otherwise the first row could pass without
    // SetFillAmount having marked anything.
    image->Rebuild();
    struct Case
    {
        float amount;
        float stored;
        // Compares stored amounts, not requested ones: true where the clamped amount differs from
        // the one before.
        bool dirty;
    };
    // The second row repeats 0.25 and must stay clean. After that the stored amount goes 0, 1, 0,
    // 1, so the clamped, NaN and infinite inputs each bring a real change. NaN must be stored as
    // 0, since a stored NaN would equal nothing.
    const Case cases[] = {
        {0.25f, 0.25f, true},
        {0.25f, 0.25f, false},
        {-1.0f, 0.0f, true},
        {2.0f, 1.0f, true},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, true},
        {std::numeric_limits<float>::infinity(), 1.0f, true},
    };
    for (const Case& c : cases)
    {
        image->SetFillAmount(c.amount);
        EXPECT_EQ(image->FillAmount(), c.stored) << c.amount;
        EXPECT_EQ(image->IsVerticesDirty(), c.dirty) << c.amount;
        image->Rebuild();
    }
    image->SetFillMethod(UI::Image::FillMethod::Vertical);
    // The last Rebuild in the loop left the mesh clean, so the flag can only come from the new
    // fill method.
    EXPECT_TRUE(image->IsVerticesDirty());
}

// Gives the test a public way to run a transition into whatever state the selectable is in at that
// moment.
class ShownSelectable : public UI::Selectable
{
public:
    void Show(bool instant) { DoStateTransition(CurrentSelectionState(), instant); }
};

// The inputs pile up and none is withdrawn, so each step shows that the newer state outranks those
// before it: Selected over Highlighted, Pressed over Selected, and Disabled over all of them.
TEST_F(FilledImageTest, SelectionStateFollowsInteractablePointerAndSelection)
{
    SceneObject* obj = SceneObject::Create("Sel", TransformKind::RectLayout);
    auto* sel = obj->AddComponent<ShownSelectable>();
    Events::PointerEventData pointer;
    EXPECT_EQ(sel->CurrentSelectionState(), UI::Selectable::SelectionState::Normal);
    sel->OnPointerEnter(pointer);
    EXPECT_EQ(sel->CurrentSelectionState(), UI::Selectable::SelectionState::Highlighted);
    Events::BaseEventData base;
    sel->OnSelect(base);
    EXPECT_EQ(sel->CurrentSelectionState(), UI::Selectable::SelectionState::Selected);
    sel->OnPointerDown(pointer);
    EXPECT_EQ(sel->CurrentSelectionState(), UI::Selectable::SelectionState::Pressed);
    sel->SetInteractable(false);
    EXPECT_EQ(sel->CurrentSelectionState(), UI::Selectable::SelectionState::Disabled);
    sel->Show(true);
    EXPECT_EQ(sel->VisualState(), UI::Selectable::SelectionState::Disabled);
    EXPECT_TRUE(sel->VisualStateInstant());
    // The pointer was never released, so Pressed comes back once the selectable is interactable
    // again.
    sel->SetInteractable(true);
    sel->Show(false);
    EXPECT_EQ(sel->VisualState(), UI::Selectable::SelectionState::Pressed);
    EXPECT_FALSE(sel->VisualStateInstant());
}

} // namespace
