// The bound members of the shared utilities' classes.
#include "registration/UtilBindings.h"

#include "luabridge/LuaBind.h"

// No Lua members yet: the layer masks that scripts read and write come with
// the masks themselves.
KT_BIND_CLASS(KTUtility, HostObject, "KTUtility", true);

KT_BIND_CLASS(KTOstrelHelper, HostObject, "KTOstrelHelper", true,
              LuaBind::StaticMethod<&KTOstrelHelper::AddIgoredLog>("AddIgoredLog"),
              LuaBind::StaticMethod<&KTOstrelHelper::AddIgoredLogStart>("AddIgoredLogStart"));
