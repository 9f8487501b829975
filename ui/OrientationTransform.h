// OrientationTransform and VersionTransform: copy the layout of one of two
// reference elements onto their own element. OrientationTransform picks the
// horizontal reference on a wide screen and the vertical one otherwise,
// checked every frame; VersionTransform picks the desktop reference on a
// Windows build and the mobile one otherwise, decided when enabled. Both
// refresh when a reference's RectContent reports a change, and with
// ControlReferTransformActiveState they activate the references while
// enabled and deactivate them when disabled. Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/canvas/UIBehaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/PersistentEvent.h"
#include "platform/engine/RectLayoutTransform.h"

#include <vector>

namespace Ostrel::UI
{

class RectContent;

// What the two switchers share: the references, their activation and the
// RectContent subscriptions.
class ReferTransformSwitch : public Events::UIBehaviour
{
public:
    bool ControlReferTransformActiveState = false;

    virtual void Refresh() = 0;

protected:
    ReferTransformSwitch() = default;

    void Awake() override;
    void OnEnable() override;
    void OnDisable(DisableReason reason) override;
    void OnDestroy() override;

    virtual RectLayoutTransform* FirstReference() const = 0;
    virtual RectLayoutTransform* SecondReference() const = 0;
    // Copies reference onto this element when it is set.
    void CopyFrom(const RectLayoutTransform* reference);

private:
    void SetReferencesActive(bool active) const;

    struct Subscription
    {
        Handle<RectContent> content;
        Events::PersistentEventBase::ListenerId id;
    };
    std::vector<Subscription> m_subscriptions;
};

class OrientationTransform : public ReferTransformSwitch
{
public:
    enum class Orientation
    {
        Horizontal = 0,
        Vertical = 1,
    };

    OrientationTransform() = default;

    Handle<RectLayoutTransform> HorizontalTransform;
    Handle<RectLayoutTransform> VerticalTransform;

    void Refresh() override;
    static Orientation DecideOrientation();

protected:
    void Update() override;
    RectLayoutTransform* FirstReference() const override { return HorizontalTransform.Get(); }
    RectLayoutTransform* SecondReference() const override { return VerticalTransform.Get(); }

private:
    int m_lastOrientation = -1;
};

class VersionTransform : public ReferTransformSwitch
{
public:
    enum class VersionType
    {
        Mobile = 0,
        Desktop = 1,
    };

    VersionTransform() = default;

    Handle<RectLayoutTransform> MobileTransform;
    Handle<RectLayoutTransform> DesktopTransform;

    void Refresh() override;
    static VersionType DecideVersion();

protected:
    RectLayoutTransform* FirstReference() const override { return MobileTransform.Get(); }
    RectLayoutTransform* SecondReference() const override { return DesktopTransform.Get(); }

private:
    int m_lastVersion = -1;
};

} // namespace Ostrel::UI

KT_HOST_TYPE(Ostrel::UI::ReferTransformSwitch);
KT_HOST_TYPE(Ostrel::UI::OrientationTransform);
KT_HOST_TYPE(Ostrel::UI::VersionTransform);
