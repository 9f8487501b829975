// Clicks on elements that are not interactable, and the Lua description.
#include "ui/UninteractableClick.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/engine/SceneObject.h"

using Ostrel::Events::PointerEventData;

// The press decides and the click consumes: OnPointerDown stores whether the selectable refuses
// interaction, and OnPointerClick raises the event only if that flag is set. A change of
// interactability between the two has no effect.
void UninteractableClick::OnPointerDown(PointerEventData& /*eventData*/)
{
    // The separate flag records a failed search too, so it is not repeated at each press.
    if (!m_selectableLooked)
    {
        m_Selectable = GetSceneObject()->GetComponent<Ostrel::UI::Selectable>();
        m_selectableLooked = true;
    }
    const Ostrel::UI::Selectable* selectable = m_Selectable.Get();
    m_bShouldInvoke = selectable != nullptr && !selectable->IsInteractable();
}

void UninteractableClick::OnPointerClick(PointerEventData& /*eventData*/)
{
    if (!m_bShouldInvoke)
        return;
    // Cleared before the listeners run, so one press raises at most one event.
    m_bShouldInvoke = false;
    m_OnClick.Invoke();
}

namespace
{

Ostrel::Events::PersistentEventBase* UninteractableOnClick(UninteractableClick& click)
{
    return &click.OnClick();
}

} // namespace

KT_BIND_CLASS(UninteractableClick, LuaOstrelEventHandler, "UninteractableClick", true,
              LuaBind::Property<&UninteractableOnClick, nullptr>("onClick"));
