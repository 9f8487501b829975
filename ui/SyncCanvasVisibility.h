// SyncCanvasVisibility: fades the own canvas group in while a target
// element is on screen (its centre within the screen and inside every mask
// above it) and out otherwise, at a speed in alpha per second of game time,
// after all frame updates. Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasGroup.h"
#include "platform/canvas/UIBehaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/RectLayoutTransform.h"

#include <vector>

namespace OstrelAssist
{

class SyncCanvasVisibility : public Ostrel::Events::UIBehaviour
{
public:
    SyncCanvasVisibility() = default;

    Ostrel::RectLayoutTransform* Target() const { return m_Target.Get(); }
    void SetTarget(Ostrel::RectLayoutTransform* target) { m_Target = target; }
    float AlphaTweenSpeed() const { return m_AlphaTweenSpeed; }
    void SetAlphaTweenSpeed(float speed) { m_AlphaTweenSpeed = speed; }
    bool HideWhenTargetDeactive = false;

    // Looks up the canvas, the canvas group and the masks again.
    void Refresh();
    // Sets the alpha the fade is heading for at once.
    void SetToDestValue();
    // Whether the target counts as on screen now.
    bool IsTargetVisible() const;

protected:
    void OnEnable() override { Refresh(); }
    void OnCanvasHierarchyChanged() override;
    void LateUpdate() override;

private:
    Ostrel::Handle<Ostrel::RectLayoutTransform> m_Target;
    float m_AlphaTweenSpeed = 2.0f;
    Ostrel::Handle<Ostrel::Canvas> m_Canvas;
    Ostrel::Handle<Ostrel::UI::CanvasGroup> m_CanvasGroup;
    std::vector<Ostrel::Handle<Ostrel::RectLayoutTransform>> m_masksTransforms;
};

} // namespace OstrelAssist

KT_HOST_TYPE(OstrelAssist::SyncCanvasVisibility);
