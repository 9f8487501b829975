// OstrelExtensions: extension operations on engine objects for the scripts,
// which the bindings of the engine classes route their members to (a scene
// object reads and sets its placement directly; one shader value is set on
// one renderer without copying its materials). Each operation takes its
// target first; a null or destroyed target raises ArgumentNullException
// naming "go" (scene objects), "ani" (animators) or "self" (transforms,
// renderers, override controllers) before anything changes. Operations on
// scene objects act on its transform; transforms in the results come back
// as their scene objects (null for none). Main thread only.
#pragma once

#include "platform/engine/AnimatorController.h"
#include "platform/engine/Color.h"
#include "platform/engine/MaterialPropertyBlock.h"
#include "platform/engine/Matrix4x4.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Transform.h"
#include "platform/engine/Vector3.h"
#include "platform/engine/Vector4.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Ostrel
{
class Animator;
class AnimationClip;
class BoxCollider;
class SceneObject;
} // namespace Ostrel

namespace OstrelExtensions
{

class SceneObjectExtension
{
public:
    static float GetX(Ostrel::SceneObject* go);
    static float GetY(Ostrel::SceneObject* go);
    static float GetZ(Ostrel::SceneObject* go);
    static int GetChildCount(Ostrel::SceneObject* go);
    static Ostrel::Vector3 GetEulerAngles(Ostrel::SceneObject* go);
    static void SetEulerAngles(Ostrel::SceneObject* go, const Ostrel::Vector3& value);
    static Ostrel::Vector3 GetLocalEulerAngles(Ostrel::SceneObject* go);
    static void SetLocalEulerAngles(Ostrel::SceneObject* go, const Ostrel::Vector3& value);
    static Ostrel::Vector3 GetForward(Ostrel::SceneObject* go);
    static void SetForward(Ostrel::SceneObject* go, const Ostrel::Vector3& value);
    static Ostrel::Vector3 GetUp(Ostrel::SceneObject* go);
    static void SetUp(Ostrel::SceneObject* go, const Ostrel::Vector3& value);
    static Ostrel::Vector3 GetRight(Ostrel::SceneObject* go);
    static void SetRight(Ostrel::SceneObject* go, const Ostrel::Vector3& value);
    static Ostrel::Vector3 GetLocalForward(Ostrel::SceneObject* go);
    static void SetLocalForward(Ostrel::SceneObject* go, const Ostrel::Vector3& value);
    static Ostrel::Vector3 GetLocalUp(Ostrel::SceneObject* go);
    static void SetLocalUp(Ostrel::SceneObject* go, const Ostrel::Vector3& value);
    static Ostrel::Vector3 GetLocalRight(Ostrel::SceneObject* go);
    static void SetLocalRight(Ostrel::SceneObject* go, const Ostrel::Vector3& value);
    static bool GetHasChanged(Ostrel::SceneObject* go);
    static void SetHasChanged(Ostrel::SceneObject* go, bool value);
    static Ostrel::Vector3 GetPosition(Ostrel::SceneObject* go);
    static void SetPosition(Ostrel::SceneObject* go, const Ostrel::Vector3& value);
    static Ostrel::Vector3 GetLocalPosition(Ostrel::SceneObject* go);
    static void SetLocalPosition(Ostrel::SceneObject* go, const Ostrel::Vector3& value);
    static Ostrel::Quaternion GetRotation(Ostrel::SceneObject* go);
    static void SetRotation(Ostrel::SceneObject* go, const Ostrel::Quaternion& value);
    static Ostrel::Quaternion GetLocalRotation(Ostrel::SceneObject* go);
    static void SetLocalRotation(Ostrel::SceneObject* go, const Ostrel::Quaternion& value);
    static Ostrel::Vector3 GetLocalScale(Ostrel::SceneObject* go);
    static void SetLocalScale(Ostrel::SceneObject* go, const Ostrel::Vector3& value);
    static Ostrel::Vector3 GetLossyScale(Ostrel::SceneObject* go);
    static Ostrel::Matrix4x4 GetLocalToWorldMatrix(Ostrel::SceneObject* go);
    static Ostrel::Matrix4x4 GetWorldToLocalMatrix(Ostrel::SceneObject* go);
    // Null at the top.
    static Ostrel::SceneObject* GetParent(Ostrel::SceneObject* go);
    // Keeps the world placement; a null or destroyed value makes go a root.
    static void SetParent(Ostrel::SceneObject* go, Ostrel::SceneObject* value);
    static Ostrel::SceneObject* GetRoot(Ostrel::SceneObject* go);

    static void DetachChildren(Ostrel::SceneObject* go);
    // std::out_of_range outside 0 to childCount - 1.
    static Ostrel::SceneObject* GetChild(Ostrel::SceneObject* go, int index);
    // A null or destroyed parentObj makes go a root.
    static void SetParent(Ostrel::SceneObject* go, Ostrel::SceneObject* parentObj, bool worldPostionStays);
    // False for a null or destroyed parentObj; true for go itself.
    static bool IsChildOf(Ostrel::SceneObject* go, Ostrel::SceneObject* parentObj);
    static Ostrel::Vector3 InverseTransformDirection(Ostrel::SceneObject* go,
                                                     const Ostrel::Vector3& direction);
    static Ostrel::Vector3 InverseTransformPoint(Ostrel::SceneObject* go, const Ostrel::Vector3& position);
    static Ostrel::Vector3 TransformDirection(Ostrel::SceneObject* go, const Ostrel::Vector3& direction);
    static Ostrel::Vector3 TransformPoint(Ostrel::SceneObject* go, const Ostrel::Vector3& position);
    static void LookAt(Ostrel::SceneObject* go, const Ostrel::Vector3& worldPosition,
                       const Ostrel::Vector3& worldUp);
    static void Rotate(Ostrel::SceneObject* go, const Ostrel::Vector3& angles, Ostrel::Space relativeTo);
    static void RotateAround(Ostrel::SceneObject* go, const Ostrel::Vector3& point,
                             const Ostrel::Vector3& axis, float angles);
    static void Translate(Ostrel::SceneObject* go, const Ostrel::Vector3& translation,
                          Ostrel::Space relativeTo);
    static void SetPositionAndRotation(Ostrel::SceneObject* go, const Ostrel::Vector3& position,
                                       const Ostrel::Quaternion& rotation);
    // Each step of namePath ("a/b") among direct children; null when
    // missing.
    static Ostrel::SceneObject* FindDirect(Ostrel::SceneObject* go, std::string_view namePath);
    // The ancestor of go (go included) whose parent is parent: the child of
    // parent on go's branch; null when parent is not above go. A null or
    // destroyed parent raises ArgumentNullException("parent").
    static Ostrel::SceneObject* FindInParentChildOf(Ostrel::SceneObject* go, Ostrel::SceneObject* parent);
    // A copy of original as a child of parent (Ostrel::Instantiate). A null
    // or destroyed original or parent raises ArgumentNullException naming
    // "original" or "parent".
    static Ostrel::SceneObject* InstantiateIntoParent(Ostrel::SceneObject* original,
                                                      Ostrel::SceneObject* parent,
                                                      bool instantiateInWorldSpace);
};

class TransformExtension
{
public:
    static Ostrel::Vector3 GetLocalForward(Ostrel::Transform* self);
    // The look rotation toward value, world up the hint.
    static void SetLocalForward(Ostrel::Transform* self, const Ostrel::Vector3& value);
    static Ostrel::Vector3 GetLocalUp(Ostrel::Transform* self);
    // The shortest rotation from (0, 1, 0) to value.
    static void SetLocalUp(Ostrel::Transform* self, const Ostrel::Vector3& value);
    static Ostrel::Vector3 GetLocalRight(Ostrel::Transform* self);
    // The shortest rotation from (1, 0, 0) to value.
    static void SetLocalRight(Ostrel::Transform* self, const Ostrel::Vector3& value);
    static Ostrel::Vector3 LocalRotationVector(Ostrel::Transform* self, const Ostrel::Vector3& vec);
    static Ostrel::Vector3 LocalInverseRotationVector(Ostrel::Transform* self, const Ostrel::Vector3& vec);
};

class AnimatorExtension
{
public:
    static void SetBoolEx(Ostrel::Animator* ani, std::string_view name, bool value);
    static void SetBoolEx(Ostrel::Animator* ani, std::int32_t id, bool value);
    static void SetFloatEx(Ostrel::Animator* ani, std::string_view name, float value);
    static void SetFloatEx(Ostrel::Animator* ani, std::int32_t id, float value);
    static void SetFloatEx(Ostrel::Animator* ani, std::string_view name, float value, float dampTime,
                           float deltaTime);
    static void SetFloatEx(Ostrel::Animator* ani, std::int32_t id, float value, float dampTime,
                           float deltaTime);
    // The full-path hash of the layer's current state; the rest through the
    // out-parameters.
    static std::int32_t ExpandGetCurrentAnimatorStateInfo(Ostrel::Animator* ani, int layerIndex,
                                                          float& length, bool& loop, float& normalizedTime,
                                                          std::int32_t& shortNameHash, float& speed,
                                                          float& speedMultiplier, std::int32_t& tagHash);
    // The same for the state a running transition leads to.
    static std::int32_t ExpandGetNextAnimatorStateInfo(Ostrel::Animator* ani, int layerIndex, float& length,
                                                       bool& loop, float& normalizedTime,
                                                       std::int32_t& shortNameHash, float& speed,
                                                       float& speedMultiplier, std::int32_t& tagHash);
};

class AnimatorOverrideControllerExtension
{
public:
    static Ostrel::AnimationClip* getOverridedClip(Ostrel::AnimatorOverrideController* self,
                                                   const std::string& key);
    static void setOverridedClip(Ostrel::AnimatorOverrideController* self, Ostrel::AnimationClip* oldClip,
                                 Ostrel::AnimationClip* newClip);
    static void setOverridedClipByName(Ostrel::AnimatorOverrideController* self, const std::string& key,
                                       Ostrel::AnimationClip* clip);
    // Copies every replacement pair of other into self; "self" is tested
    // first, then "other".
    static void assignOverrideClips(Ostrel::AnimatorOverrideController* self,
                                    Ostrel::AnimatorOverrideController* other);
    // Removes every replacement.
    static void resetOverrideClips(Ostrel::AnimatorOverrideController* self);

private:
    // Filled, used and emptied within one call.
    static std::vector<Ostrel::AnimatorOverrideController::ClipPair> s_overrideClips_buffer;
};

class BoxColliderExtension
{
public:
    // Inside or on the collider's world box. A null or destroyed collider
    // raises ArgumentNullException("collider").
    static bool Contains(Ostrel::BoxCollider* collider, const Ostrel::Vector3& point);
};

class RendererExtension
{
public:
    // One override on this renderer; its other overrides stay.
    static void SetFloatProperty(Ostrel::Renderer* self, std::string_view propertyName, float value);
    static void SetColorProperty(Ostrel::Renderer* self, std::string_view propertyName,
                                 const Ostrel::Color& value);
    static void SetVectorProperty(Ostrel::Renderer* self, std::string_view propertyName,
                                  const Ostrel::Vector4& value);
    // Removes every override of this renderer.
    static void ClearProperty(Ostrel::Renderer* self);
    static Ostrel::MaterialArray RawGetSharedMaterials(Ostrel::Renderer* self);
    // Null sets no materials.
    static void RawSetSharedMaterials(Ostrel::Renderer* self, const Ostrel::MaterialArray* materials);

private:
    // Cleared, filled and handed to the renderer within one call.
    static Ostrel::MaterialPropertyBlock m_MaterialPropertyBlock;
};

class SkinnedMeshRendererExtension
{
public:
    static Ostrel::TransformArray RawGetBones(Ostrel::SkinnedMeshRenderer* self);
    // Null clears the bones.
    static void RawSetBones(Ostrel::SkinnedMeshRenderer* self, const Ostrel::TransformArray* bones);
};

} // namespace OstrelExtensions
