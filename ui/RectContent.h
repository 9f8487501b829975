// RectContent: tells its listeners (onChanged) when its rectangle changed:
// when it is enabled (after its parent's layout was rebuilt), when its size
// changes, and when any of its corners, seen in the outermost canvas above
// it, moved by more than 0.01 since the last notice (checked every frame).
// Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/UIBehaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/PersistentEvent.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/Vector3.h"

namespace Ostrel::UI
{

class RectContent : public Events::UIBehaviour
{
public:
    using ChangedEvent = Events::PersistentEvent<>;

    RectContent() = default;

    ChangedEvent& onChanged() { return m_onChanged; }
    RectLayoutTransform* rectTransform() const { return dynamic_cast<RectLayoutTransform*>(GetTransform()); }
    // The canvas the corners are measured in, or null.
    Canvas* canvas() const { return m_Canvas.Get(); }

protected:
    void OnEnable() override;
    void Update() override;
    void OnRectTransformDimensionsChange() override { m_onChanged.Invoke(); }
    void OnCanvasHierarchyChanged() override { LookUpCanvas(); }
    void OnTransformParentChanged() override { LookUpCanvas(); }

private:
    // The outermost active, enabled canvas above, when there are two or
    // more; with fewer the one found before stays.
    void LookUpCanvas();

    ChangedEvent m_onChanged;
    Handle<Canvas> m_Canvas;
    Vector3 m_Corners[4];
    Vector3 m_LastCorners[4];
};

} // namespace Ostrel::UI

KT_HOST_TYPE(Ostrel::UI::RectContent);
