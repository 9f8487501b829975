// The cool-down component's description.
#include "ui/CoolDownComponet.h"

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"

KT_BIND_CLASS(CoolDownComponet, Ostrel::Behaviour, "CoolDownComponet", false,
              LuaBind::Field<&CoolDownComponet::CDIndex>("CDIndex"),
              LuaBind::Field<&CoolDownComponet::IsForward>("IsForward"),
              LuaBind::Field<&CoolDownComponet::GrayGraphic>("GrayGraphic"));
