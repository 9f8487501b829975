// The corners of a layout rectangle in its own space and in the world.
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

} // namespace
