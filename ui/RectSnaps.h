// ResizedSnap and ScaledSnap: put an element onto a target rectangle every
// frame (or once, then disable themselves). Both take the target's world
// position and rotation; ResizedSnap matches the target's size by its own
// size, ScaledSnap by its scale (its own size kept). Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/canvas/UIBehaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/RectLayoutTransform.h"

namespace Ostrel::UI
{

class RectSnapBase : public Events::UIBehaviour
{
public:
    RectLayoutTransform* Target() const { return m_Target.Get(); }
    void SetTarget(RectLayoutTransform* target) { m_Target = target; }
    bool RunOnlyOnce() const { return m_RunOnlyOnce; }
    void SetRunOnlyOnce(bool value) { m_RunOnlyOnce = value; }

    // Snaps now (only with a target).
    void Reposition();

protected:
    RectSnapBase() = default;
    void Update() override { Reposition(); }

    // Matches the size, own anchors and pivot already set.
    virtual void Fit(RectLayoutTransform& own, const RectLayoutTransform& target) = 0;
    RectLayoutTransform* OwnRect();

private:
    Handle<RectLayoutTransform> m_Target;
    bool m_RunOnlyOnce = true;
    Handle<RectLayoutTransform> m_RectTransform;
};

class ResizedSnap final : public RectSnapBase
{
public:
    ResizedSnap() = default;

    // The members scripts see, on each class.
    RectLayoutTransform* GetTarget() const { return Target(); }
    void PutTarget(RectLayoutTransform* target) { SetTarget(target); }
    bool GetRunOnlyOnce() const { return RunOnlyOnce(); }
    void PutRunOnlyOnce(bool value) { SetRunOnlyOnce(value); }
    void Snap() { Reposition(); }

protected:
    // The target's diagonal, taken into the own space, becomes the size.
    void Fit(RectLayoutTransform& own, const RectLayoutTransform& target) override;
};

class ScaledSnap final : public RectSnapBase
{
public:
    ScaledSnap() = default;

    // The members scripts see, on each class.
    RectLayoutTransform* GetTarget() const { return Target(); }
    void PutTarget(RectLayoutTransform* target) { SetTarget(target); }
    bool GetRunOnlyOnce() const { return RunOnlyOnce(); }
    void PutRunOnlyOnce(bool value) { SetRunOnlyOnce(value); }
    void Snap() { Reposition(); }

protected:
    // The target's diagonal, taken into the parent's space, over the own
    // size becomes the scale; a zero own size logs a warning and keeps it.
    void Fit(RectLayoutTransform& own, const RectLayoutTransform& target) override;

private:
    Handle<Transform> m_ParentTransform;
};

} // namespace Ostrel::UI

KT_HOST_TYPE(Ostrel::UI::ResizedSnap);
KT_HOST_TYPE(Ostrel::UI::ScaledSnap);
