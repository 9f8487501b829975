// ModelParam: plain model data on a model's object template, read and
// written by the scripts (scale before placing, the simple shadow's extra
// scale, invisibility, the swimming height, mounts kept from the race scale).
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/Behaviour.h"

class ModelParam : public Ostrel::Behaviour
{
public:
    float PreScale = 1.0f;
    float SimpleShadowExtraScaleX = 1.0f;
    float SimpleShadowExtraScaleZ = 1.0f;
    bool InvisibleModel = false;
    float SwimHeight = 1.0f;
    bool NoRaceScaleMount = false;
};

KT_HOST_TYPE(ModelParam);
