// Descriptors of the UI package's shadow and outline effects and canvas
// renderer.
#pragma once

#include "luabridge/HostType.h"
#include "platform/canvas/CanvasRenderer.h"
#include "platform/canvas/Outline.h"
#include "platform/canvas/Shadow.h"

KT_HOST_TYPE(Ostrel::UI::Shadow);
KT_HOST_TYPE(Ostrel::UI::Outline);
KT_HOST_TYPE(Ostrel::CanvasRenderer);
