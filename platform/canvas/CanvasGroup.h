// CanvasGroup: alpha, interactability and ray-cast blocking for a scene
// object and everything below it, and ICanvasRaycastFilter, the interface
// of the components that GraphicRaycaster asks whether a hit on a graphic
// at or below them counts.
#pragma once

#include "platform/engine/Behaviour.h"
#include "platform/engine/Vector2.h"

namespace Ostrel
{
class Camera;
class SceneObject;
} // namespace Ostrel

namespace Ostrel::UI
{

class ICanvasRaycastFilter
{
public:
    // False lets a ray at screenPosition pass through the graphics below.
    virtual bool IsRaycastLocationValid(const Vector2& screenPosition, Camera* eventCamera) = 0;

protected:
    ~ICanvasRaycastFilter() = default;
};

class CanvasGroup final : public Behaviour, public ICanvasRaycastFilter
{
public:
    CanvasGroup() = default;

    float GetAlpha() const { return m_alpha; }
    void SetAlpha(float alpha) { m_alpha = alpha; }
    bool Interactable() const { return m_interactable; }
    void SetInteractable(bool value) { m_interactable = value; }
    bool BlocksRaycasts() const { return m_blocksRaycasts; }
    void SetBlocksRaycasts(bool value) { m_blocksRaycasts = value; }
    // The groups above this one no longer act on what is below it.
    bool IgnoreParentGroups() const { return m_ignoreParentGroups; }
    void SetIgnoreParentGroups(bool value) { m_ignoreParentGroups = value; }

    bool IsRaycastLocationValid(const Vector2& screenPosition, Camera* eventCamera) override;

    // The product of the alphas of the enabled groups on obj and above it,
    // up to and including the first that ignores its parent groups.
    static float EffectiveAlpha(const SceneObject& obj);
    // Whether every such group is interactable.
    static bool EffectiveInteractable(const SceneObject& obj);

private:
    float m_alpha = 1.0f;
    bool m_interactable = true;
    bool m_blocksRaycasts = true;
    bool m_ignoreParentGroups = false;
};

// Whether a hit on obj's graphic at screenPosition counts: every enabled
// ray-cast filter on obj and above it accepts it. The walk stops after the
// object of a group that ignores its parent groups and after that of a
// canvas that overrides sorting.
bool PassesRaycastFilters(const SceneObject& obj, const Vector2& screenPosition, Camera* eventCamera);

} // namespace Ostrel::UI
