// Descriptors of the engine stand-in's types that Lua reaches: the object
// classes (held by weak handles), the value types (the scene among them, as
// its handle; the ray and the ray's hit; the animator's state info; the
// material and bone arrays, which Lua keeps as opaque handles), the log message type enumeration,
// and the static physics and layer classes.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/AnimationEvent.h"
#include "platform/engine/Animator.h"
#include "platform/engine/AnimatorClipInfo.h"
#include "platform/engine/AnimatorController.h"
#include "platform/engine/AnimatorStateInfo.h"
#include "platform/engine/Assets.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Bounds.h"
#include "platform/engine/Collider.h"
#include "platform/engine/Color.h"
#include "platform/engine/Color32.h"
#include "platform/engine/Component.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/EventData.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Matrix4x4.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/MeshFilter.h"
#include "platform/engine/Object.h"
#include "platform/engine/PersistentEvent.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Rect.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/RenderGlobals.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"
#include "platform/engine/Vector4.h"

// Gives the bridge its compile-time list of engine types by invoking KT_HOST_TYPE once for each,
// at global scope and with the fully qualified name. There is no run-time logic here: signatures
// elsewhere refer to a type through the HostType pointer and the typeOf function of HostParam. The
// first group is mainly classes, the second holds values and one enumeration.
KT_HOST_TYPE(Ostrel::Object);
KT_HOST_TYPE(Ostrel::SceneObject);
KT_HOST_TYPE(Ostrel::Component);
KT_HOST_TYPE(Ostrel::Behaviour);
KT_HOST_TYPE(Ostrel::Transform);
KT_HOST_TYPE(Ostrel::RectLayoutTransform);
KT_HOST_TYPE(Ostrel::Renderer);
KT_HOST_TYPE(Ostrel::MeshRenderer);
KT_HOST_TYPE(Ostrel::SkinnedMeshRenderer);
KT_HOST_TYPE(Ostrel::AudioSource);
KT_HOST_TYPE(Ostrel::Animator);
KT_HOST_TYPE(Ostrel::AnimationClip);
KT_HOST_TYPE(Ostrel::RuntimeAnimatorController);
KT_HOST_TYPE(Ostrel::AnimatorOverrideController);
KT_HOST_TYPE(Ostrel::Collider);
KT_HOST_TYPE(Ostrel::BoxCollider);
KT_HOST_TYPE(Ostrel::MeshCollider);
KT_HOST_TYPE(Ostrel::MeshFilter);
KT_HOST_TYPE(Ostrel::Mesh);
KT_HOST_TYPE(Ostrel::Texture);
KT_HOST_TYPE(Ostrel::Texture2D);
KT_HOST_TYPE(Ostrel::RenderTexture);
KT_HOST_TYPE(Ostrel::Sprite);
KT_HOST_TYPE(Ostrel::SpriteAtlas);
// Static members have no object to work on: a HostInvoker for one gets a null self, so the class
// itself is what matters here, not an instance.
KT_HOST_TYPE(Ostrel::Physics);
KT_HOST_TYPE(Ostrel::RenderSettings);
KT_HOST_TYPE(Ostrel::LayerMask);
// The event classes sit in the nested namespace Ostrel::Events, which the name has to spell out
// because no namespace is open here.
KT_HOST_TYPE(Ostrel::Events::PersistentEventBase);
KT_HOST_TYPE(Ostrel::Events::BaseEventData);
KT_HOST_TYPE(Ostrel::Events::PointerEventData);
KT_HOST_TYPE(Ostrel::Events::AxisEventData);

// Vector2, Vector3, Vector4, Quaternion, Color and Rect each have a HostValueKind of their own, so
// the kind alone identifies them in a signature.
KT_HOST_TYPE(Ostrel::Vector2);
KT_HOST_TYPE(Ostrel::Vector3);
KT_HOST_TYPE(Ostrel::Vector4);
KT_HOST_TYPE(Ostrel::Quaternion);
KT_HOST_TYPE(Ostrel::Color);
// Unlike Color, Color32 has no HostValueKind of its own; as a boxed Value it is identified by
// HostParam::type.
KT_HOST_TYPE(Ostrel::Color32);
KT_HOST_TYPE(Ostrel::Rect);
// Every enumeration shares the kind Enum, and HostParam::type is null for it, so typeOf is what
// tells LogType from another enumeration.
KT_HOST_TYPE(Ostrel::LogType);
KT_HOST_TYPE(Ostrel::Bounds);
KT_HOST_TYPE(Ostrel::Matrix4x4);
KT_HOST_TYPE(Ostrel::SceneHandle);
KT_HOST_TYPE(Ostrel::Ray);
KT_HOST_TYPE(Ostrel::RaycastHit);
KT_HOST_TYPE(Ostrel::AnimatorStateInfo);
KT_HOST_TYPE(Ostrel::AnimatorClipInfo);
KT_HOST_TYPE(Ostrel::AnimationEvent);
// The entry describes the array type as a whole, separately from its element type.
KT_HOST_TYPE(Ostrel::MaterialArray);
KT_HOST_TYPE(Ostrel::TransformArray);
