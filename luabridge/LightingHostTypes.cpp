// The lighting descriptors.
#include "luabridge/LightingHostTypes.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"

using namespace Ostrel;

// Builds the light's Lua member table at compile time: each property yields a get_ and a set_
// function, and a colour-typed one also expand_ forms carrying four plain numbers.
KT_BIND_CLASS(Ostrel::Light, Ostrel::Behaviour, "Ostrel.Light", true,
              LuaBind::Property<&Light::Type, &Light::SetType>("type"),
              LuaBind::Property<&Light::LightColor, &Light::SetLightColor>("color"),
              LuaBind::Property<&Light::Intensity, &Light::SetIntensity>("intensity"));
