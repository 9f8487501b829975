// Tells whether an engine object is missing or destroyed (or never got its
// engine counterpart). Code outside the engine reaches engine objects through
// handles, which read as null once their object is gone, so the test is the
// handle's own.
#pragma once

#include "platform/engine/Handle.h"

class OstrelObjectReflectionCache
{
public:
    template <class T> static bool IsNullOrDeadObject(const Ostrel::Handle<T>& uo) { return !uo; }
};
