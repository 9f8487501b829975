// The settings of an animator in an object template: the controller it
// plays is made from them when the template is instantiated (one new
// controller per instance).
//   "controller"  the controller's name
//   "parameters"  entries "name:Type" or "name:Type:default" joined by ";"
//                 (Type Float, Int, Bool or Trigger)
//   "states"      entries "layer,name,tag,length,loop,speed" with an
//                 optional ",clip" (an animation clip of the loaded bundles
//                 by name) and ",speedParameter", joined by ";"; layers are
//                 made in the order they are first named, a layer's first
//                 state is its default
//   "speed"       the animator's speed
//   "enabled"     the enabled flag
// The controller is made once every setting is read.
#pragma once

#include "platform/engine/TemplateComponents.h"

namespace Ostrel
{

void ConfigureAnimator(Component& component, const TemplateComponents::Properties& properties,
                       const TemplateContext& context);

} // namespace Ostrel
