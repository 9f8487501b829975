// The Lua description of the model data component.
#include "world/ModelParam.h"

#include "luabridge/LuaBind.h"

// Registers ModelParam with the Lua bridge as a Behaviour. Its fields are bound directly by member
// pointer under their C++ names, so renaming a bound member's string changes what scripts must
// write.
KT_BIND_CLASS(ModelParam, Ostrel::Behaviour, "ModelParam", true,
              LuaBind::Field<&ModelParam::PreScale>("PreScale"),
              LuaBind::Field<&ModelParam::SimpleShadowExtraScaleX>("SimpleShadowExtraScaleX"),
              LuaBind::Field<&ModelParam::SimpleShadowExtraScaleZ>("SimpleShadowExtraScaleZ"),
              LuaBind::Field<&ModelParam::InvisibleModel>("InvisibleModel"),
              LuaBind::Field<&ModelParam::SwimHeight>("SwimHeight"),
              LuaBind::Field<&ModelParam::NoRaceScaleMount>("NoRaceScaleMount"));
