// CustomOstrelEvent: the serialisable events that the client's widgets
// declare their events with, with no argument (CustomOstrelEvent<>) or one to
// four. They add nothing to the engine's persistent events, so Lua callbacks
// take them by the kind of their base.
#pragma once

#include "platform/engine/PersistentEvent.h"

template <class... A> class CustomOstrelEvent : public Ostrel::Events::PersistentEvent<A...>
{
public:
    CustomOstrelEvent() : Ostrel::Events::PersistentEvent<A...>() {}
};
