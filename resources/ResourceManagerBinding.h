// The Lua description of the resource manager's bound class
// "AssetUtility.ResourceManager": its size properties, the switch of the
// deletion of unused entries and the path overrides.
#pragma once

#include "luabridge/HostType.h"
#include "resources/ResourceManager.h"

KT_HOST_TYPE(ResourceManager);
