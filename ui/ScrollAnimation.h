// ScrollAnimation: drives an animation by each content child's place in the
// scroll view's viewport. A child's ratio is where its centre lies between
// the viewport's left and right edges (a horizontal view) or its top and
// bottom edges (a vertical one), clamped to 0..1, and 0.5 when the view
// scrolls both ways or neither; a child with an animator plays the state
// m_animStateName, stopped, at that normalised time, through an override
// controller that replaces the clip m_defaultClipName by m_animClip. The
// places are the children's screen rectangles. A view without viewport or
// content disables the component with a warning. Main thread only.
#pragma once

#include "platform/canvas/ScrollRect.h"
#include "platform/canvas/UIBehaviour.h"
#include "platform/engine/Assets.h"
#include "platform/engine/Handle.h"

#include <string>

class ScrollAnimation : public Ostrel::Events::UIBehaviour
{
public:
    ScrollAnimation() = default;

    void UpdateAnimations();

    Ostrel::Handle<Ostrel::UI::ScrollRect> m_scrollRect;
    Ostrel::AssetRef m_animClip;
    std::string m_animStateName = "ScrollAnimation";
    std::string m_defaultClipName = "_ScrollAnim";

protected:
    void OnEnable() override;
    void OnDestroy() override;

private:
    Ostrel::Events::PersistentEventBase::ListenerId m_listener = 0;
    Ostrel::Handle<Ostrel::UI::ScrollRect> m_listened;
};
