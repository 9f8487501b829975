// Descriptors of the engine stand-in's effect types that Lua reaches: the
// particle system with its emission module (a value type, as the engine
// hands it out), the trail renderer and the material with its float
// properties.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/Assets.h"
#include "platform/engine/ParticleSystem.h"
#include "platform/engine/TrailRenderer.h"

KT_HOST_TYPE(Ostrel::ParticleSystem);
KT_HOST_TYPE(Ostrel::ParticleEmissionModule);
KT_HOST_TYPE(Ostrel::TrailRenderer);
KT_HOST_TYPE(Ostrel::Material);
