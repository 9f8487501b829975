// Descriptors of the engine's input classes that Lua reaches: the static
// input and on-screen keyboard classes, the touch record and the gyroscope.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/Gyroscope.h"
#include "platform/engine/Input.h"
#include "platform/engine/ScreenKeyboard.h"

KT_HOST_TYPE(Ostrel::Input);
KT_HOST_TYPE(Ostrel::Touch);
KT_HOST_TYPE(Ostrel::Gyroscope);
KT_HOST_TYPE(Ostrel::ScreenKeyboard);
