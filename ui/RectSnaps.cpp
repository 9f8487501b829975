// Snapping an element onto a target by size or by scale.
#include "ui/RectSnaps.h"

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"

namespace Ostrel::UI
{

namespace
{

// The target's local diagonal (third minus first corner) in the world.
Vector3 WorldDiagonal(const RectLayoutTransform& target)
{
    Vector3 corners[4];
    target.GetLocalCorners(corners);
    // MultiplyVector leaves the translation out, so only the target's extent, rotation and scale
    // count, not its place.
    return target.LocalToWorldMatrix().MultiplyVector(corners[2] - corners[0]);
}

} // namespace

RectLayoutTransform* RectSnapBase::OwnRect()
{
    if (m_RectTransform.Get() == nullptr)
        m_RectTransform = dynamic_cast<RectLayoutTransform*>(GetTransform());
    return m_RectTransform.Get();
}

void RectSnapBase::Reposition()
{
    RectLayoutTransform* target = m_Target.Get();
    RectLayoutTransform* own = OwnRect();
    if (target == nullptr || own == nullptr)
        return;
    // With both anchors on one point the size delta is the whole size, which ResizedSnap's Fit
    // relies on. The pivot is taken over before the position is set, since the position places the
    // pivot.
    own->SetAnchorMin({0.5f, 0.5f});
    own->SetAnchorMax({0.5f, 0.5f});
    own->SetPivot(target->Pivot());
    Fit(*own, *target);
    own->SetPosition(target->Position());
    own->SetEulerAngles(target->EulerAngles());
    // Reached only after a snap: while the target or the own rectangle is missing, the early
    // return leaves the component enabled and it tries again next frame.
    if (m_RunOnlyOnce)
        SetEnabled(false);
}

void ResizedSnap::Fit(RectLayoutTransform& own, const RectLayoutTransform& target)
{
    // Example with equal rotations: a 200 by 100 target at world scale 1 and an own world scale of
    // 2 give a size of 100 by 50.
    const Vector3 diagonal = own.WorldToLocalMatrix().MultiplyVector(WorldDiagonal(target));
    own.SetSizeDelta({diagonal.x, diagonal.y});
}

void ScaledSnap::Fit(RectLayoutTransform& own, const RectLayoutTransform& target)
{
    if (m_ParentTransform.Get() == nullptr)
        m_ParentTransform = own.Parent();
    const Vector3 world = WorldDiagonal(target);
    const Transform* parent = m_ParentTransform.Get();
    // A local scale applies inside the parent, so the diagonal is measured there; without a
    // parent, world space is the parent space.
    const Vector3 diagonal = parent != nullptr ? parent->WorldToLocalMatrix().MultiplyVector(world) : world;
    const Rect rect = own.GetRect();
    // Guards the divisions below. Reposition still goes on to set position and rotation, and to
    // disable a run-once snap.
    if (rect.width == 0.0f || rect.height == 0.0f)
    {
        EngineLog::LogWarning("ScaledSnap on '" + Name() + "' self size is zero");
        return;
    }
    // A diagonal of 300 by 100 over an own size of 150 by 200 gives the scale (2, 0.5, 1).
    own.SetLocalScale({diagonal.x / rect.width, diagonal.y / rect.height, 1.0f});
}

} // namespace Ostrel::UI

using Ostrel::UI::ResizedSnap;
using Ostrel::UI::ScaledSnap;

// A pointer to an inherited member has the type of RectSnapBase, so the bindings name the
// forwarding members that each class declares itself.
KT_BIND_CLASS(ResizedSnap, Ostrel::Events::UIBehaviour, "Ostrel.UI.ResizedSnap", true,
              LuaBind::Property<&ResizedSnap::GetTarget, &ResizedSnap::PutTarget>("Target"),
              LuaBind::Property<&ResizedSnap::GetRunOnlyOnce, &ResizedSnap::PutRunOnlyOnce>("RunOnlyOnce"),
              LuaBind::Method<&ResizedSnap::Snap>("Reposition"));
KT_BIND_CLASS(ScaledSnap, Ostrel::Events::UIBehaviour, "Ostrel.UI.ScaledSnap", true,
              LuaBind::Property<&ScaledSnap::GetTarget, &ScaledSnap::PutTarget>("Target"),
              LuaBind::Property<&ScaledSnap::GetRunOnlyOnce, &ScaledSnap::PutRunOnlyOnce>("RunOnlyOnce"),
              LuaBind::Method<&ScaledSnap::Snap>("Reposition"));
