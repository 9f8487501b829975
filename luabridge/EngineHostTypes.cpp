// Descriptors of the engine stand-in's types. The vectors and the rectangle
// usually cross in their table or expanded forms and are not registered as
// classes; the rotation, colour, box and matrix are.
#include "luabridge/EngineHostTypes.h"

#include "luabridge/HostObject.h"

KT_HOST_TYPE_INFO(Ostrel::Object, HostObject, "Ostrel.Object", true);
KT_HOST_TYPE_INFO(Ostrel::SceneObject, Ostrel::Object, "Ostrel.SceneObject", true);
KT_HOST_TYPE_INFO(Ostrel::Component, Ostrel::Object, "Ostrel.Component", true);
KT_HOST_TYPE_INFO(Ostrel::Behaviour, Ostrel::Component, "Ostrel.Behaviour", true);
KT_HOST_TYPE_INFO(Ostrel::Transform, Ostrel::Component, "Ostrel.Transform", true);
KT_HOST_TYPE_INFO(Ostrel::RectLayoutTransform, Ostrel::Transform, "Ostrel.RectLayoutTransform", true);

KT_HOST_TYPE_INFO(Ostrel::Vector2, HostObject, "Ostrel.Vector2", false);
KT_HOST_TYPE_INFO(Ostrel::Vector3, HostObject, "Ostrel.Vector3", false);
KT_HOST_TYPE_INFO(Ostrel::Vector4, HostObject, "Ostrel.Vector4", false);
KT_HOST_TYPE_INFO(Ostrel::Quaternion, HostObject, "Ostrel.Quaternion", true);
KT_HOST_TYPE_INFO(Ostrel::Color, HostObject, "Ostrel.Color", true);
KT_HOST_TYPE_INFO(Ostrel::Color32, HostObject, "Ostrel.Color32", false);
KT_HOST_TYPE_INFO(Ostrel::Rect, HostObject, "Ostrel.Rect", false);
KT_HOST_TYPE_INFO(Ostrel::Bounds, HostObject, "Ostrel.Bounds", true);
KT_HOST_TYPE_INFO(Ostrel::Matrix4x4, HostObject, "Ostrel.Matrix4x4", true);
