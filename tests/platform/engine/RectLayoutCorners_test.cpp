// The corners of a layout rectangle in its own space and in the world, and
// the one placement its anchored and local positions share.
#include "EngineFixture.h"

#include "platform/engine/RectLayoutTransform.h"

#include <gtest/gtest.h>

namespace
{

using namespace Ostrel;
using namespace EngineTesting;

class RectLayoutCornersTest : public EngineFixture
{
protected:
    static RectLayoutTransform* Make(const char* name)
    {
        return dynamic_cast<RectLayoutTransform*>(
            SceneObject::Create(name, TransformKind::RectLayout)->GetTransform());
    }
};

struct CornerCase
{
    Vector2 pivot;
    Vector2 size;
    Vector3 local[4];
};

const CornerCase kCornerCases[] = {
    {{0.5f, 0.5f}, {100, 40}, {{-50, -20, 0}, {-50, 20, 0}, {50, 20, 0}, {50, -20, 0}}},
    {{0.0f, 1.0f}, {30, 10}, {{0, -10, 0}, {0, 0, 0}, {30, 0, 0}, {30, -10, 0}}},
    {{1.0f, 0.0f}, {0, 0}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
};

TEST_F(RectLayoutCornersTest, LocalCornersGoRoundFromTheLowerLeft)
{
    for (const CornerCase& c : kCornerCases)
    {
        RectLayoutTransform* rect = Make("R");
        rect->SetPivot(c.pivot);
        rect->SetSizeDelta(c.size);
        Vector3 corners[4];
        rect->GetLocalCorners(corners);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(corners[i], c.local[i]) << "corner " << i << " pivot " << c.pivot;
    }
}

TEST_F(RectLayoutCornersTest, WorldCornersFollowTheParentsPlacement)
{
    RectLayoutTransform* parent = Make("P");
    parent->SetLocalPosition({10, 20, 5});
    parent->SetLocalScale({2, 3, 1});
    RectLayoutTransform* child = Make("C");
    child->SetParent(parent, false);
    child->SetSizeDelta({10, 4});
    child->SetLocalPosition({1, 1, 0});
    Vector3 corners[4];
    child->GetWorldCorners(corners);
    const Vector3 expected[4] = {{2, 17, 5}, {2, 29, 5}, {22, 29, 5}, {22, 17, 5}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(corners[i].x, expected[i].x, 1e-4f) << i;
        EXPECT_NEAR(corners[i].y, expected[i].y, 1e-4f) << i;
        EXPECT_NEAR(corners[i].z, expected[i].z, 1e-4f) << i;
    }
}

// A 200 x 100 parent (pivot at its centre) with a 20 x 10 child; each case
// sets the child's anchors and pivot, then its anchored position, and reads
// the local position it stands at.
struct PlacementCase
{
    Vector2 anchorMin;
    Vector2 anchorMax;
    Vector2 pivot;
    Vector2 anchored;
    Vector2 local;
};

const PlacementCase kPlacementCases[] = {
    {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {3, 4}, {3, 4}},
    {{0, 1}, {0, 1}, {0, 1}, {5, -5}, {-95, 45}},
    {{1, 0}, {1, 0}, {0.5f, 0.5f}, {0, 0}, {100, -50}},
    // Stretched: the reference point is the pivot's point between the anchors.
    {{0, 0}, {1, 1}, {0, 0}, {1, 2}, {-99, -48}},
    {{0, 0}, {1, 1}, {1, 1}, {0, 0}, {100, 50}},
};

TEST_F(RectLayoutCornersTest, AnchoredAndLocalPositionAreOnePlacement)
{
    for (const PlacementCase& c : kPlacementCases)
    {
        RectLayoutTransform* parent = Make("P");
        parent->SetSizeDelta({200, 100});
        RectLayoutTransform* child = Make("C");
        child->SetParent(parent, false);
        child->SetAnchorMin(c.anchorMin);
        child->SetAnchorMax(c.anchorMax);
        child->SetPivot(c.pivot);
        child->SetSizeDelta({20, 10});
        child->SetAnchoredPosition(c.anchored);
        EXPECT_NEAR(child->LocalPosition().x, c.local.x, 1e-4f) << c.anchorMin << c.pivot;
        EXPECT_NEAR(child->LocalPosition().y, c.local.y, 1e-4f) << c.anchorMin << c.pivot;
        // The other way round: a local position gives the anchored one back.
        child->SetLocalPosition({c.local.x + 7, c.local.y - 3, 2});
        EXPECT_NEAR(child->AnchoredPosition().x, c.anchored.x + 7, 1e-4f);
        EXPECT_NEAR(child->AnchoredPosition().y, c.anchored.y - 3, 1e-4f);
        EXPECT_EQ(child->AnchoredPosition3D().z, 2.0f);
    }
}

TEST_F(RectLayoutCornersTest, WorldCornersFollowTheAnchoredPosition)
{
    RectLayoutTransform* parent = Make("P");
    parent->SetSizeDelta({200, 100});
    RectLayoutTransform* child = Make("C");
    child->SetParent(parent, false);
    child->SetAnchorMin({0, 1});
    child->SetAnchorMax({0, 1});
    child->SetPivot({0, 1});
    child->SetSizeDelta({20, 10});
    child->SetAnchoredPosition({10, -10});
    Vector3 corners[4];
    child->GetWorldCorners(corners);
    EXPECT_EQ(corners[0], Vector3(-90, 30, 0));
    EXPECT_EQ(corners[2], Vector3(-70, 40, 0));
    // The parent grows: the child keeps its anchored position and stays at
    // the top-left corner, so its local position moves.
    parent->SetSizeDelta({300, 200});
    EXPECT_EQ(child->AnchoredPosition(), Vector2(10, -10));
    child->GetWorldCorners(corners);
    EXPECT_EQ(corners[0], Vector3(-140, 80, 0));
    // The parent's pivot moves its own rectangle, and the child with it.
    parent->SetPivot({0, 0});
    child->GetWorldCorners(corners);
    EXPECT_EQ(corners[0], Vector3(10, 180, 0));
}

TEST_F(RectLayoutCornersTest, SizeChangesReachTheBehavioursOfChangedRectanglesOnly)
{
    SceneObject* parentObj = SceneObject::Create("P", TransformKind::RectLayout);
    SceneObject* fixedObj = SceneObject::Create("Fixed", TransformKind::RectLayout);
    SceneObject* stretchedObj = SceneObject::Create("Stretched", TransformKind::RectLayout);
    parentObj->AddComponent<Recorder>();
    fixedObj->AddComponent<Recorder>();
    stretchedObj->AddComponent<Recorder>();
    fixedObj->GetTransform()->SetParent(parentObj->GetTransform(), false);
    stretchedObj->GetTransform()->SetParent(parentObj->GetTransform(), false);
    auto* stretched = dynamic_cast<RectLayoutTransform*>(stretchedObj->GetTransform());
    stretched->SetAnchorMin({0, 0});
    stretched->SetAnchorMax({1, 1});
    TakeEvents();
    auto* parent = dynamic_cast<RectLayoutTransform*>(parentObj->GetTransform());
    parent->SetSizeDelta({50, 60});
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"Stretched.DimensionsChanged", "P.DimensionsChanged"}));
    parent->SetAnchoredPosition({5, 5});
    parent->SetSizeDelta({50, 60});
    EXPECT_TRUE(TakeEvents().empty());
}

} // namespace
