// Object sets by screen shape.
#include "ui/ScreenOrientationSelector.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"

#include "platform/engine/Screen.h"

namespace OstrelAssist
{

// Listeners subscribe through here. Refresh looks at the pointer itself and raises nothing while
// no one has asked for the event. The object is never replaced, so the reference holds as long as
// the component.
ScreenOrientationSelector::OrientationChangeEvent& ScreenOrientationSelector::onOrientationChange()
{
    if (!m_OrientationChangeEvent)
        m_OrientationChangeEvent = std::make_unique<OrientationChangeEvent>();
    return *m_OrientationChangeEvent;
}

ScreenOrientationSelector::Orientation ScreenOrientationSelector::DecideOrientation()
{
    // 1080 wide by 1920 high gives Portrait, 1920 by 1080 gives Landscape.
    return Ostrel::Screen::Height() >= Ostrel::Screen::Width() ? Orientation::Portrait
                                                               : Orientation::Landscape;
}

void ScreenOrientationSelector::Refresh()
{
    const Orientation now = DecideOrientation();
    // Keeps unchanged frames free of activation calls and events. The starting -1 matches neither
    // value, so the first call passes. Objects added to the lists later are not touched until the
    // next change.
    if (static_cast<int>(now) == m_lastOrientation)
        return;
    // Stored before the event is raised, so a listener that reads orientation() sees the new value
    // and one that calls Refresh does not start over.
    m_lastOrientation = static_cast<int>(now);
    const bool portrait = now == Orientation::Portrait;
    for (const auto& element : landscapeElements)
    {
        if (Ostrel::SceneObject* obj = element.Get())
            obj->SetActive(!portrait);
    }
    // Runs after the landscape loop, so an object in both lists ends up active only in portrait.
    for (const auto& element : portraitElements)
    {
        if (Ostrel::SceneObject* obj = element.Get())
            obj->SetActive(portrait);
    }
    // The first refresh raises the event too. A listener added after that reads orientation() for
    // the current value.
    if (m_OrientationChangeEvent)
        m_OrientationChangeEvent->Invoke(m_lastOrientation);
}

} // namespace OstrelAssist

namespace
{

using Selector = OstrelAssist::ScreenOrientationSelector;

// The scripts reach the event as the engine's event object.
Ostrel::Events::PersistentEventBase* OrientationChangeEventOf(Selector& selector)
{
    // Reading the property creates the event if needed; the component keeps ownership.
    return &selector.onOrientationChange();
}

} // namespace

KT_BIND_CLASS(Selector, Ostrel::Behaviour, "OstrelAssist.ScreenOrientationSelector", true,
              LuaBind::Property<&Selector::orientation, nullptr>("orientation"),
              LuaBind::Property<&OrientationChangeEventOf, nullptr>("onOrientationChange"),
              LuaBind::Method<&Selector::Refresh>("Refresh"),
              LuaBind::StaticMethod<&Selector::DecideOrientation>("DecideOrientation"),
              LuaBind::Field<&Selector::landscapeElements>("landscapeElements"),
              LuaBind::Field<&Selector::portraitElements>("portraitElements"));
