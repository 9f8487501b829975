// The Lua description of the resource manager's bound class
// "AssetUtility.ResourceManager": its properties, the keep lists, the path
// overrides, the resource log, the listings and the group releases.
#pragma once

#include "luabridge/HostType.h"
#include "resources/ResourceManager.h"

KT_HOST_TYPE(ResourceManager);
