// AtlasLoader: the component on the entry scene object that answers the
// engine's late-bound sprite-atlas requests (through the Lua global
// GetAtlasPath and manual resource loads). The requests come with the
// resource work; the component stands from the start-up on.
#pragma once

#include "platform/engine/Behaviour.h"

class AtlasLoader : public Ostrel::Behaviour
{
};
