// Descriptors of the engine's lighting classes that Lua reaches: the light
// ("Ostrel.Light": kind, colour, intensity; its enabled flag is the
// behaviour's).
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/Light.h"

KT_HOST_TYPE(Ostrel::Light);
