// ScrollArrow: hint arrows at the ends of a scroll view. An arrow shows while
// the content reaches past the viewport on its side and hides at that end
// (or when the content fits on that axis); any arrow may be absent. Follows
// the scroll view's value changes and updates when enabled. Main thread
// only.
#pragma once

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/HostType.h"
#include "platform/canvas/UIBehaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/PersistentEvent.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Vector2.h"

class ScrollArrow : public Ostrel::Events::UIBehaviour
{
public:
    ScrollArrow() = default;

    // The handler of the scroll view's positions (0 at the left and bottom).
    void OnScrollValueChanged(const Ostrel::Vector2& position);

    Ostrel::Handle<Ostrel::SceneObject> m_LeftArrow;
    Ostrel::Handle<Ostrel::SceneObject> m_RightArrow;
    Ostrel::Handle<Ostrel::SceneObject> m_TopArrow;
    Ostrel::Handle<Ostrel::SceneObject> m_BottomArrow;

protected:
    void Start() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    void UpdateArrows();

    Ostrel::Events::PersistentEventBase::ListenerId m_listener = 0;
};

KT_HOST_TYPE(ScrollArrow);
