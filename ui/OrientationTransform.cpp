// Layouts copied by screen shape or by build platform.
#include "ui/OrientationTransform.h"

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/LuaBind.h"

#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "ui/RectContent.h"
#include "ui/UIHelper.h"
#include "util/VersionMode.h"

namespace Ostrel::UI
{

// Copies one of two reference layouts onto the component's own element; the base does the copying,
// activation and subscriptions, and the derived classes choose the reference. The references have
// to be set before Awake for their change events to be heard. Enabling activates them if asked,
// then refreshes. Later refreshes come from those events or, for the orientation variant, from a
// per-frame comparison with the last choice. Listeners stay until destruction, so a change
// reported while the component is disabled still gets copied.
void ReferTransformSwitch::Awake()
{
    const Handle<ReferTransformSwitch> self(this);
    for (RectLayoutTransform* reference : {FirstReference(), SecondReference()})
    {
        RectContent* content =
            reference != nullptr ? reference->GetSceneObject()->GetComponent<RectContent>() : nullptr;
        if (content == nullptr)
            continue;
        const auto id = content->onChanged().AddListener(
            [self]
            {
                if (ReferTransformSwitch* owner = self.Get())
                    owner->Refresh();
            });
        m_subscriptions.push_back({content, id});
    }
}

void ReferTransformSwitch::OnDestroy()
{
    // The contents are held by handle because a reference may be destroyed before this component;
    // there is then nothing to unsubscribe from.
    for (const Subscription& subscription : m_subscriptions)
    {
        if (RectContent* content = subscription.content.Get())
            content->onChanged().RemoveListener(subscription.id);
    }
    m_subscriptions.clear();
}

void ReferTransformSwitch::OnEnable()
{
    // Activation comes before the refresh, so the copy reads references that have already been
    // switched on.
    if (ControlReferTransformActiveState)
        SetReferencesActive(true);
    Refresh();
}

void ReferTransformSwitch::OnDisable(DisableReason /*reason*/)
{
    // The flag is read afresh, so setting it while the component is enabled is enough to have the
    // references deactivated here.
    if (ControlReferTransformActiveState)
        SetReferencesActive(false);
}

void ReferTransformSwitch::SetReferencesActive(bool active) const
{
    for (RectLayoutTransform* reference : {FirstReference(), SecondReference()})
    {
        if (reference != nullptr)
            reference->GetSceneObject()->SetActive(active);
    }
}

void ReferTransformSwitch::CopyFrom(const RectLayoutTransform* reference)
{
    // An element whose transform is not a layout transform is left as it is, as is one whose
    // chosen reference is unset.
    auto* own = dynamic_cast<RectLayoutTransform*>(GetTransform());
    if (reference != nullptr && own != nullptr)
        UIHelper::CopyRectTransform(*own, *reference);
}

OrientationTransform::Orientation OrientationTransform::DecideOrientation()
{
    // A square screen counts as vertical: 1080 x 1080 is Vertical, 1920 x 1080 Horizontal.
    return Screen::Width() <= Screen::Height() ? Orientation::Vertical : Orientation::Horizontal;
}

void OrientationTransform::Update()
{
    // m_lastOrientation starts at -1, which matches neither orientation, so the first check
    // refreshes unless enabling has already done so.
    if (static_cast<int>(DecideOrientation()) != m_lastOrientation)
        Refresh();
}

void OrientationTransform::Refresh()
{
    const Orientation now = DecideOrientation();
    // The choice is recorded even when its reference is unset, so Update does not retry the copy
    // on every frame.
    m_lastOrientation = static_cast<int>(now);
    CopyFrom(now == Orientation::Horizontal ? HorizontalTransform.Get() : VerticalTransform.Get());
}

VersionTransform::VersionType VersionTransform::DecideVersion()
{
    // Each platform other than WINDOWS counts as Mobile.
    return VersionMode::DeterminRuntimPlatform(VersionMode::ForcedPlatform) == VersionMode::Platform::WINDOWS
               ? VersionType::Desktop
               : VersionType::Mobile;
}

// The version is decided again at each refresh, but no per-frame check triggers one.
void VersionTransform::Refresh()
{
    const VersionType now = DecideVersion();
    m_lastVersion = static_cast<int>(now);
    CopyFrom(now == VersionType::Desktop ? DesktopTransform.Get() : MobileTransform.Get());
}

} // namespace Ostrel::UI

KT_HOST_TYPE_INFO(Ostrel::UI::ReferTransformSwitch, Ostrel::Events::UIBehaviour,
                  "Ostrel.UI.ReferTransformSwitch", false);
// ControlReferTransformActiveState belongs to the base but is bound here, as the base's own entry
// above lists no members.
KT_BIND_CLASS(
    Ostrel::UI::OrientationTransform, Ostrel::UI::ReferTransformSwitch, "Ostrel.UI.OrientationTransform",
    true, LuaBind::Method<&Ostrel::UI::OrientationTransform::Refresh>("Refresh"),
    LuaBind::StaticMethod<&Ostrel::UI::OrientationTransform::DecideOrientation>("DecideOrientation"),
    LuaBind::Field<&Ostrel::UI::OrientationTransform::HorizontalTransform>("HorizontalTransform"),
    LuaBind::Field<&Ostrel::UI::OrientationTransform::VerticalTransform>("VerticalTransform"),
    LuaBind::Field<&Ostrel::UI::ReferTransformSwitch::ControlReferTransformActiveState>(
        "ControlReferTransformActiveState"));
KT_HOST_TYPE_INFO(Ostrel::UI::VersionTransform, Ostrel::UI::ReferTransformSwitch,
                  "Ostrel.UI.VersionTransform", false);
