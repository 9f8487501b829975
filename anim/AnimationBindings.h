// The Lua descriptors of the animation classes: the engine's clip player and
// its clip states, and the light-weight animator. (LitAnimatorState
// describes itself; clips and override controllers are the bridge's.)
#pragma once

#include "anim/LitAnimator.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/HostType.h"
#include "platform/engine/Animation.h"

KT_HOST_TYPE(Ostrel::Animation);
KT_HOST_TYPE(Ostrel::AnimationState);
KT_HOST_TYPE(LitAnimator);
