// The transform's axes and Euler angles, LookAt, Rotate, RotateAround,
// Translate, SetPositionAndRotation, DetachChildren and the changed flag,
// and the shortest rotation between two directions.
#include "EngineFixture.h"

#include "platform/engine/Transform.h"

#include <gtest/gtest.h>

using namespace Ostrel;
using namespace EngineTesting;

namespace
{

using TransformMotionTest = EngineFixture;

// Lengths do not matter, only directions. Opposite vectors are the hard case: their cross product
// is zero and gives no axis, yet a half turn must still come out.
TEST_F(TransformMotionTest, FromToRotationTurnsOneDirectionIntoTheOther)
{
    struct Case
    {
        Vector3 from;
        Vector3 to;
    };
    const Case cases[] = {{{0, 1, 0}, {1, 0, 0}},
                          {{1, 0, 0}, {0, 0, 2}},
                          {{0, 1, 0}, {0, -1, 0}},
                          {{1, 0, 0}, {-3, 0, 0}},
                          {{1, 2, 3}, {-2, 0.5f, 1}}};
    // A rotation keeps length, so both sides are compared at length one.
    for (const Case& c : cases)
        EXPECT_EQ(Quaternion::FromToRotation(c.from, c.to) * c.from.Normalized(), c.to.Normalized())
            << c.from << " -> " << c.to;
    EXPECT_EQ(Quaternion::FromToRotation({0, 1, 0}, {0, 3, 0}), Quaternion::Identity());
    // A zero vector has no direction to turn from, so the result is no rotation.
    EXPECT_EQ(Quaternion::FromToRotation({0, 0, 0}, {0, 1, 0}), Quaternion::Identity());
}

// The parent's quarter turn about Y takes z to x and x to -z, which the child inherits while its
// own local angles stay zero.
TEST_F(TransformMotionTest, AxesAndEulerAnglesReadAndWrite)
{
    Transform* parent = SceneObject::Create("P")->GetTransform();
    parent->SetLocalRotation(Quaternion::Euler(0, 90, 0));
    Transform* t = SceneObject::Create("T")->GetTransform();
    t->SetParent(parent, false);

    EXPECT_EQ(t->Forward(), Vector3(1, 0, 0));
    EXPECT_EQ(t->Right(), Vector3(0, 0, -1));
    EXPECT_EQ(t->Up(), Vector3(0, 1, 0));
    EXPECT_EQ(t->EulerAngles(), Vector3(0, 90, 0));
    EXPECT_EQ(t->LocalEulerAngles(), Vector3(0, 0, 0));

    t->SetForward({0, 0, -1});
    EXPECT_EQ(t->Forward(), Vector3(0, 0, -1));
    // The world direction asked for is a half turn; with the parent giving 90 degrees of it, 90
    // are left for the local rotation.
    EXPECT_EQ(t->LocalRotation(), Quaternion::Euler(0, 90, 0));
    t->SetUp({1, 0, 0});
    EXPECT_EQ(t->Up(), Vector3(1, 0, 0));
    t->SetRight({0, 1, 0});
    EXPECT_EQ(t->Right(), Vector3(0, 1, 0));
    t->SetEulerAngles({0, 180, 0});
    EXPECT_EQ(t->Rotation(), Quaternion::Euler(0, 180, 0));
    t->SetLocalEulerAngles({30, 0, 0});
    EXPECT_EQ(t->LocalRotation(), Quaternion::Euler(30, 0, 0));
}

TEST_F(TransformMotionTest, LookAtRotateAndTranslate)
{
    Transform* t = SceneObject::Create("T")->GetTransform();
    t->SetPosition({1, 0, 1});
    t->LookAt({1, 0, 5});
    EXPECT_EQ(t->Rotation(), Quaternion::Identity());
    t->LookAt({3, 0, 1}, Vector3::Up());
    EXPECT_EQ(t->Forward(), Vector3(1, 0, 0));
    // A target at the object's own position changes nothing.
    t->LookAt({1, 0, 1});
    EXPECT_EQ(t->Forward(), Vector3(1, 0, 0));

    // The object faces along x by now, so two units along its own z move it from x = 1 to 3; in
    // world space the same vector moves z instead.
    t->Translate({0, 0, 2}, Space::Self);
    EXPECT_EQ(t->Position(), Vector3(3, 0, 1));
    t->Translate({0, 0, 2}, Space::World);
    EXPECT_EQ(t->Position(), Vector3(3, 0, 3));

    t->SetRotation(Quaternion::Euler(0, 90, 0));
    t->Rotate({90, 0, 0}, Space::Self);
    // A turn about the object's own axes is multiplied on the right, one about the world's axes on
    // the left. The order matters as the two turns do not commute.
    EXPECT_EQ(t->Rotation(), Quaternion::Euler(0, 90, 0) * Quaternion::Euler(90, 0, 0));
    t->SetRotation(Quaternion::Euler(0, 90, 0));
    t->Rotate({90, 0, 0}, Space::World);
    EXPECT_EQ(t->Rotation(), Quaternion::Euler(90, 0, 0) * Quaternion::Euler(0, 90, 0));

    t->SetPositionAndRotation({2, 0, 0}, Quaternion::Identity());
    // Both the place and the facing turn: (2, 0, 0) swings to (0, 0, -2) and the object gains the
    // same 90 degrees.
    t->RotateAround({0, 0, 0}, {0, 1, 0}, 90);
    EXPECT_EQ(t->Position(), Vector3(0, 0, -2));
    EXPECT_EQ(t->Rotation(), Quaternion::Euler(0, 90, 0));
}

// The child at local x = 1 below a parent at x = 5 must stay at 6 once it is a root.
TEST_F(TransformMotionTest, DetachChildrenKeepsTheirWorldPlacement)
{
    Transform* parent = SceneObject::Create("P")->GetTransform();
    parent->SetPosition({5, 0, 0});
    Transform* a = SceneObject::Create("A")->GetTransform();
    Transform* b = SceneObject::Create("B")->GetTransform();
    a->SetParent(parent, false);
    b->SetParent(parent, false);
    b->SetLocalPosition({1, 0, 0});
    parent->DetachChildren();
    EXPECT_EQ(parent->ChildCount(), 0);
    EXPECT_EQ(a->Parent(), nullptr);
    EXPECT_EQ(b->Position(), Vector3(6, 0, 0));
}

TEST_F(TransformMotionTest, ChangedFlagIsSetHereAndBelow)
{
    Transform* parent = SceneObject::Create("P")->GetTransform();
    Transform* child = SceneObject::Create("C")->GetTransform();
    // A new transform counts as changed from the start, so the flags have to be cleared before
    // anything can be learnt from them.
    EXPECT_TRUE(child->HasChanged());
    child->SetParent(parent, false);
    parent->SetHasChanged(false);
    child->SetHasChanged(false);

    parent->SetLocalScale({2, 2, 2});
    EXPECT_TRUE(parent->HasChanged());
    // The child's world placement depends on the parent's, so a change above marks it too, while
    // its own move below leaves the parent unmarked.
    EXPECT_TRUE(child->HasChanged());
    parent->SetHasChanged(false);
    child->SetHasChanged(false);
    child->SetLocalPosition({1, 0, 0});
    EXPECT_FALSE(parent->HasChanged());
    EXPECT_TRUE(child->HasChanged());
    child->SetHasChanged(false);
    child->SetParent(nullptr);
    EXPECT_TRUE(child->HasChanged());
}

} // namespace
