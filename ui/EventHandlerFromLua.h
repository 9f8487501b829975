// The event handlers of a UI component as scripts call them: the event data
// (argument 2 after the component) comes as a shared object; nil or a dead
// one is refused with the argument error for its type.
#pragma once

#include "luabridge/HostType.h"
#include "luabridge/LuaException.h"

#include <string>

template <auto Handler> struct EventHandlerFromLua;

template <class C, class E, void (C::*Handler)(E&)> struct EventHandlerFromLua<Handler>
{
    static void Call(C& self, E* eventData)
    {
        if (eventData == nullptr)
            throw LuaArgError(2, std::string(TypeOf<E>().FullName()), LuaArgError::Kind::ExpectedType);
        (self.*Handler)(*eventData);
    }
};
