// Weak handles and instance ids across Destroy, DestroyImmediate, reuse of
// memory and engine resets.
#include "EngineFixture.h"

#include "platform/engine/Transform.h"

#include <gmock/gmock.h>

#include <unordered_set>

using namespace Ostrel;
using namespace EngineTesting;

namespace
{

// Follows weak handles and instance ids through deferred and immediate destruction. A handle gives
// its object until the destruction takes effect, then yields null but keeps the id, and comparison
// and hashing go by that identity. Deferred destruction is carried out at the end of a frame, so
// those tests call RunFrames before they look for the result.
class HandleTest : public EngineFixture
{
};

TEST_F(HandleTest, DestroyTakesEffectAtTheEndOfTheFrame)
{
    Recorder* r = MakeRecorder("R");
    const Handle<SceneObject> obj(r->GetSceneObject());
    const Handle<Recorder> component(r);

    Object::Destroy(obj.Get());
    // Until the frame ends the object is only marked, and the handle still reaches it.
    EXPECT_TRUE(obj);
    EXPECT_TRUE(obj->IsMarkedForDestroy());
    EXPECT_TRUE(obj->IsMarkedInHierarchy());
    RunFrames(1);
    EXPECT_FALSE(obj);
    EXPECT_FALSE(component);
    EXPECT_TRUE(obj == nullptr);
}

TEST_F(HandleTest, DestroyImmediateClearsHandlesAtOnceButKeepsTheirIdentity)
{
    SceneObject* obj = SceneObject::Create("O");
    const Handle<SceneObject> handle(obj);
    // Read before the destruction, since the raw pointer must not be used afterwards.
    const int id = obj->GetInstanceId();

    Object::DestroyImmediate(obj);
    EXPECT_EQ(handle.Get(), nullptr);
    EXPECT_EQ(handle.InstanceId(), id);
    // Going through a cleared handle throws instead of touching freed memory.
    EXPECT_THROW((void)handle->Name(), DestroyedObjectError);
    // A handle to a destroyed object tests as null but is not equal to an empty handle, because
    // its id still counts.
    EXPECT_NE(handle, Handle<SceneObject>());

    // New objects may take the freed memory; the old handle stays null and
    // never equals a handle on them.
    for (int i = 0; i < 16; ++i)
    {
        const Handle<SceneObject> fresh(SceneObject::Create("O"));
        EXPECT_EQ(handle.Get(), nullptr);
        EXPECT_NE(handle, fresh);
        // Ids only grow, so an object placed at the old address still gets a new identity.
        EXPECT_GT(fresh.InstanceId(), id);
    }
}

TEST_F(HandleTest, HandlesConvertAlongTheClassTree)
{
    Recorder* r = MakeRecorder("R");
    const Handle<Behaviour> asBehaviour = Handle<Recorder>(r);
    const Handle<Component> asComponent = asBehaviour;
    EXPECT_EQ(asComponent.As<Recorder>().Get(), r);
    // As checks the real type of the object and gives null on a mismatch.
    EXPECT_EQ(asComponent.As<Transform>().Get(), nullptr);
    EXPECT_EQ(asComponent, Handle<Recorder>(r));

    std::unordered_set<Handle<Component>> set{asComponent, Handle<Component>(r->GetTransform())};
    EXPECT_EQ(set.size(), 2u);
    // The handle built from a Recorder pointer hashes and compares like the converted one already
    // in the set.
    EXPECT_TRUE(set.contains(Handle<Component>(r)));
}

TEST_F(HandleTest, InstanceIdsAreNeverReusedAcrossResets)
{
    const int before = SceneObject::Create("A")->GetInstanceId();
    Engine::Instance().Reset();
    EXPECT_GT(SceneObject::Create("B")->GetInstanceId(), before);
}

TEST_F(HandleTest, ATransformCannotBeDestroyedOnItsOwn)
{
    SceneObject* obj = SceneObject::Create("O");
    Object::Destroy(obj->GetTransform());
    Object::DestroyImmediate(obj->GetTransform());
    Object::Destroy(nullptr);
    RunFrames(1);
    EXPECT_FALSE(obj->IsDestroyed());
    EXPECT_EQ(obj->GetComponent<Transform>(), obj->GetTransform());
    // One error for each of the two attempts on the transform; destroying null is silently
    // ignored.
    ASSERT_EQ(m_logs.size(), 2u);
    EXPECT_EQ(m_logs[0].type, LogType::Error);
}

TEST_F(HandleTest, DestroyingAComponentLeavesItsObject)
{
    Recorder* r = MakeRecorder("R");
    const Handle<Recorder> handle(r);
    // Fetched while the component is alive, as r may not be used once the frame has run.
    SceneObject* obj = r->GetSceneObject();
    Object::Destroy(r);
    RunFrames(1);
    EXPECT_FALSE(handle);
    EXPECT_FALSE(obj->IsDestroyed());
    EXPECT_EQ(obj->GetComponent<Recorder>(), nullptr);
}

} // namespace
