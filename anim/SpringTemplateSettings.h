// The spring classes that object templates may name (TemplateComponents),
// under their class names, with these settings:
//   "SpringBone"      child (a node, "" none), child_offset, boneAxis and
//                     springForce as "x,y,z", radius, stiffnessForce,
//                     dragForce, threshold, isUseEachBoneForceSettings,
//                     debug, colliders (SpringCollider nodes joined by ",")
//   "SpringCollider"  radius, debug
//   "SpringManager"   dynamicRatio, stiffnessForce, dragForce, springBones
//                     (SpringBone nodes joined by ",")
//   "RandomWind"      isWindActive, WindForce
// The manager's curves are not template settings: only UpdateParameters
// reads them, and nothing calls it at run time.
#pragma once

void RegisterSpringTemplateComponents();
