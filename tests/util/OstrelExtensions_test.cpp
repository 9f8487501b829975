// The extension operations: every class's argument-null error with its
// parameter name (the missing parent, source and collider included), the
// reparenting and ancestry rules, FindInParentChildOf three levels down and
// outside, GetChild out of range, the local axis writes, the animator's
// state-info out values, the override buffer and the renderer's property
// block.
#include "util/OstrelExtensions.h"

#include "platform/engine/Animator.h"
#include "platform/engine/AssetStore.h"
#include "platform/engine/Collider.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/NameHash.h"
#include "platform/engine/SceneObject.h"
#include "util/ArgumentErrors.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

using namespace Ostrel;
using namespace OstrelExtensions;

namespace
{

// Exercises the extension functions on live engine objects, reading results back both through the
// extensions and straight from the engine classes. The engine and its log echo are process-wide
// state, so the fixture resets the engine before and after a test and switches the echo back on at
// the end. Child and Clip build the hierarchies and animation clips that the tests need. Where one
// rule covers many functions, a table of cases runs through a single loop.
class OstrelExtensionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EngineLog::SetEchoToStderr(false);
        Engine::Instance().Reset();
    }
    void TearDown() override
    {
        // The reset comes before the echo returns, so whatever it logs stays off stderr.
        Engine::Instance().Reset();
        EngineLog::SetEchoToStderr(true);
    }

    // The object is created as a root and then attached, so the parent must already exist.
    static SceneObject* Child(const char* name, SceneObject* parent)
    {
        SceneObject* obj = SceneObject::Create(name);
        obj->GetTransform()->SetParent(parent->GetTransform(), false);
        return obj;
    }

    // The unique_ptr hands the clip to the store, so callers get a plain pointer that they must
    // not delete.
    static AnimationClip* Clip(const char* name, float length)
    {
        return AssetStore::Instance().Adopt(std::make_unique<AnimationClip>(name, length));
    }
};

// Calls each function with one null argument, or two in one case, and checks the parameter name
// inside the exception. The name matters because a function with two pointer arguments has to say
// which one was missing.
TEST_F(OstrelExtensionsTest, NullTargetsNameTheirParameter)
{
    // A live object for the calls that take two objects, so that just the argument under test is
    // null.
    SceneObject* go = SceneObject::Create("go");
    auto* controller = AnimatorOverrideController::Create(nullptr);
    struct Case
    {
        // Labels a failure; the parameter name would not do, as many cases share it.
        const char* what;
        const char* param;
        std::function<void()> call;
    };
    // The order of the checks is part of the rule: with both arguments null, assignOverrideClips
    // has to report self, so self is tested before other.
    const Case cases[] = {
        {"x", "go", [] { SceneObjectExtension::GetX(nullptr); }},
        {"position", "go",
         [] {
             SceneObjectExtension::SetPosition(nullptr, {1, 2, 3});
         }},
        {"parent", "go", [] { SceneObjectExtension::GetParent(nullptr); }},
        {"GetChild", "go", [] { SceneObjectExtension::GetChild(nullptr, 0); }},
        {"localUp", "go",
         [] {
             SceneObjectExtension::SetLocalUp(nullptr, {0, 1, 0});
         }},
        {"IsChildOf", "go", [go] { SceneObjectExtension::IsChildOf(nullptr, go); }},
        {"FindInParentChildOf target", "go",
         [go] { SceneObjectExtension::FindInParentChildOf(nullptr, go); }},
        {"FindInParentChildOf parent", "parent",
         [go] { SceneObjectExtension::FindInParentChildOf(go, nullptr); }},
        {"InstantiateIntoParent source", "original",
         [go] { SceneObjectExtension::InstantiateIntoParent(nullptr, go, true); }},
        {"InstantiateIntoParent parent", "parent",
         [go] { SceneObjectExtension::InstantiateIntoParent(go, nullptr, false); }},
        {"transform localForward", "self", [] { TransformExtension::GetLocalForward(nullptr); }},
        {"transform LocalRotationVector", "self",
         [] {
             TransformExtension::LocalRotationVector(nullptr, {1, 0, 0});
         }},
        {"SetBoolEx", "ani", [] { AnimatorExtension::SetBoolEx(nullptr, "Run", true); }},
        {"SetFloatEx damped", "ani", [] { AnimatorExtension::SetFloatEx(nullptr, 7, 1.0f, 0.1f, 0.1f); }},
        {"state info", "ani",
         []
         {
             // One variable per type serves several out parameters, because the call has to throw
             // before their values matter.
             float f = 0;
             bool b = false;
             std::int32_t i = 0;
             AnimatorExtension::ExpandGetNextAnimatorStateInfo(nullptr, 0, f, b, f, i, f, f, i);
         }},
        {"getOverridedClip", "self",
         [] { AnimatorOverrideControllerExtension::getOverridedClip(nullptr, "a"); }},
        {"assignOverrideClips self", "self",
         [controller] { AnimatorOverrideControllerExtension::assignOverrideClips(nullptr, controller); }},
        {"assignOverrideClips other", "other",
         [controller] { AnimatorOverrideControllerExtension::assignOverrideClips(controller, nullptr); }},
        {"assignOverrideClips both", "self",
         [] { AnimatorOverrideControllerExtension::assignOverrideClips(nullptr, nullptr); }},
        {"Contains", "collider",
         [] {
             BoxColliderExtension::Contains(nullptr, {0, 0, 0});
         }},
        {"SetFloatProperty", "self", [] { RendererExtension::SetFloatProperty(nullptr, "_A", 1.0f); }},
        {"RawSetSharedMaterials", "self", [] { RendererExtension::RawSetSharedMaterials(nullptr, nullptr); }},
        {"RawGetBones", "self", [] { SkinnedMeshRendererExtension::RawGetBones(nullptr); }},
    };
    for (const Case& c : cases)
    {
        try
        {
            c.call();
            // Reached when the call returns normally. An exception of another type is not caught
            // here and fails the whole test, ending the loop.
            ADD_FAILURE() << c.what << ": no error";
        }
        catch (const ArgumentNullException& e)
        {
            EXPECT_EQ(e.ParamName(), c.param) << c.what;
        }
    }
}

// Works on the chain top, a, b, c, with other as a separate root that is later moved in and out of
// it.
TEST_F(OstrelExtensionsTest, ParentsAncestryAndChildren)
{
    SceneObject* top = SceneObject::Create("top");
    SceneObject* a = Child("a", top);
    SceneObject* b = Child("b", a);
    SceneObject* c = Child("c", b);
    SceneObject* other = SceneObject::Create("other");
    SceneObject* gone = SceneObject::Create("gone");
    // Moves the whole chain to x = 1 while other stays at 0. The later checks need this difference
    // to tell a kept world position from a kept local one.
    top->GetTransform()->SetPosition({1, 0, 0});

    // The search climbs from c through b to a and stops there because the parent of a is top. The
    // result is thus the direct child of the given parent on the way up, not the parent itself.
    EXPECT_EQ(SceneObjectExtension::FindInParentChildOf(c, top), a);
    // Here c is already a direct child of b, so the climb ends where it starts.
    EXPECT_EQ(SceneObjectExtension::FindInParentChildOf(c, b), c);
    EXPECT_EQ(SceneObjectExtension::FindInParentChildOf(other, top), nullptr);
    // An object does not lie below itself for this search, whereas IsChildOf counts an object as
    // its own child.
    EXPECT_EQ(SceneObjectExtension::FindInParentChildOf(top, top), nullptr);
    EXPECT_TRUE(SceneObjectExtension::IsChildOf(c, c));
    EXPECT_TRUE(SceneObjectExtension::IsChildOf(c, top));
    EXPECT_FALSE(SceneObjectExtension::IsChildOf(top, c));
    // A null parent is an ordinary question with the answer false; a null first argument throws.
    EXPECT_FALSE(SceneObjectExtension::IsChildOf(c, nullptr));
    EXPECT_EQ(SceneObjectExtension::GetRoot(c), top);
    EXPECT_EQ(SceneObjectExtension::GetParent(top), nullptr);
    EXPECT_EQ(SceneObjectExtension::GetChildCount(top), 1);
    EXPECT_EQ(SceneObjectExtension::GetChild(top, 0), a);
    // With one child, 0 is the sole valid index, and 1 and -1 are its neighbours on both sides.
    EXPECT_THROW(SceneObjectExtension::GetChild(top, 1), std::out_of_range);
    EXPECT_THROW(SceneObjectExtension::GetChild(top, -1), std::out_of_range);
    // A slash descends one level per part. A bare name is matched against direct children, so b,
    // which sits under a, is not found from top.
    EXPECT_EQ(SceneObjectExtension::FindDirect(top, "a/b"), b);
    EXPECT_EQ(SceneObjectExtension::FindDirect(top, "b"), nullptr);

    // Writing parent keeps the world placement; none makes a root.
    SceneObjectExtension::SetParent(other, c);
    EXPECT_EQ(SceneObjectExtension::GetParent(other), c);
    // The new parent c stands at world x = 1, so other keeps its world x of 0 by taking a local x
    // of -1.
    EXPECT_FLOAT_EQ(SceneObjectExtension::GetX(other), 0.0f);
    Object::DestroyImmediate(gone);
    SceneObjectExtension::SetParent(other, nullptr);
    EXPECT_EQ(SceneObjectExtension::GetParent(other), nullptr);
    // Passing false keeps the local position instead: other is a root at 0, so its local 0 under
    // top at 1 becomes world x = 1.
    SceneObjectExtension::SetParent(other, top, false);
    EXPECT_FLOAT_EQ(SceneObjectExtension::GetX(other), 1.0f);
    // Releases both a and other. Detaching keeps world positions, so other remains at 1 rather
    // than falling back to its local 0.
    SceneObjectExtension::DetachChildren(top);
    EXPECT_EQ(SceneObjectExtension::GetChildCount(top), 0);
    EXPECT_FLOAT_EQ(SceneObjectExtension::GetX(other), 1.0f);
}

// Source and holder are offset along different axes, which makes the two placement modes give
// different results.
TEST_F(OstrelExtensionsTest, InstantiateIntoParentCopiesUnderTheParent)
{
    SceneObject* source = SceneObject::Create("Src");
    source->GetTransform()->SetPosition({0, 5, 0});
    SceneObject* holder = SceneObject::Create("Holder");
    holder->GetTransform()->SetPosition({2, 0, 0});
    // With true the copy keeps the source's world position (0, 5, 0), although its parent is at x
    // = 2.
    SceneObject* world = SceneObjectExtension::InstantiateIntoParent(source, holder, true);
    // With false the source's local position is applied under the holder: (2, 0, 0) + (0, 5, 0) =
    // (2, 5, 0).
    SceneObject* local = SceneObjectExtension::InstantiateIntoParent(source, holder, false);
    EXPECT_EQ(SceneObjectExtension::GetParent(world), holder);
    EXPECT_EQ(SceneObjectExtension::GetPosition(world), Vector3(0, 5, 0));
    EXPECT_EQ(SceneObjectExtension::GetPosition(local), Vector3(2, 5, 0));
}

// Writing an axis sets the whole local rotation so that this axis points along the given vector.
// The cases first write each axis's own unrotated direction, which must give the identity.
TEST_F(OstrelExtensionsTest, LocalAxisWrites)
{
    SceneObject* go = SceneObject::Create("go");
    Transform* t = go->GetTransform();
    struct Case
    {
        const char* what;
        // Function pointers pair a setter with its getter, so one loop covers the three axes.
        void (*write)(Transform*, const Vector3&);
        Vector3 value;
        Vector3 (*read)(Transform*);
    };
    const Case cases[] = {
        {"localUp up", &TransformExtension::SetLocalUp, {0, 1, 0}, &TransformExtension::GetLocalUp},
        {"localForward forward",
         &TransformExtension::SetLocalForward,
         {0, 0, 1},
         &TransformExtension::GetLocalForward},
        {"localRight right",
         &TransformExtension::SetLocalRight,
         {1, 0, 0},
         &TransformExtension::GetLocalRight},
    };
    for (const Case& c : cases)
    {
        // Starts from a tilted rotation each time. Reaching the identity then shows that the write
        // replaces the old rotation and does not build on it, and that no result is left over from
        // the case before.
        t->SetLocalRotation(Quaternion::Euler(10, 20, 30));
        c.write(t, c.value);
        EXPECT_EQ(t->LocalRotation(), Quaternion::Identity()) << c.what;
        EXPECT_EQ(c.read(t), c.value) << c.what;
    }
    // The forward write fixes the roll by world up; the up write takes the
    // shortest turn.
    TransformExtension::SetLocalForward(t, {1, 0, 0});
    // A yaw of 90 degrees carries +Z to +X without any roll.
    EXPECT_EQ(t->LocalRotation(), Quaternion::Euler(0, 90, 0));
    TransformExtension::SetLocalUp(t, {1, 0, 0});
    // A turn of -90 degrees about Z carries +Y to +X. The yaw from the previous write leaves no
    // trace, since the turn is measured from the unrotated up axis.
    EXPECT_EQ(t->LocalRotation(), Quaternion::Euler(0, 0, -90));
    TransformExtension::SetLocalRight(t, {0, 0, -1});
    EXPECT_EQ(TransformExtension::GetLocalRight(t), Vector3(0, 0, -1));
    // Rotating a vector and then applying the inverse must return it. The rotation left by the
    // previous write is not the identity, so a function that did nothing in one direction would be
    // caught.
    EXPECT_EQ(TransformExtension::LocalInverseRotationVector(
                  t, TransformExtension::LocalRotationVector(t, {1, 2, 3})),
              Vector3(1, 2, 3));
    SceneObjectExtension::SetLocalUp(go, {0, 1, 0});
    EXPECT_EQ(SceneObjectExtension::GetLocalRotation(go), Quaternion::Identity());
}

// Holds the animator in a transition, so that the current and the next state can be read at the
// same time and compared with different definitions.
TEST_F(OstrelExtensionsTest, StateInfoOutValues)
{
    AnimationClip* clip = Clip("walk", 0.8f);
    AnimatorLayerDefinition layer{"Base Layer", 1.0f, {}};
    // Walk reports the 0.8 s of its clip as its length. Jump has no clip, so the 2.0 given in its
    // own definition is reported instead.
    layer.states.push_back({"Walk", "move", 0.0f, true, 1.5f, "Mult", Handle<AnimationClip>(clip), {}});
    layer.states.push_back({"Jump", "air", 2.0f, false, 1.0f, "", {}, {}});
    auto* controller = AnimatorController::Create(
        "c", {{"Mult", AnimatorControllerParameterType::Float, 2.0f, 0, false}}, {layer});
    auto* ani = SceneObject::Create("a")->AddComponent<Animator>();
    ani->SetRuntimeAnimatorController(controller);
    ani->Update(0.2f);
    // Walk stays the current state while Jump becomes the next one.
    ani->BeginTransition(0, NameHash("Jump"));

    // The numbers start at -1, a value that no check expects, so an out parameter the call forgot
    // to write cannot pass unnoticed.
    struct Out
    {
        float length = -1;
        bool loop = false;
        float normalizedTime = -1;
        std::int32_t shortNameHash = -1;
        float speed = -1;
        float speedMultiplier = -1;
        std::int32_t tagHash = -1;
    };
    Out cur;
    // The return value hashes the path of layer and state, while shortNameHash covers the state
    // name alone.
    EXPECT_EQ(AnimatorExtension::ExpandGetCurrentAnimatorStateInfo(
                  ani, 0, cur.length, cur.loop, cur.normalizedTime, cur.shortNameHash, cur.speed,
                  cur.speedMultiplier, cur.tagHash),
              NameHash("Base Layer.Walk"));
    EXPECT_FLOAT_EQ(cur.length, 0.8f);
    EXPECT_TRUE(cur.loop);
    // 0.2 s * 1.5 * 2 / 0.8 s.
    EXPECT_FLOAT_EQ(cur.normalizedTime, 0.75f);
    EXPECT_EQ(cur.shortNameHash, NameHash("Walk"));
    EXPECT_FLOAT_EQ(cur.speed, 1.5f);
    EXPECT_FLOAT_EQ(cur.speedMultiplier, 2.0f);
    EXPECT_EQ(cur.tagHash, NameHash("move"));
    Out next;
    EXPECT_EQ(AnimatorExtension::ExpandGetNextAnimatorStateInfo(
                  ani, 0, next.length, next.loop, next.normalizedTime, next.shortNameHash, next.speed,
                  next.speedMultiplier, next.tagHash),
              NameHash("Base Layer.Jump"));
    EXPECT_FLOAT_EQ(next.length, 2.0f);
    EXPECT_FALSE(next.loop);
    EXPECT_EQ(next.tagHash, NameHash("air"));
    Out none;
    // The controller has a single layer, so index 3 does not exist. The call does not throw; it
    // returns 0 and overwrites the starting -1 values with 0.
    EXPECT_EQ(AnimatorExtension::ExpandGetCurrentAnimatorStateInfo(
                  ani, 3, none.length, none.loop, none.normalizedTime, none.shortNameHash, none.speed,
                  none.speedMultiplier, none.tagHash),
              0);
    EXPECT_EQ(none.length, 0.0f);
    EXPECT_EQ(none.tagHash, 0);

    AnimatorExtension::SetFloatEx(ani, "Mult", 4.0f);
    // Writing a parameter that the controller lacks must neither throw nor disturb Mult.
    AnimatorExtension::SetBoolEx(ani, NameHash("Missing"), true);
    EXPECT_FLOAT_EQ(ani->GetFloat("Mult"), 4.0f);
}

// Two override controllers share one base, so that copying from one to the other and then
// resetting the source shows whether they stay independent.
TEST_F(OstrelExtensionsTest, OverrideClipsAssignedAndResetThroughTheBuffer)
{
    AnimationClip* own[3] = {Clip("idle", 1), Clip("walk", 1), Clip("run", 1)};
    AnimationClip* other[3] = {Clip("idle2", 2), Clip("walk2", 2), Clip("run2", 2)};
    AnimatorLayerDefinition layer{"Base Layer", 1.0f, {}};
    // The base must contain the clips, since overrides are looked up by the name of the base clip
    // they replace.
    for (AnimationClip* clip : own)
        layer.states.push_back({clip->Name(), "", 0.0f, true, 1.0f, "", Handle<AnimationClip>(clip), {}});
    auto* base = AnimatorController::Create("base", {}, {layer});
    auto* a = AnimatorOverrideController::Create(base);
    auto* b = AnimatorOverrideController::Create(base);
    for (int i = 0; i < 3; ++i)
        AnimatorOverrideControllerExtension::setOverridedClipByName(a, own[i]->Name(), other[i]);
    EXPECT_EQ(a->OverridesCount(), 3);
    EXPECT_EQ(AnimatorOverrideControllerExtension::getOverridedClip(a, "walk"), other[1]);

    // The first argument receives and the second is the source: b takes over the three overrides
    // of a.
    AnimatorOverrideControllerExtension::assignOverrideClips(b, a);
    EXPECT_EQ(b->OverridesCount(), 3);
    EXPECT_EQ(AnimatorOverrideControllerExtension::getOverridedClip(b, "run"), other[2]);

    AnimatorOverrideControllerExtension::resetOverrideClips(a);
    EXPECT_EQ(a->OverridesCount(), 0);
    // Without an override the lookup falls back to the clip of the base controller.
    for (AnimationClip* clip : own)
        EXPECT_EQ(AnimatorOverrideControllerExtension::getOverridedClip(a, clip->Name()), clip);
    // Resetting a leaves b untouched, so the assignment copied the pairs.
    EXPECT_EQ(b->OverridesCount(), 3);

    // A null replacement removes the override: idle resolves to its own clip again and 3 - 1 = 2
    // remain.
    AnimatorOverrideControllerExtension::setOverridedClip(b, own[0], nullptr);
    EXPECT_EQ(AnimatorOverrideControllerExtension::getOverridedClip(b, "idle"), own[0]);
    EXPECT_EQ(b->OverridesCount(), 2);
}

TEST_F(OstrelExtensionsTest, BoxContainsTheWorldBoxWithItsFaces)
{
    SceneObject* go = SceneObject::Create("box");
    go->GetTransform()->SetPosition({10, 0, 0});
    go->GetTransform()->SetLocalScale({2, 1, 1});
    auto* box = go->AddComponent<BoxCollider>();
    // Position, scale and center combine to a world box from 9 to 11 in x, 0.5 to 1.5 in y and
    // -0.5 to 0.5 in z; the scale of 2 doubles just the x extent.
    box->SetCenter({0, 1, 0});
    struct Case
    {
        Vector3 point;
        bool inside;
    };
    // The second and third points are opposite corners, since faces count as inside. The values
    // 11.01 and 0.49 lie 0.01 beyond a face, and the last point would be inside if the object's
    // position were ignored.
    const Case cases[] = {{{10, 1, 0}, true},      {{11, 1.5f, 0.5f}, true}, {{9, 0.5f, -0.5f}, true},
                          {{11.01f, 1, 0}, false}, {{10, 0.49f, 0}, false},  {{0, 1, 0}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(BoxColliderExtension::Contains(box, c.point), c.inside) << c.point;
}

TEST_F(OstrelExtensionsTest, PropertyOverridesStayUntilCleared)
{
    auto* renderer = SceneObject::Create("r")->AddComponent<MeshRenderer>();
    auto* neighbour = SceneObject::Create("n")->AddComponent<MeshRenderer>();
    // Each write must add to the properties already on the renderer. If it started from an empty
    // block, only _Tint would survive the three calls and the count would be 1.
    RendererExtension::SetFloatProperty(renderer, "_Cutoff", 0.5f);
    RendererExtension::SetFloatProperty(renderer, "_Glow", 2.0f);
    RendererExtension::SetColorProperty(renderer, "_Tint", Color(0, 1, 0, 1));
    // Gives a second renderer its own property, to show that clearing the first does not reach it.
    RendererExtension::SetVectorProperty(neighbour, "_Wind", Vector4(1, 0, 0, 0));
    MaterialPropertyBlock block;
    renderer->GetPropertyBlock(block);
    EXPECT_EQ(block.Count(), 3);
    EXPECT_EQ(block.GetFloat("_Cutoff"), 0.5f);
    EXPECT_EQ(block.GetFloat("_Glow"), 2.0f);
    EXPECT_EQ(block.GetColor("_Tint"), Color(0, 1, 0, 1));
    RendererExtension::ClearProperty(renderer);
    EXPECT_FALSE(renderer->HasPropertyBlock());
    EXPECT_TRUE(neighbour->HasPropertyBlock());

    Material* m = AssetStore::Instance().Adopt(std::make_unique<Material>("m", "Standard"));
    renderer->SetSharedMaterial(m);
    const MaterialArray materials = RendererExtension::RawGetSharedMaterials(renderer);
    // The array read from one renderer can be handed to another, which then shares the same
    // material object.
    RendererExtension::RawSetSharedMaterials(neighbour, &materials);
    EXPECT_EQ(neighbour->SharedMaterial(), m);
    // A null array is accepted and leaves the renderer without materials; a null renderer is an
    // error.
    RendererExtension::RawSetSharedMaterials(neighbour, nullptr);
    EXPECT_EQ(neighbour->SharedMaterial(), nullptr);

    auto* skin = SceneObject::Create("s")->AddComponent<SkinnedMeshRenderer>();
    const TransformArray bones{{Handle<Transform>(skin->GetTransform())}};
    SkinnedMeshRendererExtension::RawSetBones(skin, &bones);
    EXPECT_EQ(SkinnedMeshRendererExtension::RawGetBones(skin).items.size(), 1u);
    // Null bones follow the same rule as null materials and empty the list.
    SkinnedMeshRendererExtension::RawSetBones(skin, nullptr);
    EXPECT_TRUE(SkinnedMeshRendererExtension::RawGetBones(skin).items.empty());
}

} // namespace
