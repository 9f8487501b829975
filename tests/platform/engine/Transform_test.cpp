// Transform maths against worked values, parenting with and without
// keeping the world placement, round trips, sibling order and relative path
// lookup.
#include "EngineFixture.h"

#include "platform/engine/Transform.h"

#include <gmock/gmock.h>

#include <stdexcept>

using namespace Ostrel;
using namespace EngineTesting;

namespace
{

// The helpers build the small hierarchies. MakeParent uses one turn and one uniform scale so that
// the expected values can be worked out by hand.
class TransformTest : public EngineFixture
{
protected:
    // Parent at (1, 2, 3), turned 90 degrees about Y (x becomes -z), scale 2.
    Transform* MakeParent()
    {
        Transform* p = SceneObject::Create("P")->GetTransform();
        p->SetLocalPosition({1, 2, 3});
        p->SetLocalRotation(Quaternion::Euler(0, 90, 0));
        p->SetLocalScale({2, 2, 2});
        return p;
    }

    static Transform* MakeChild(const char* name, Transform* parent)
    {
        Transform* t = SceneObject::Create(name)->GetTransform();
        // Parenting without keeping the world placement leaves the child's local values at their
        // defaults, so it starts right at its parent.
        t->SetParent(parent, false);
        return t;
    }
};

TEST_F(TransformTest, WorldValuesComeFromTheParentsRotationAndScale)
{
    Transform* p = MakeParent();
    Transform* c = MakeChild("C", p);
    c->SetLocalPosition({1, 0, 0});

    // Scale, then rotation, then position: (1, 0, 0) becomes (2, 0, 0), then (0, 0, -2), and
    // adding (1, 2, 3) gives (1, 2, 1).
    EXPECT_EQ(c->Position(), Vector3(1, 2, 1));
    EXPECT_EQ(c->Rotation(), Quaternion::Euler(0, 90, 0));
    EXPECT_EQ(c->LossyScale(), Vector3(2, 2, 2));
    EXPECT_EQ(p->TransformPoint({0, 0, 1}), Vector3(3, 2, 3));
    EXPECT_EQ(p->InverseTransformPoint({3, 2, 3}), Vector3(0, 0, 1));
    // A direction is only turned, so its length stays 1 in spite of the scale of 2.
    EXPECT_EQ(p->TransformDirection({1, 0, 0}), Vector3(0, 0, -1));
    // A vector takes the scale and the rotation, never the position.
    EXPECT_EQ(p->TransformVector({1, 0, 0}), Vector3(0, 0, -2));
    EXPECT_EQ(c->TransformVector({0, 0, 0}), Vector3::Zero());
    EXPECT_EQ(p->InverseTransformDirection({0, 0, -1}), Vector3(1, 0, 0));
    EXPECT_EQ(c->LocalToWorldMatrix().MultiplyPoint3x4(Vector3::Zero()), Vector3(1, 2, 1));
    EXPECT_EQ(c->WorldToLocalMatrix() * c->LocalToWorldMatrix(), Matrix4x4::Identity());

    c->SetPosition({1, 2, -1});
    // The same steps backwards: the offset (0, 0, -4) turns back to (4, 0, 0) and halves to (2, 0,
    // 0).
    EXPECT_EQ(c->LocalPosition(), Vector3(2, 0, 0));
    c->SetRotation(Quaternion::Identity());
    EXPECT_EQ(c->LocalRotation(), Quaternion::Euler(0, -90, 0));
}

TEST_F(TransformTest, LossyScaleTakesTheRotationsOut)
{
    // Parent scale (2, 1, 1) turned 90 degrees about Z; child turned again
    // and scaled (1, 3, 1): the parent's x stretch lies along the child's y.
    Transform* p = SceneObject::Create("P")->GetTransform();
    p->SetLocalRotation(Quaternion::Euler(0, 0, 90));
    p->SetLocalScale({2, 1, 1});
    Transform* c = MakeChild("C", p);
    c->SetLocalRotation(Quaternion::Euler(0, 0, 90));
    c->SetLocalScale({1, 3, 1});
    EXPECT_EQ(p->LossyScale(), Vector3(2, 1, 1));
    // Multiplying the scales axis by axis would give (2, 3, 1); the stretch really falls on the y
    // axis, 3 x 2 = 6.
    EXPECT_EQ(c->LossyScale(), Vector3(1, 6, 1));
}

TEST_F(TransformTest, SetParentKeepsTheWorldPlacementOnlyWhenAsked)
{
    Transform* p = MakeParent();
    Transform* kept = SceneObject::Create("Kept")->GetTransform();
    kept->SetLocalPosition({5, 0, 0});
    kept->SetParent(p, true);
    EXPECT_EQ(kept->Position(), Vector3(5, 0, 0));
    // The offset from the parent is (4, -2, -3), which turned back is (3, -2, 4) and halved is
    // (1.5, -1, 2).
    EXPECT_EQ(kept->LocalPosition(), Vector3(1.5f, -1, 2));
    EXPECT_EQ(kept->LocalRotation(), Quaternion::Euler(0, -90, 0));
    EXPECT_EQ(kept->LocalScale(), Vector3(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(kept->Rotation(), Quaternion::Identity());
    EXPECT_EQ(kept->LossyScale(), Vector3::One());

    Transform* moved = SceneObject::Create("Moved")->GetTransform();
    moved->SetLocalPosition({5, 0, 0});
    moved->SetParent(p, false);
    EXPECT_EQ(moved->LocalPosition(), Vector3(5, 0, 0));
    // The unchanged local 5 is doubled and turned to z = -10, which added to the parent's 3 gives
    // -7.
    EXPECT_EQ(moved->Position(), Vector3(1, 2, -7));

    moved->SetParent(nullptr, true);
    EXPECT_EQ(moved->Position(), Vector3(1, 2, -7));
    // With no parent left, the local scale has to take over the 2 that came from above.
    EXPECT_EQ(moved->LocalScale(), Vector3(2, 2, 2));
    EXPECT_EQ(moved->Rotation(), Quaternion::Euler(0, 90, 0));
}

// Unequal scales under different turns also skew the space, so this compares the point methods
// with the matrices where a plain position, rotation and scale no longer describe the whole chain.
TEST_F(TransformTest, PointsRoundTripThroughADeepRotatedScaledChain)
{
    Transform* t = nullptr;
    for (int i = 0; i < 6; ++i)
    {
        Transform* next = SceneObject::Create("N")->GetTransform();
        // On the first round t is null, which leaves that object a root.
        next->SetParent(t, false);
        next->SetLocalPosition({1.0f + i, -0.5f * i, 2.0f});
        next->SetLocalRotation(Quaternion::Euler(10.0f * i, 25.0f, -15.0f * i));
        next->SetLocalScale({1.0f + 0.1f * i, 0.9f, 1.2f});
        t = next;
    }
    for (const Vector3& p : {Vector3(0, 0, 0), Vector3(1, 2, 3), Vector3(-4, 0.5f, 7)})
    {
        const Vector3 world = t->TransformPoint(p);
        EXPECT_EQ(t->LocalToWorldMatrix().MultiplyPoint3x4(p), world) << p;
        EXPECT_EQ(t->InverseTransformPoint(world), p) << p;
        EXPECT_EQ(t->WorldToLocalMatrix().MultiplyPoint3x4(world), p) << p;
        // Directions ignore scale and position, so they need a round trip of their own.
        EXPECT_EQ(t->InverseTransformDirection(t->TransformDirection(p)), p) << p;
    }
}

// The flattened axis cannot be undone and comes back as 0 while the other axes are still inverted;
// the matrix as a whole has no inverse and is zero.
TEST_F(TransformTest, ZeroScaleGivesZeroInsteadOfInfinity)
{
    Transform* flat = SceneObject::Create("Flat")->GetTransform();
    flat->SetLocalScale({0, 1, 1});
    EXPECT_EQ(flat->InverseTransformPoint({3, 4, 5}), Vector3(0, 4, 5));
    EXPECT_EQ(flat->WorldToLocalMatrix(), Matrix4x4::Zero());
}

TEST_F(TransformTest, ChildrenKeepTheirOrderAndSiblingIndex)
{
    Transform* p = SceneObject::Create("P")->GetTransform();
    Transform* a = MakeChild("A", p);
    Transform* b = MakeChild("B", p);
    Transform* c = MakeChild("C", p);
    EXPECT_EQ(p->ChildCount(), 3);
    EXPECT_EQ(p->GetChild(1), b);
    // Valid indices end at ChildCount() - 1.
    EXPECT_THROW(p->GetChild(3), std::out_of_range);

    // Moving C to the front pushes A to 1 and B to 2. An index past the end, as the 99 below,
    // means the last place.
    c->SetSiblingIndex(0);
    EXPECT_EQ(p->GetChild(0), c);
    EXPECT_EQ(a->GetSiblingIndex(), 1);
    a->SetSiblingIndex(99);
    EXPECT_EQ(p->GetChild(2), a);
    EXPECT_EQ(p->GetSiblingIndex(), 0); // among the scene's roots

    EXPECT_TRUE(c->IsChildOf(p));
    EXPECT_EQ(c->Root(), p);
    // P is already above C, so this would close a loop. The call is refused with a logged message
    // and P stays a root.
    p->SetParent(c);
    EXPECT_EQ(p->Parent(), nullptr);
    ASSERT_EQ(m_logs.size(), 1u);
    EXPECT_EQ(m_logs[0].condition, "Cannot make 'P' a child of itself or of one of its descendants");
}

TEST_F(TransformTest, FindFollowsARelativePathThroughInactiveChildren)
{
    Transform* root = SceneObject::Create("Root")->GetTransform();
    Transform* firstA = MakeChild("a", root);
    MakeChild("x", firstA);
    Transform* secondA = MakeChild("a", root);
    secondA->GetSceneObject()->SetActive(false);
    Transform* b = MakeChild("b", secondA);

    // Of two children with one name the first wins, but a longer path goes on to the second when
    // the first leads nowhere. Being inactive does not hide a child.
    EXPECT_EQ(root->Find("a"), firstA);
    EXPECT_EQ(root->Find("a/b"), b); // the first "a" has no "b"
    EXPECT_EQ(root->Find("a/x/b"), nullptr);
    EXPECT_EQ(root->Find(""), nullptr);
    // Only direct children are matched by a single name; this "b" lies one level deeper.
    EXPECT_EQ(root->Find("b"), nullptr);
}

// World position, activation and destruction each have to cross 5000 levels, where a call nested
// per level could use up the stack.
TEST_F(TransformTest, DeepHierarchiesNeedNoDeepRecursion)
{
    constexpr int kDepth = 5000;
    Transform* top = SceneObject::Create("Top")->GetTransform();
    Transform* t = top;
    for (int i = 0; i < kDepth; ++i)
    {
        t = MakeChild("n", t);
    }
    EXPECT_EQ(t->Position(), Vector3::Zero());
    // Taken before the destruction, since the raw pointer to the deepest transform cannot be used
    // after it.
    const Handle<Transform> deepest(t);
    top->GetSceneObject()->SetActive(false);
    EXPECT_FALSE(t->GetSceneObject()->ActiveInHierarchy());
    Object::DestroyImmediate(top->GetSceneObject());
    EXPECT_FALSE(deepest);
}

} // namespace
