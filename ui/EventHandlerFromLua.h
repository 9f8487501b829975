// The event handlers of a UI component as scripts call them: the event data
// comes as a shared object that may be null, which is refused.
#pragma once

#include <stdexcept>

template <auto Handler> struct EventHandlerFromLua;

template <class C, class E, void (C::*Handler)(E&)> struct EventHandlerFromLua<Handler>
{
    static void Call(C& self, E* eventData)
    {
        if (eventData == nullptr)
            throw std::invalid_argument("the event data is null");
        (self.*Handler)(*eventData);
    }
};
