// The Lua descriptors of the animation classes: the engine's clip player,
// clip states, clips and override controllers, and the light-weight
// animator. (LitAnimatorState describes itself.)
#pragma once

#include "anim/LitAnimator.h"
#include "luabridge/HostType.h"
#include "platform/engine/Animation.h"
#include "platform/engine/AnimatorController.h"

KT_HOST_TYPE(Ostrel::Animation);
KT_HOST_TYPE(Ostrel::AnimationState);
KT_HOST_TYPE(Ostrel::AnimationClip);
KT_HOST_TYPE(Ostrel::AnimatorOverrideController);
KT_HOST_TYPE(LitAnimator);
