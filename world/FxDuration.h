// FxDuration: the marker on an effect template's root that limits the life
// of the effect's instances to its duration (seconds). Template setting:
// "duration" (a number, default 1).
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/TemplateComponents.h"

class FxDuration : public Ostrel::Behaviour
{
public:
    FxDuration() = default;

    float duration = 1.0f;

    static void Configure(Ostrel::Component& component,
                          const Ostrel::TemplateComponents::Properties& properties);
};

KT_HOST_TYPE(FxDuration);
