// RectContent: a layout element that tells its listeners when its content
// changed (onChanged). Only the event stands so far; the corner tracking
// that raises it comes with the layout helpers.
#pragma once

#include "luabridge/HostType.h"
#include "platform/canvas/UIBehaviour.h"
#include "platform/engine/PersistentEvent.h"

namespace Ostrel::UI
{

class RectContent : public Events::UIBehaviour
{
public:
    using ChangedEvent = Events::PersistentEvent<>;

    RectContent() = default;

    ChangedEvent& onChanged() { return m_onChanged; }

private:
    ChangedEvent m_onChanged;
};

} // namespace Ostrel::UI

KT_HOST_TYPE(Ostrel::UI::RectContent);
