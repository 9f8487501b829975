// The bound members of the shared utilities' classes (KTUtilityForLua's
// in KTUtilityForLuaBindings.cpp).
#include "registration/UtilBindings.h"

#include "luabridge/LuaBind.h"

// The layer masks, which the scripts set, as integer fields.
KT_BIND_CLASS(KTUtility, HostObject, "KTUtility", true,
              LuaBind::Field<&KTUtility::ClickRaycastMask>("ClickRaycastMask"),
              LuaBind::Field<&KTUtility::ClickGroundRaycastMask>("ClickGroundRaycastMask"),
              LuaBind::Field<&KTUtility::SupportPlaneRaycastMask>("SupportPlaneRaycastMask"),
              LuaBind::Field<&KTUtility::SupportPlaneWaterRaycastMask>("SupportPlaneWaterRaycastMask"),
              LuaBind::Field<&KTUtility::SupportPlaneNonWaterRaycastMask>("SupportPlaneNonWaterRaycastMask"));

KT_BIND_CLASS(KTOstrelHelper, HostObject, "KTOstrelHelper", true,
              LuaBind::StaticMethod<&KTOstrelHelper::AddIgoredLog>("AddIgoredLog"),
              LuaBind::StaticMethod<&KTOstrelHelper::AddIgoredLogStart>("AddIgoredLogStart"));
