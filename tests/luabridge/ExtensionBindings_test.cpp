// The extension members as Lua reaches them: a null or destroyed target
// reaches the member, whose argument-null error names "go", "ani", "self"
// or the missing argument; reparenting to a destroyed object, ancestry,
// out-of-range children, the animator's SetBool and SetFloat through their
// extension forms, the state-info out values, override controllers made
// and changed from Lua, the batch override from a table, and the raw array
// setters' invalid cast.
#include "BridgeFixture.h"
#include "luabridge/AnimatorOverrideLuaFunctions.h"
#include "luabridge/EngineHostTypes.h"
#include "platform/engine/AssetStore.h"
#include "platform/engine/NameHash.h"

#include <gmock/gmock.h>

namespace
{

using ::testing::HasSubstr;
using ::testing::Not;

// Drives the extension members from Lua and compares the outcome with native state or with the
// exact error text. Tests build scene objects and assets in C++, publish them with SetGlobal, and
// then run chunks that use those names. The animator and override tests call MakeAnimator first,
// because it creates the clips, the controller and the "hero" object they rely on. Some tests keep
// the native pointer as well, so they can read call counts and clip names that the chunk does not
// report.
class ExtensionBindings : public BridgeFixtureBase
{
protected:
    std::span<const HostType* const> RegisteredTypes() const override
    {
        // Static because the returned span points into this array, which must still exist after
        // the function returns. Material and the raw array types are not listed, though a raw
        // array still travels through Lua as opaque userdata in the last test.
        static const HostType* const types[] = {
            &TypeOf<HostObject>(),
            &TypeOf<Ostrel::Object>(),
            &TypeOf<Ostrel::SceneObject>(),
            &TypeOf<Ostrel::Component>(),
            &TypeOf<Ostrel::Behaviour>(),
            &TypeOf<Ostrel::Transform>(),
            &TypeOf<Ostrel::Renderer>(),
            &TypeOf<Ostrel::MeshRenderer>(),
            &TypeOf<Ostrel::SkinnedMeshRenderer>(),
            &TypeOf<Ostrel::Collider>(),
            &TypeOf<Ostrel::BoxCollider>(),
            &TypeOf<Ostrel::Animator>(),
            &TypeOf<Ostrel::AnimatorStateInfo>(),
            &TypeOf<Ostrel::AnimationClip>(),
            &TypeOf<Ostrel::AnimatorOverrideController>(),
            &TypeOf<Ostrel::Quaternion>(),
        };
        return types;
    }

    Ostrel::AnimationClip* Clip(const char* name, float length)
    {
        // The asset store owns the clip from here on; callers get a borrowed pointer and must not
        // delete it.
        return Ostrel::AssetStore::Instance().Adopt(std::make_unique<Ostrel::AnimationClip>(name, length));
    }

    // An animator "ani" on "hero" with the layer Base Layer: Idle (clip
    // idle) and Walk (clip walk), the parameters Run (bool) and Speed
    // (float); the clips as "idle", "walk" and a spare "limp".
    void MakeAnimator()
    {
        using namespace Ostrel;
        // The clips are 2, 1 and 4 long, all different, so a reported state length is enough to
        // tell which clip is playing.
        AnimationClip* idle = Clip("idle", 2.0f);
        AnimationClip* walk = Clip("walk", 1.0f);
        AnimatorLayerDefinition layer{"Base Layer", 1.0f, {}};
        layer.states.push_back({"Idle", "rest", 0.0f, true, 1.0f, "", Handle<AnimationClip>(idle), {}});
        // These values return through the state info: tag "move", no looping, and speed 2. With
        // the clip length of 1, an update of 0.25 moves Walk by half its length.
        layer.states.push_back({"Walk", "move", 0.0f, false, 2.0f, "", Handle<AnimationClip>(walk), {}});
        auto* controller =
            AnimatorController::Create("c",
                                       {{"Run", AnimatorControllerParameterType::Bool, 0, 0, false},
                                        {"Speed", AnimatorControllerParameterType::Float, 0, 0, false}},
                                       {layer});
        // The name matters: tests find this object again with Find("hero"), either to destroy it
        // or to fetch its controller.
        auto* ani = SceneObject::Create("hero")->AddComponent<Animator>();
        ani->SetRuntimeAnimatorController(controller);
        SetGlobal("ani", ani);
        SetGlobal("idle", idle);
        SetGlobal("walk", walk);
        SetGlobal("limp", Clip("limp", 4.0f));
    }
};

// Lua still holds values for the destroyed objects, and these must get past the binding's own
// check so that the member itself raises the error with its parameter name.
TEST_F(ExtensionBindings, DestroyedTargetsReachTheMemberAndNameTheirParameter)
{
    using namespace Ostrel;
    SceneObject* go = SceneObject::Create("go");
    SceneObject* child = SceneObject::Create("child");
    SetGlobal("go", go);
    SetGlobal("t", go->GetTransform());
    SetGlobal("child", child);
    SetGlobal("r", go->AddComponent<MeshRenderer>());
    SetGlobal("skin", go->AddComponent<SkinnedMeshRenderer>());
    SetGlobal("box", go->AddComponent<BoxCollider>());
    MakeAnimator();
    // This controller stays alive. Its case fails on the nil argument, so the error names "other"
    // and not the receiver.
    SetGlobal("over", AnimatorOverrideController::Create(nullptr));
    ASSERT_EQ(Run("v = _Vector3Ctor_(0, 0, 0)"), "ok");
    // Comes after the globals are set, since only then does Lua hold references to objects that
    // are gone. The transform, both renderers and the collider go with their object.
    Object::DestroyImmediate(go);
    Object::DestroyImmediate(SceneObject::Find("hero"));
    // Made after the destruction so that one side of the two-object calls is certain to be valid.
    ASSERT_EQ(Run("live = SceneObject.SceneObject('live')"), "ok");

    // The expected name follows the position of the dead object. FindInParentChildOf reports "go"
    // when the receiver is destroyed and "parent" when the argument is, and InstantiateIntoParent
    // reports "original" or "parent" in the same way.
    const struct
    {
        const char* chunk;
        const char* param;
    } cases[] = {
        {"return go.x", "go"},
        {"return go.position", "go"},
        {"go.localPosition = v", "go"},
        {"return go.parent", "go"},
        {"return go:GetChild(0)", "go"},
        {"return go:IsChildOf(live)", "go"},
        {"go:Rotate(v, 1)", "go"},
        {"return go:FindDirect('a')", "go"},
        {"return go:FindInParentChildOf(live)", "go"},
        {"return live:FindInParentChildOf(go)", "parent"},
        {"return go:InstantiateIntoParent(live, true)", "original"},
        {"return live:InstantiateIntoParent(go, true)", "parent"},
        {"return go:FindChildRecursively('a')", "self"},
        {"return t.localUp", "self"},
        {"return t:LocalRotationVector(v)", "self"},
        {"ani:SetBool('Run', true)", "ani"},
        {"ani:SetFloat_3('Speed', 1, 0.1, 0.1)", "ani"},
        {"return ani:ExpandGetCurrentAnimatorStateInfo(0)", "ani"},
        {"r:SetFloatProperty('_A', 1)", "self"},
        {"r:ClearProperty()", "self"},
        {"return r:RawGetSharedMaterials()", "self"},
        {"r:RawSetSharedMaterials(nil)", "self"},
        {"skin:RawSetBones(nil)", "self"},
        {"return box:Contains(v)", "collider"},
        {"over:assignOverrideClips(nil)", "other"},
    };
    for (const auto& c : cases)
    {
        const std::string error = Run(c.chunk);
        EXPECT_THAT(error, HasSubstr(std::string("(Parameter '") + c.param + "')")) << c.chunk;
        // Rules out the general message of the binding check, which would mean that the call was
        // stopped before it reached the member.
        EXPECT_THAT(error, Not(HasSubstr("the object is null or destroyed"))) << c.chunk;
    }
}

// A destroyed object is accepted here where it is an argument: IsChildOf answers false, and
// assigning it as parent detaches the child without an error.
TEST_F(ExtensionBindings, SceneObjectPlacementAndHierarchyFromLua)
{
    // Moving top to (1, 2, 3) carries low along, and low keeps x 1 after it is detached. A turn of
    // 90 degrees about y points its forward along x, so a step of (0, 0, 1) in mode 1 follows its
    // own axes and takes x from 1 to 2. The copy placed under top stays at x 2 because the flag
    // keeps the world position; keeping the local one would give 3. Top still has mid as its one
    // child, so index 1 is out of bounds. IsChildOf counts an object as its own child.
    EXPECT_EQ(Run(R"(
        local top, mid, low = SceneObject.SceneObject('top'), SceneObject.SceneObject('mid'), SceneObject.SceneObject('low')
        mid.parent = top
        low:SetParent(mid, false)
        top.position = _Vector3Ctor_(1, 2, 3)
        assert(low.x == 1 and low.y == 2 and low.z == 3 and top.childCount == 1)
        assert(low.root == top and low.parent == mid and top.parent == nil)
        assert(low:IsChildOf(low) and low:IsChildOf(top) and not top:IsChildOf(low))
        assert(low:FindInParentChildOf(top) == mid and top:FindDirect('mid/low') == low)
        local dead = SceneObject.SceneObject('dead')
        package.loaded['Ostrel.Object'].DestroyImmediate(dead)
        assert(not low:IsChildOf(dead))
        low.parent = dead
        assert(low.parent == nil and low.x == 1)
        local ok, err = pcall(function() return top:GetChild(1) end)
        assert(not ok and string.find(err, 'out of bounds'))
        low.localUp = _Vector3Ctor_(0, 1, 0)
        assert(low.localRotation.w == 1)
        low.eulerAngles = _Vector3Ctor_(0, 90, 0)
        local f = low.forward
        assert(math.abs(f.x - 1) < 1e-5)
        low:Translate(_Vector3Ctor_(0, 0, 1), 1)
        assert(math.abs(low.x - 2) < 1e-5)
        local copy = low:InstantiateIntoParent(top, true)
        assert(copy.name == 'low(Clone)' and copy.parent == top and math.abs(copy.x - 2) < 1e-5)
        assert(top:FindChildRecursively('low(Clone)') == copy)
        local loose = package.loaded['Ostrel.Object'].Instantiate(low)
        assert(loose.name == 'low(Clone)' and loose.parent == nil and math.abs(loose.x - 2) < 1e-5))"),
              "ok");
}

TEST_F(ExtensionBindings, AnimatorFromLua)
{
    MakeAnimator();
    // Parameters can be set by name or by hash and read back by name. The update of 0.25 at speed
    // 2 over a clip of length 1 gives a normalized time of 0.5. The extension form returns the
    // state as separate values, starting with the full path hash, and the checks against the info
    // object confirm that both agree. With no transition running, the next-state form gives 0.
    // HasState is false for layer 1 because there is just one layer.
    EXPECT_EQ(Run(R"(
        ani:SetBool('Run', true)
        ani:SetFloat_2(Animator.StringToHash('Speed'), 0.5)
        assert(ani:GetBool('Run') and ani:GetFloat('Speed') == 0.5)
        assert(ani.isInitialized and ani.speed == 1)
        assert(ani:HasState(0, Animator.StringToHash('Base Layer.Walk')) and not ani:HasState(1, 0))
        ani:Play('Walk')
        ani:Update(0.25)
        local full, length, loop, t, short, speed, mult, tag = ani:ExpandGetCurrentAnimatorStateInfo(0)
        assert(full == Animator.StringToHash('Base Layer.Walk') and short == Animator.StringToHash('Walk'))
        assert(length == 1 and loop == false and t == 0.5 and speed == 2 and mult == 1)
        assert(tag == Animator.StringToHash('move'))
        local info = ani:GetCurrentAnimatorStateInfo(0)
        assert(info.fullPathHash == full and info:IsName('Walk') and info:IsTag('move'))
        assert(ani:ExpandGetNextAnimatorStateInfo(0) == 0))"),
              "ok");
    // The chunk compares hashes with Animator.StringToHash only, so this ties that function to the
    // engine's own NameHash.
    EXPECT_EQ(Ostrel::NameHash("Walk"), Ostrel::Animator::StringToHash("Walk"));
}

TEST_F(ExtensionBindings, OverrideControllersFromLua)
{
    MakeAnimator();
    // Without an override, getOverridedClip returns the base clip, so its result does not show
    // whether an override exists; overridesCount does. Overrides can be set by clip name or by
    // clip. The length read from the animator goes from limp's 4 back to walk's 1 on reset, with
    // no second Play. The copy keeps its two overrides after the reset, so assignOverrideClips
    // does not link the two controllers.
    EXPECT_EQ(Run(R"(
        local over = AnimatorOverrideController.AnimatorOverrideController(ani.runtimeAnimatorController)
        assert(over:getOverridedClip('walk') == walk and over.overridesCount == 0)
        over:setOverridedClipByName('walk', limp)
        over:setOverridedClip(idle, limp)
        assert(over:getOverridedClip('walk') == limp and over.overridesCount == 2)
        ani.runtimeAnimatorController = over
        ani:Play('Walk')
        ani:Update(0)
        assert(ani:GetCurrentAnimatorStateInfo(0).length == 4)
        local copy = AnimatorOverrideController.AnimatorOverrideController(over.runtimeAnimatorController)
        copy:assignOverrideClips(over)
        assert(copy.overridesCount == 2)
        over:resetOverrideClips()
        assert(over.overridesCount == 0 and over:getOverridedClip('walk') == walk)
        assert(ani:GetCurrentAnimatorStateInfo(0).length == 1 and copy.overridesCount == 2))"),
              "ok");
}

TEST_F(ExtensionBindings, SetMultiOverridedClipsAppliesOnlyTheChangedPairsInOneBatch)
{
    MakeAnimator();
    // Uses the controller that MakeAnimator put on the hero as its base, so "idle" and "walk" are
    // valid clip names for it.
    auto* over = Ostrel::AnimatorOverrideController::Create(
        Ostrel::SceneObject::Find("hero")->GetComponent<Ostrel::Animator>()->GetRuntimeAnimatorController());
    SetGlobal("over", over);
    // The batch count is the running total after each call, not the number for that call, so the
    // rows depend on their order. The third row changes only idle and brings the total to 1; the
    // fourth repeats what is already in force and leaves it there. The last row maps walk to
    // itself, which undoes its override and counts as a batch, while idle stays on limp because
    // the table does not mention it.
    const struct
    {
        const char* table;
        int batches;
        const char* idleOverride;
        const char* walkOverride;
    } cases[] = {
        // Every pair in force already: the base's own clips, then the
        // overrides just made.
        {"{[idle] = idle, [walk] = walk}", 0, "idle", "walk"}, {"{}", 0, "idle", "walk"},
        {"{[idle] = limp, [walk] = walk}", 1, "limp", "walk"}, {"{[idle] = limp}", 1, "limp", "walk"},
        {"{[idle] = limp, [walk] = limp}", 2, "limp", "limp"}, {"{[walk] = walk}", 3, "limp", "walk"},
    };
    for (const auto& c : cases)
    {
        // An ASSERT, because a failed call would throw off the running totals of the rows that
        // follow.
        ASSERT_EQ(Run(std::string("over:setMultiOverridedClips(") + c.table + ")"), "ok") << c.table;
        EXPECT_EQ(over->ApplyOverridesCount(), c.batches) << c.table;
        EXPECT_EQ(over->Get("idle")->Name(), c.idleOverride) << c.table;
        EXPECT_EQ(over->Get("walk")->Name(), c.walkOverride) << c.table;
        // The buffer is static and shared between calls, so pairs left in it could be applied by
        // the next call, even to another controller.
        EXPECT_TRUE(AnimatorOverrideLuaFunctions::s_setMultiOverridedClips_buffer.empty()) << c.table;
    }
}

TEST_F(ExtensionBindings, SetMultiOverridedClipsWithABadPairAppliesNothingNowOrLater)
{
    MakeAnimator();
    // The pointer is kept so that the counters can be read straight from the controller after each
    // failed call.
    auto* over = Ostrel::AnimatorOverrideController::Create(
        Ostrel::SceneObject::Find("hero")->GetComponent<Ostrel::Animator>()->GetRuntimeAnimatorController());
    SetGlobal("over", over);
    // Eight keys, one of them with a bad value, in tables laid out alike:
    // the traversal meets the keys in one order, so in all but one of the
    // tables some good pairs are read before the bad one.
    for (int i = 1; i <= 6; ++i)
    {
        const std::string name = "extra" + std::to_string(i);
        // These clips belong to no state of the controller; they only serve as extra keys in the
        // tables.
        SetGlobal(name.c_str(), Clip(name.c_str(), 1.0f));
    }
    // Tables 1 to 6 each put the number 42 as the value of a different extra clip. Table 7 has a
    // number as a key, table 8 has an override controller as a value, and table 9 has a string as
    // a key, so both halves of a pair are tested.
    ASSERT_EQ(Run(R"(
        local extras = {extra1, extra2, extra3, extra4, extra5, extra6}
        bad = {}
        for i = 1, 6 do
            local t = {[idle] = limp, [walk] = limp}
            for j = 1, 6 do t[extras[j]] = j == i and 42 or limp end
            bad[i] = t
        end
        bad[7] = {[idle] = limp, [walk] = limp, [42] = walk}
        bad[8] = {[idle] = limp, [walk] = over, [extra1] = limp}
        bad[9] = {[idle] = limp, [walk] = limp, name = walk})"),
              "ok");
    for (int i = 1; i <= 9; ++i)
    {
        const std::string chunk = "over:setMultiOverridedClips(bad[" + std::to_string(i) + "])";
        // Table 8 holds a real engine object of the wrong type, so its error names the expected
        // type. The others hold plain Lua values and fail as bad arguments.
        EXPECT_THAT(Run(chunk), HasSubstr(i == 8 ? "AnimationClip expected" : "bad argument #")) << chunk;
        EXPECT_TRUE(AnimatorOverrideLuaFunctions::s_setMultiOverridedClips_buffer.empty()) << chunk;
        // Both counts must stay 0 after every failure: no batch ran, and none of the valid pairs
        // from the same table was applied singly.
        EXPECT_EQ(over->ApplyOverridesCount(), 0) << chunk;
        EXPECT_EQ(over->OverridesCount(), 0) << chunk;
    }
    // The next call applies its own pairs only.
    ASSERT_EQ(Run("over:setMultiOverridedClips({[walk] = limp})"), "ok");
    // Exactly one batch, with idle still on its own clip. Every failed table also mapped idle to
    // limp, so a pair left over from them would show up here.
    EXPECT_EQ(over->ApplyOverridesCount(), 1);
    EXPECT_EQ(over->Get("idle")->Name(), "idle");
    EXPECT_EQ(over->Get("walk")->Name(), "limp");
    // Covers a bad table argument and a bad receiver. The receiver cases use the dot form, because
    // a nil or a clip could not be used to reach this method with a colon.
    for (const char* chunk : {"over:setMultiOverridedClips(nil)", "over:setMultiOverridedClips(idle)",
                              "AnimatorOverrideController.setMultiOverridedClips(nil, {})",
                              "AnimatorOverrideController.setMultiOverridedClips(idle, {})"})
        EXPECT_THAT(Run(chunk), HasSubstr("bad argument")) << chunk;
    // Still 1, so none of the refused calls started a batch.
    EXPECT_EQ(over->ApplyOverridesCount(), 1);
}

TEST_F(ExtensionBindings, RawArraysAreOpaqueAndOtherObjectsAreInvalidCasts)
{
    using namespace Ostrel;
    Material* m = AssetStore::Instance().Adopt(std::make_unique<Material>("m", "Standard"));
    auto* a = SceneObject::Create("a")->AddComponent<MeshRenderer>();
    auto* b = SceneObject::Create("b")->AddComponent<MeshRenderer>();
    auto* skin = SceneObject::Create("s")->AddComponent<SkinnedMeshRenderer>();
    // A single bone, the renderer's own transform, gives a count of 1 that later shows whether a
    // refused call touched the list.
    skin->SetBones(TransformArray{{Handle<Transform>(skin->GetTransform())}});
    a->SetSharedMaterial(m);
    SetGlobal("a", a);
    SetGlobal("b", b);
    SetGlobal("skin", skin);
    // The array is handed from one renderer to another without Lua looking inside it, and b gets
    // the material from a. The bones go back to the renderer they came from.
    EXPECT_EQ(Run(R"(
        local mats = a:RawGetSharedMaterials()
        assert(type(mats) == 'userdata')
        b:RawSetSharedMaterials(mats)
        skin:RawSetBones(skin:RawGetBones()))"),
              "ok");
    EXPECT_EQ(b->SharedMaterial(), m);
    // Covers an unrelated value type, each kind of raw array given to the setter of the other, and
    // a plain component. Being a raw array is not enough; it has to be the right kind.
    for (const char* chunk :
         {"b:RawSetSharedMaterials(Quaternion.identity)", "b:RawSetSharedMaterials(skin:RawGetBones())",
          "skin:RawSetBones(a:RawGetSharedMaterials())", "skin:RawSetBones(a)"})
        EXPECT_THAT(Run(chunk), HasSubstr("Specified cast is not valid.")) << chunk;
    // The refused calls must leave the earlier values in place, so neither setter may clear its
    // target before the cast has succeeded.
    EXPECT_EQ(b->SharedMaterial(), m);
    EXPECT_EQ(skin->Bones().items.size(), 1u);
    // Nil is accepted as an empty array and clears the target, unlike the wrong types above.
    EXPECT_EQ(Run("b:RawSetSharedMaterials(nil); skin:RawSetBones(nil)"), "ok");
    EXPECT_EQ(b->SharedMaterial(), nullptr);
    EXPECT_TRUE(skin->Bones().items.empty());
    // Four different property names of three kinds go into the same block, each call adding to
    // what is there.
    EXPECT_EQ(Run(R"(
        a:SetFloatProperty('_A', 1)
        a:SetFloatProperty('_B', 2)
        a:SetColorProperty('_C', _ColorCtor_(1, 0, 0, 1))
        a:SetVectorProperty('_D', _Vector4Ctor_(1, 2, 3, 4)))"),
              "ok");
    MaterialPropertyBlock block;
    a->GetPropertyBlock(block);
    // A count of 4 shows that no call replaced the block of the one before it, and _B can still be
    // read after the later colour and vector calls.
    EXPECT_EQ(block.Count(), 4);
    EXPECT_EQ(block.GetFloat("_B"), 2.0f);
    EXPECT_EQ(Run("a:ClearProperty()"), "ok");
    // Clearing leaves the renderer with no block at all, not with an empty one.
    EXPECT_FALSE(a->HasPropertyBlock());
}

} // namespace
