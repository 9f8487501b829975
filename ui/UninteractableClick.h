// UninteractableClick: raises onClick for a click on an element whose
// selectable (on the same scene object) is not interactable, so that
// scripts can answer clicks on disabled buttons. Whether to raise is
// decided at the press. Main thread only.
#pragma once

#include "luabridge/CustomOstrelEvent.h"
#include "luabridge/HostType.h"
#include "luabridge/LuaOstrelEventHandler.h"
#include "platform/canvas/EventHandlers.h"
#include "platform/canvas/Selectable.h"
#include "platform/engine/Handle.h"

class UninteractableClick : public LuaOstrelEventHandler,
                            public Ostrel::Events::IPointerDownHandler,
                            public Ostrel::Events::IPointerClickHandler
{
public:
    using ClickEvent = CustomOstrelEvent<>;

    UninteractableClick() = default;

    ClickEvent& OnClick() { return m_OnClick; }

    void OnPointerDown(Ostrel::Events::PointerEventData& eventData) override;
    void OnPointerClick(Ostrel::Events::PointerEventData& eventData) override;

private:
    ClickEvent m_OnClick;
    bool m_bShouldInvoke = false;
    // Looked up on first use.
    Ostrel::Handle<Ostrel::UI::Selectable> m_Selectable;
    bool m_selectableLooked = false;
};

KT_HOST_TYPE(UninteractableClick);
