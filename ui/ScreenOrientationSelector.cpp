// Object sets by screen shape.
#include "ui/ScreenOrientationSelector.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"

#include "platform/engine/Screen.h"

namespace OstrelAssist
{

ScreenOrientationSelector::OrientationChangeEvent& ScreenOrientationSelector::onOrientationChange()
{
    if (!m_OrientationChangeEvent)
        m_OrientationChangeEvent = std::make_unique<OrientationChangeEvent>();
    return *m_OrientationChangeEvent;
}

ScreenOrientationSelector::Orientation ScreenOrientationSelector::DecideOrientation()
{
    return Ostrel::Screen::Height() >= Ostrel::Screen::Width() ? Orientation::Portrait
                                                               : Orientation::Landscape;
}

void ScreenOrientationSelector::Refresh()
{
    const Orientation now = DecideOrientation();
    if (static_cast<int>(now) == m_lastOrientation)
        return;
    m_lastOrientation = static_cast<int>(now);
    const bool portrait = now == Orientation::Portrait;
    for (const auto& element : landscapeElements)
    {
        if (Ostrel::SceneObject* obj = element.Get())
            obj->SetActive(!portrait);
    }
    for (const auto& element : portraitElements)
    {
        if (Ostrel::SceneObject* obj = element.Get())
            obj->SetActive(portrait);
    }
    if (m_OrientationChangeEvent)
        m_OrientationChangeEvent->Invoke(m_lastOrientation);
}

} // namespace OstrelAssist

KT_BIND_CLASS(
    OstrelAssist::ScreenOrientationSelector, Ostrel::Behaviour, "OstrelAssist.ScreenOrientationSelector",
    true, LuaBind::Property<&OstrelAssist::ScreenOrientationSelector::orientation, nullptr>("orientation"),
    LuaBind::Method<&OstrelAssist::ScreenOrientationSelector::Refresh>("Refresh"));
