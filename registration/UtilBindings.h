// The Lua descriptions of the shared utilities' bound classes. The utilities
// lie below the Lua bridge, so their classes are described here, where the
// registration list sees them.
#pragma once

#include "luabridge/HostType.h"
#include "util/KTOstrelHelper.h"
#include "util/KTUtility.h"
#include "util/KTUtilityForLua.h"

KT_HOST_TYPE(KTOstrelHelper);
KT_HOST_TYPE(KTUtility);
KT_HOST_TYPE(KTUtilityForLua);
