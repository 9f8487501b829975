// The bound classes of the trails and followers as scripts use them: the
// trail's settings, curve and mesh; the spring arm's and the point
// follower's fields, target and reset; the look-at rig's fields and a Lua
// handler on its invalidation event; the mesh members the trail's mesh
// offers.
#include "tests/luabridge/BridgeFixture.h"

#include "platform/engine/Clock.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "world/Followers.h"
#include "world/LookAndTransform.h"
#include "world/SimpleTrail.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

// Runs short Lua scripts against live components and checks both sides: what a script sets is read
// back from the C++ fields, and what the engine does in a frame is read back by a script. Each
// test creates its objects, publishes them as Lua globals, runs a script, lets frames pass and
// runs another. A script answers "ok" when none of its asserts failed.
class TrailBindingsTest : public BridgeFixtureBase
{
protected:
    // Hands over the full registration list, so types that a script reaches through a field, such
    // as the curve and the mesh, are bound along with the components.
    std::span<const HostType* const> RegisteredTypes() const override
    {
        return Lua_Register::RegistrationList();
    }

    void SetUp() override
    {
        BridgeFixtureBase::SetUp();
        Ostrel::Engine::Instance().SetClock(std::make_unique<Ostrel::ManualClock>(0.1f));
    }

    template <class T> void Global(const char* name, T* value)
    {
        // The first call leaves the bound object on top of the Lua stack and lua_setglobal pops
        // it, so the order matters and the stack ends as it began.
        LuaStatic::AddSceneObject2Lua(L, value);
        LuaDLL::lua_setglobal(L, name);
    }

    static void RunFrames(int n)
    {
        for (int i = 0; i < n; ++i)
            Ostrel::Engine::Instance().RunFrame();
    }
};

TEST_F(TrailBindingsTest, ScriptsSetTheTrailAndReadItsMesh)
{
    Ostrel::SceneObject* go = Ostrel::SceneObject::Create("Trail");
    auto* trail = go->AddComponent<SimpleTrail>();
    Global("trail", trail);
    // The time is compared with a tolerance because the float 0.2 is not the same number as Lua's
    // double 0.2. The values written are exact in both types. The mesh is still nil because no
    // frame has run.
    ASSERT_EQ(Run("assert(math.abs(trail.time - 0.2) < 1e-6) "
                  "trail.width = 2 trail.flipUV = true trail.curveBia = 0.5 trail.maxInterpolationCount = 2 "
                  "trail.minVertexDistance = 0.5 "
                  "assert(trail.curve:Evaluate(0.5) == 1) "
                  "assert(trail.mesh == nil) assert(trail.material == nil)"),
              "ok");
    EXPECT_EQ(trail->width, 2.0f);
    EXPECT_TRUE(trail->flipUV);
    EXPECT_EQ(trail->curveBia, 0.5f);
    EXPECT_EQ(trail->maxInterpolationCount, 2);
    RunFrames(1);
    // The 32 vertices are two for each of the ring's 16 slots, there from the first frame on.
    ASSERT_EQ(Run("local m = trail.mesh assert(m ~= nil) assert(m.vertexCount == 32) "
                  "m:Clear() assert(m.vertexCount == 0) m:MarkDynamic() m:UploadMeshData(false)"),
              "ok");
    // One upload came from the frame and one from the script's UploadMeshData.
    EXPECT_EQ(trail->GetMesh()->UploadCount(), 2);
}

TEST_F(TrailBindingsTest, ScriptsSetTheFollowersAndTheRigsEvent)
{
    Ostrel::SceneObject* target = Ostrel::SceneObject::Create("Target");
    target->GetTransform()->SetPosition({3, 4, 5});
    auto* arm = Ostrel::SceneObject::Create("Arm")->AddComponent<SpringArm>();
    auto* follower = Ostrel::SceneObject::Create("Follower")->AddComponent<PointFollow>();
    auto* rig = Ostrel::SceneObject::Create("Rig")->AddComponent<LookAndTransform>();
    Ostrel::SceneObject* base = Ostrel::SceneObject::Create("Base");
    Global("target", target);
    Global("arm", arm);
    Global("follower", follower);
    Global("rig", rig);
    Global("base", base);
    // FollowTarget acts at once, without a frame: target (3, 4, 5) plus offset (1, 0, 0) would be
    // (4, 4, 5), but with y not followed the object keeps its own 0 there.
    ASSERT_EQ(Run("arm.target = target.transform arm.maxLen = 2 arm.enableRotaionLag = true "
                  "assert(arm.speed == 3 and arm.angleSpeed == 3) "
                  "follower.target = target follower.followYPosition = false "
                  "follower.offset = _Vector3Ctor_(1, 0, 0) follower:FollowTarget() "
                  "rig.baseObj = base rig.isLookForward = true rig.isHorizontal = true "
                  "rig.transformChangeType = 1 assert(rig.lookAtObj == nil) "
                  "calls = 0 "
                  "rig:AddOstrelEventListener(rig.onLookAtInvalidate, function() calls = calls + 1 end)"),
              "ok");
    EXPECT_EQ(arm->GetTarget(), target->GetTransform());
    EXPECT_EQ(arm->maxLen, 2.0f);
    EXPECT_TRUE(arm->enableRotaionLag);
    EXPECT_EQ(follower->GetTransform()->Position(), Ostrel::Vector3(4, 0, 5));
    EXPECT_TRUE(rig->m_isLookForward);
    EXPECT_EQ(rig->m_TransformChangeType, 1);
    // The rig gets one frame with its base object active before the base is switched off. Two
    // frames then pass, yet the handler has run once: the event marks the change and is not
    // repeated per frame.
    RunFrames(1);
    base->SetActive(false);
    RunFrames(2);
    ASSERT_EQ(Run("assert(calls == 1, calls) follower:Reset() assert(follower.target == nil) "
                  "assert(follower.followYPosition and follower.followZPosition)"),
              "ok");
}

} // namespace
