// The extension operations: the null test of the target, then the engine
// operation on it.
#include "util/OstrelExtensions.h"

#include "platform/engine/Animator.h"
#include "platform/engine/Assets.h"
#include "platform/engine/Collider.h"
#include "platform/engine/SceneObject.h"
#include "util/ArgumentErrors.h"

namespace OstrelExtensions
{

using namespace Ostrel;

namespace
{

// True for a null pointer and for an object the engine has already destroyed. The pointer test has
// to come first, because IsDestroyed is called through the pointer; the memory behind a destroyed
// object must therefore still be readable when a caller passes it in.
bool IsNull(const Object* obj)
{
    return obj == nullptr || obj->IsDestroyed();
}

// The single gate for required arguments: it turns a pointer into a reference or throws with the
// name the caller supplies. T must be a complete type derived from Object, since the pointer is
// converted for IsNull. The reference is to the caller's own object, so changes made through it
// are seen by everyone holding that object.
template <class T> T& Required(T* obj, const char* paramName)
{
    if (IsNull(obj))
        throw ArgumentNullException(paramName);
    return *obj;
}

// Nearly all the SceneObjectExtension methods start here, which is why their errors name "go". The
// transform pointer is dereferenced without a test, so this relies on a live scene object having a
// transform.
Transform& TransformOf(SceneObject* go)
{
    return *Required(go, "go").GetTransform();
}

// Converts results, not arguments: null passes through as null, so "no parent" or "not found" from
// the engine reaches the caller without an exception. Only null is tested here, not destruction.
SceneObject* ObjectOf(const Transform* t)
{
    return t != nullptr ? t->GetSceneObject() : nullptr;
}

// The lenient counterpart of TransformOf, for arguments where "none" is a valid value. A destroyed
// object counts as null instead of throwing, so a stale parent behaves like no parent.
Transform* TransformOrNull(SceneObject* obj)
{
    return IsNull(obj) ? nullptr : obj->GetTransform();
}

// Shared by the current-state and next-state readers so both fill the same fields. All seven
// outputs are written on every call, and the full-path hash is the one value returned instead of
// stored.
std::int32_t ExpandStateInfo(const AnimatorStateInfo& info, float& length, bool& loop, float& normalizedTime,
                             std::int32_t& shortNameHash, float& speed, float& speedMultiplier,
                             std::int32_t& tagHash)
{
    length = info.length;
    loop = info.loop;
    normalizedTime = info.normalizedTime;
    shortNameHash = info.shortNameHash;
    speed = info.speed;
    speedMultiplier = info.speedMultiplier;
    tagHash = info.tagHash;
    return info.fullPathHash;
}

} // namespace

// ---- SceneObjectExtension ----

float SceneObjectExtension::GetX(SceneObject* go)
{
    // Reads the whole world position and keeps one component; GetY and GetZ do the same. For the
    // placement relative to the parent, use GetLocalPosition.
    return TransformOf(go).Position().x;
}

float SceneObjectExtension::GetY(SceneObject* go)
{
    return TransformOf(go).Position().y;
}

float SceneObjectExtension::GetZ(SceneObject* go)
{
    return TransformOf(go).Position().z;
}

int SceneObjectExtension::GetChildCount(SceneObject* go)
{
    return TransformOf(go).ChildCount();
}

Vector3 SceneObjectExtension::GetEulerAngles(SceneObject* go)
{
    return TransformOf(go).EulerAngles();
}

void SceneObjectExtension::SetEulerAngles(SceneObject* go, const Vector3& value)
{
    TransformOf(go).SetEulerAngles(value);
}

Vector3 SceneObjectExtension::GetLocalEulerAngles(SceneObject* go)
{
    return TransformOf(go).LocalEulerAngles();
}

void SceneObjectExtension::SetLocalEulerAngles(SceneObject* go, const Vector3& value)
{
    TransformOf(go).SetLocalEulerAngles(value);
}

Vector3 SceneObjectExtension::GetForward(SceneObject* go)
{
    return TransformOf(go).Forward();
}

void SceneObjectExtension::SetForward(SceneObject* go, const Vector3& value)
{
    TransformOf(go).SetForward(value);
}

Vector3 SceneObjectExtension::GetUp(SceneObject* go)
{
    return TransformOf(go).Up();
}

void SceneObjectExtension::SetUp(SceneObject* go, const Vector3& value)
{
    TransformOf(go).SetUp(value);
}

Vector3 SceneObjectExtension::GetRight(SceneObject* go)
{
    return TransformOf(go).Right();
}

void SceneObjectExtension::SetRight(SceneObject* go, const Vector3& value)
{
    TransformOf(go).SetRight(value);
}

Vector3 SceneObjectExtension::GetLocalForward(SceneObject* go)
{
    // The local axes go through TransformExtension, which derives them from the local rotation,
    // whereas GetForward, GetUp and GetRight ask the transform directly. Resolving go first makes
    // a bad scene object report "go" and not the "self" of the inner call.
    return TransformExtension::GetLocalForward(&TransformOf(go));
}

void SceneObjectExtension::SetLocalForward(SceneObject* go, const Vector3& value)
{
    TransformExtension::SetLocalForward(&TransformOf(go), value);
}

Vector3 SceneObjectExtension::GetLocalUp(SceneObject* go)
{
    return TransformExtension::GetLocalUp(&TransformOf(go));
}

void SceneObjectExtension::SetLocalUp(SceneObject* go, const Vector3& value)
{
    TransformExtension::SetLocalUp(&TransformOf(go), value);
}

Vector3 SceneObjectExtension::GetLocalRight(SceneObject* go)
{
    return TransformExtension::GetLocalRight(&TransformOf(go));
}

void SceneObjectExtension::SetLocalRight(SceneObject* go, const Vector3& value)
{
    TransformExtension::SetLocalRight(&TransformOf(go), value);
}

bool SceneObjectExtension::GetHasChanged(SceneObject* go)
{
    return TransformOf(go).HasChanged();
}

void SceneObjectExtension::SetHasChanged(SceneObject* go, bool value)
{
    TransformOf(go).SetHasChanged(value);
}

Vector3 SceneObjectExtension::GetPosition(SceneObject* go)
{
    return TransformOf(go).Position();
}

void SceneObjectExtension::SetPosition(SceneObject* go, const Vector3& value)
{
    TransformOf(go).SetPosition(value);
}

Vector3 SceneObjectExtension::GetLocalPosition(SceneObject* go)
{
    return TransformOf(go).LocalPosition();
}

void SceneObjectExtension::SetLocalPosition(SceneObject* go, const Vector3& value)
{
    TransformOf(go).SetLocalPosition(value);
}

Quaternion SceneObjectExtension::GetRotation(SceneObject* go)
{
    return TransformOf(go).Rotation();
}

void SceneObjectExtension::SetRotation(SceneObject* go, const Quaternion& value)
{
    TransformOf(go).SetRotation(value);
}

Quaternion SceneObjectExtension::GetLocalRotation(SceneObject* go)
{
    return TransformOf(go).LocalRotation();
}

void SceneObjectExtension::SetLocalRotation(SceneObject* go, const Quaternion& value)
{
    TransformOf(go).SetLocalRotation(value);
}

Vector3 SceneObjectExtension::GetLocalScale(SceneObject* go)
{
    return TransformOf(go).LocalScale();
}

void SceneObjectExtension::SetLocalScale(SceneObject* go, const Vector3& value)
{
    TransformOf(go).SetLocalScale(value);
}

Vector3 SceneObjectExtension::GetLossyScale(SceneObject* go)
{
    return TransformOf(go).LossyScale();
}

Matrix4x4 SceneObjectExtension::GetLocalToWorldMatrix(SceneObject* go)
{
    return TransformOf(go).LocalToWorldMatrix();
}

Matrix4x4 SceneObjectExtension::GetWorldToLocalMatrix(SceneObject* go)
{
    return TransformOf(go).WorldToLocalMatrix();
}

SceneObject* SceneObjectExtension::GetParent(SceneObject* go)
{
    // For a root, Parent gives null and ObjectOf hands that null on.
    return ObjectOf(TransformOf(go).Parent());
}

void SceneObjectExtension::SetParent(SceneObject* go, SceneObject* value)
{
    // The target is resolved before the new parent is looked at, so a bad go throws even when
    // value is null, and the hierarchy is left untouched.
    Transform& t = TransformOf(go);
    // The fixed true is the world-position-stays flag, so this is the three-argument overload
    // called with true.
    t.SetParent(TransformOrNull(value), true);
}

SceneObject* SceneObjectExtension::GetRoot(SceneObject* go)
{
    return ObjectOf(TransformOf(go).Root());
}

void SceneObjectExtension::DetachChildren(SceneObject* go)
{
    TransformOf(go).DetachChildren();
}

SceneObject* SceneObjectExtension::GetChild(SceneObject* go, int index)
{
    return ObjectOf(TransformOf(go).GetChild(index));
}

void SceneObjectExtension::SetParent(SceneObject* go, SceneObject* parentObj, bool worldPostionStays)
{
    Transform& t = TransformOf(go);
    // With worldPostionStays false, the flag tells the transform not to preserve the world
    // placement under the new parent; the two-argument overload offers no such choice.
    t.SetParent(TransformOrNull(parentObj), worldPostionStays);
}

bool SceneObjectExtension::IsChildOf(SceneObject* go, SceneObject* parentObj)
{
    // Resolved ahead of the parent so that a bad go still throws when parentObj is null, instead
    // of quietly giving false.
    const Transform& t = TransformOf(go);
    const Transform* parent = TransformOrNull(parentObj);
    // The null test keeps a missing parent from reaching the transform's own IsChildOf.
    return parent != nullptr && t.IsChildOf(parent);
}

Vector3 SceneObjectExtension::InverseTransformDirection(SceneObject* go, const Vector3& direction)
{
    return TransformOf(go).InverseTransformDirection(direction);
}

Vector3 SceneObjectExtension::InverseTransformPoint(SceneObject* go, const Vector3& position)
{
    return TransformOf(go).InverseTransformPoint(position);
}

Vector3 SceneObjectExtension::TransformDirection(SceneObject* go, const Vector3& direction)
{
    return TransformOf(go).TransformDirection(direction);
}

Vector3 SceneObjectExtension::TransformPoint(SceneObject* go, const Vector3& position)
{
    return TransformOf(go).TransformPoint(position);
}

void SceneObjectExtension::LookAt(SceneObject* go, const Vector3& worldPosition, const Vector3& worldUp)
{
    TransformOf(go).LookAt(worldPosition, worldUp);
}

void SceneObjectExtension::Rotate(SceneObject* go, const Vector3& angles, Space relativeTo)
{
    TransformOf(go).Rotate(angles, relativeTo);
}

void SceneObjectExtension::RotateAround(SceneObject* go, const Vector3& point, const Vector3& axis,
                                        float angles)
{
    TransformOf(go).RotateAround(point, axis, angles);
}

void SceneObjectExtension::Translate(SceneObject* go, const Vector3& translation, Space relativeTo)
{
    TransformOf(go).Translate(translation, relativeTo);
}

void SceneObjectExtension::SetPositionAndRotation(SceneObject* go, const Vector3& position,
                                                  const Quaternion& rotation)
{
    TransformOf(go).SetPositionAndRotation(position, rotation);
}

SceneObject* SceneObjectExtension::FindDirect(SceneObject* go, std::string_view namePath)
{
    // A path with no match comes back from Find as null and is returned as null, so callers must
    // test the result.
    return ObjectOf(TransformOf(go).Find(namePath));
}

// Climbs from go one parent at a time and stops just below the wanted ancestor. With A over B over
// C, asking for C under A first sees B as C's parent, moves up to B, finds A as its parent and
// returns B. Asking for B under A returns B itself at the first step. Passing go as its own parent
// gives null, since the climb never meets an object whose parent is go.
SceneObject* SceneObjectExtension::FindInParentChildOf(SceneObject* go, SceneObject* parent)
{
    const Transform* t = &TransformOf(go);
    const Transform* above = Required(parent, "parent").GetTransform();
    for (; t != nullptr; t = t->Parent())
    {
        // Compares transform addresses, so only the very same parent matches, never another object
        // with an equal name or placement.
        if (t->Parent() == above)
            return ObjectOf(t);
    }
    return nullptr;
}

SceneObject* SceneObjectExtension::InstantiateIntoParent(SceneObject* original, SceneObject* parent,
                                                         bool instantiateInWorldSpace)
{
    // Both arguments are checked, original first, before Instantiate runs, so a failed check
    // leaves no copy behind. If both are bad, the exception names "original".
    const SceneObject& source = Required(original, "original");
    Transform* into = Required(parent, "parent").GetTransform();
    return Instantiate(&source, into, instantiateInWorldSpace);
}

// ---- TransformExtension ----

Vector3 TransformExtension::GetLocalForward(Transform* self)
{
    // Multiplying a quaternion by a vector rotates the vector, so this is the forward axis as seen
    // in the parent's space. GetLocalUp and GetLocalRight do the same with their own axes.
    return Required(self, "self").LocalRotation() * Vector3::Forward();
}

void TransformExtension::SetLocalForward(Transform* self, const Vector3& value)
{
    // Replaces the whole local rotation, not just the heading: the up hint settles the roll, so
    // any roll the transform had before is lost. The hint is the constant up axis applied in local
    // space, so under a tilted parent it is the parent's up that counts.
    Required(self, "self").SetLocalRotation(Quaternion::LookRotation(value, Vector3::Up()));
}

Vector3 TransformExtension::GetLocalUp(Transform* self)
{
    return Required(self, "self").LocalRotation() * Vector3::Up();
}

void TransformExtension::SetLocalUp(Transform* self, const Vector3& value)
{
    // The new rotation is built from the fixed up axis and not from the current rotation, so
    // earlier turning about that axis is dropped. For example, setting (0, 1, 0) gives the
    // identity even if the object was turned to face sideways.
    Required(self, "self").SetLocalRotation(Quaternion::FromToRotation(Vector3::Up(), value));
}

Vector3 TransformExtension::GetLocalRight(Transform* self)
{
    return Required(self, "self").LocalRotation() * Vector3::Right();
}

void TransformExtension::SetLocalRight(Transform* self, const Vector3& value)
{
    // As with SetLocalUp, the previous rotation does not contribute; setting (1, 0, 0) resets the
    // local rotation to the identity.
    Required(self, "self").SetLocalRotation(Quaternion::FromToRotation(Vector3::Right(), value));
}

Vector3 TransformExtension::LocalRotationVector(Transform* self, const Vector3& vec)
{
    // Applies rotation only, so neither the local position nor the local scale affects the result.
    // It takes a vector from the transform's own axes to its parent's.
    return Required(self, "self").LocalRotation() * vec;
}

Vector3 TransformExtension::LocalInverseRotationVector(Transform* self, const Vector3& vec)
{
    // Undoes LocalRotationVector: passing that method's result back in gives the starting vector,
    // up to rounding.
    return Quaternion::Inverse(Required(self, "self").LocalRotation()) * vec;
}

// ---- AnimatorExtension ----

void AnimatorExtension::SetBoolEx(Animator* ani, std::string_view name, bool value)
{
    // The string and integer overloads of the setters differ only in how the parameter is
    // identified; both forms are handed to the animator unchanged.
    Required(ani, "ani").SetBool(name, value);
}

void AnimatorExtension::SetBoolEx(Animator* ani, std::int32_t id, bool value)
{
    Required(ani, "ani").SetBool(id, value);
}

void AnimatorExtension::SetFloatEx(Animator* ani, std::string_view name, float value)
{
    Required(ani, "ani").SetFloat(name, value);
}

void AnimatorExtension::SetFloatEx(Animator* ani, std::int32_t id, float value)
{
    Required(ani, "ani").SetFloat(id, value);
}

void AnimatorExtension::SetFloatEx(Animator* ani, std::string_view name, float value, float dampTime,
                                   float deltaTime)
{
    // The damped form passes the caller's deltaTime through; no frame time is read here, so the
    // caller decides how much time the step covers.
    Required(ani, "ani").SetFloat(name, value, dampTime, deltaTime);
}

void AnimatorExtension::SetFloatEx(Animator* ani, std::int32_t id, float value, float dampTime,
                                   float deltaTime)
{
    Required(ani, "ani").SetFloat(id, value, dampTime, deltaTime);
}

std::int32_t AnimatorExtension::ExpandGetCurrentAnimatorStateInfo(
    Animator* ani, int layerIndex, float& length, bool& loop, float& normalizedTime,
    std::int32_t& shortNameHash, float& speed, float& speedMultiplier, std::int32_t& tagHash)
{
    // The animator is tested and the state read before ExpandStateInfo starts writing, so a null
    // or destroyed animator leaves all out-parameters as they were. The state info may be a
    // temporary; its fields are copied out before it ends.
    return ExpandStateInfo(Required(ani, "ani").GetCurrentAnimatorStateInfo(layerIndex), length, loop,
                           normalizedTime, shortNameHash, speed, speedMultiplier, tagHash);
}

std::int32_t AnimatorExtension::ExpandGetNextAnimatorStateInfo(Animator* ani, int layerIndex, float& length,
                                                               bool& loop, float& normalizedTime,
                                                               std::int32_t& shortNameHash, float& speed,
                                                               float& speedMultiplier, std::int32_t& tagHash)
{
    // Same order as the current-state reader: the outputs are not touched unless the animator
    // passes its test.
    return ExpandStateInfo(Required(ani, "ani").GetNextAnimatorStateInfo(layerIndex), length, loop,
                           normalizedTime, shortNameHash, speed, speedMultiplier, tagHash);
}

// ---- AnimatorOverrideControllerExtension ----

std::vector<AnimatorOverrideController::ClipPair> AnimatorOverrideControllerExtension::s_overrideClips_buffer;

AnimationClip* AnimatorOverrideControllerExtension::getOverridedClip(AnimatorOverrideController* self,
                                                                     const std::string& key)
{
    return Required(self, "self").Get(key);
}

void AnimatorOverrideControllerExtension::setOverridedClip(AnimatorOverrideController* self,
                                                           AnimationClip* oldClip, AnimationClip* newClip)
{
    // Only self is tested; both clips go to the controller as given, null included.
    Required(self, "self").Set(oldClip, newClip);
}

void AnimatorOverrideControllerExtension::setOverridedClipByName(AnimatorOverrideController* self,
                                                                 const std::string& key, AnimationClip* clip)
{
    Required(self, "self").Set(key, clip);
}

// Copies through the shared static buffer, which is why this belongs on one thread and must not be
// re-entered while the buffer is in use. Both controllers are checked before the buffer is filled.
void AnimatorOverrideControllerExtension::assignOverrideClips(AnimatorOverrideController* self,
                                                              AnimatorOverrideController* other)
{
    AnimatorOverrideController& target = Required(self, "self");
    const AnimatorOverrideController& source = Required(other, "other");
    source.GetOverrides(s_overrideClips_buffer);
    target.ApplyOverrides(s_overrideClips_buffer);
    // Emptying the vector drops the clip pointers so none linger between calls, while its storage
    // stays available for the next one.
    s_overrideClips_buffer.clear();
}

// Clears replacements by writing the controller's own list back: each original clip stays as the
// key and its replacement becomes null. A pair (walk, limp) is applied as (walk, null), after
// which walk has no replacement.
void AnimatorOverrideControllerExtension::resetOverrideClips(AnimatorOverrideController* self)
{
    AnimatorOverrideController& target = Required(self, "self");
    target.GetOverrides(s_overrideClips_buffer);
    // The loop variable must be a reference; with a copy, the buffer would keep the old
    // replacements and applying it would change nothing.
    for (AnimatorOverrideController::ClipPair& pair : s_overrideClips_buffer)
        pair.second = nullptr;
    target.ApplyOverrides(s_overrideClips_buffer);
    s_overrideClips_buffer.clear();
}

// ---- BoxColliderExtension ----

bool BoxColliderExtension::Contains(BoxCollider* collider, const Vector3& point)
{
    // The point is compared with world-space bounds, so callers must pass a world position and not
    // one local to the collider.
    return Required(collider, "collider").WorldBounds().Contains(point);
}

// ---- RendererExtension ----

MaterialPropertyBlock RendererExtension::m_MaterialPropertyBlock;

// A read, change and write-back of the renderer's overrides. If it holds a = 1 and b is set to 2,
// the block goes back with both. SetColorProperty and SetVectorProperty follow the same steps with
// another value type.
void RendererExtension::SetFloatProperty(Renderer* self, std::string_view propertyName, float value)
{
    Renderer& renderer = Required(self, "self");
    // The block is shared by all renderers, so it may still hold values from the last one handled;
    // clearing it keeps those from leaking into this renderer.
    m_MaterialPropertyBlock.Clear();
    // Fetching the existing overrides is what preserves them, because the block written back below
    // stands for the renderer's full set.
    renderer.GetPropertyBlock(m_MaterialPropertyBlock);
    m_MaterialPropertyBlock.SetFloat(propertyName, value);
    renderer.SetPropertyBlock(m_MaterialPropertyBlock);
}

void RendererExtension::SetColorProperty(Renderer* self, std::string_view propertyName, const Color& value)
{
    Renderer& renderer = Required(self, "self");
    m_MaterialPropertyBlock.Clear();
    renderer.GetPropertyBlock(m_MaterialPropertyBlock);
    m_MaterialPropertyBlock.SetColor(propertyName, value);
    renderer.SetPropertyBlock(m_MaterialPropertyBlock);
}

void RendererExtension::SetVectorProperty(Renderer* self, std::string_view propertyName, const Vector4& value)
{
    Renderer& renderer = Required(self, "self");
    m_MaterialPropertyBlock.Clear();
    renderer.GetPropertyBlock(m_MaterialPropertyBlock);
    m_MaterialPropertyBlock.SetVector(propertyName, value);
    renderer.SetPropertyBlock(m_MaterialPropertyBlock);
}

// Unlike the setters, this does not fetch the current overrides: handing over an empty block is
// what removes them all.
void RendererExtension::ClearProperty(Renderer* self)
{
    Renderer& renderer = Required(self, "self");
    m_MaterialPropertyBlock.Clear();
    renderer.SetPropertyBlock(m_MaterialPropertyBlock);
}

MaterialArray RendererExtension::RawGetSharedMaterials(Renderer* self)
{
    return Required(self, "self").SharedMaterials();
}

void RendererExtension::RawSetSharedMaterials(Renderer* self, const MaterialArray* materials)
{
    Renderer& renderer = Required(self, "self");
    // Null becomes an empty array, so the renderer is always given a real one. The conditional
    // yields a temporary, copied from the caller's array when there is one, which lasts only until
    // the call returns.
    renderer.SetSharedMaterials(materials != nullptr ? *materials : MaterialArray{});
}

// ---- SkinnedMeshRendererExtension ----

TransformArray SkinnedMeshRendererExtension::RawGetBones(SkinnedMeshRenderer* self)
{
    return Required(self, "self").Bones();
}

void SkinnedMeshRendererExtension::RawSetBones(SkinnedMeshRenderer* self, const TransformArray* bones)
{
    SkinnedMeshRenderer& renderer = Required(self, "self");
    // Null is mapped to an empty array in the same way as for materials. The entries themselves
    // are not examined, so null or destroyed transforms in the array are passed on as they are.
    renderer.SetBones(bones != nullptr ? *bones : TransformArray{});
}

} // namespace OstrelExtensions
