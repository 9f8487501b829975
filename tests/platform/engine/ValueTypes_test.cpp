// The value types against worked values: normalise-to-zero, approximate
// equality, Euler order, quaternion and matrix algebra, colour conversion,
// rectangles and boxes.
#include "platform/engine/Bounds.h"
#include "platform/engine/Color32.h"
#include "platform/engine/Matrix4x4.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Rect.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace Ostrel;

namespace
{

// The zero results are checked through SqrMagnitude and not with ==, since vector equality has a
// tolerance: a (0, 1e-6) returned unchanged would still compare equal to zero. The limit itself
// counts as too short, so 1e-5 gives zero while 2e-5 already gives a full unit vector.
TEST(ValueTypesTest, VectorsOfMagnitudeUpTo1e5NormaliseToZero)
{
    EXPECT_EQ(Vector3(1e-5f, 0, 0).Normalized().SqrMagnitude(), 0.0f);
    EXPECT_FLOAT_EQ(Vector3(2e-5f, 0, 0).Normalized().x, 1.0f);
    EXPECT_EQ(Vector2(0, 1e-6f).Normalized().SqrMagnitude(), 0.0f);
    EXPECT_FLOAT_EQ(Vector2(0, 3).Normalized().y, 1.0f);
    EXPECT_EQ(Vector4(0, 0, 0, 1e-5f).Normalized().SqrMagnitude(), 0.0f);
    // The length is 5 (3-4-5 triangle), so z becomes 4 / 5 = 0.8.
    EXPECT_FLOAT_EQ(Vector3(3, 0, 4).Normalized().z, 0.8f);
}

TEST(ValueTypesTest, VectorEqualityHoldsWithin1e5)
{
    struct Case
    {
        float offset;
        bool equal;
    };
    // The offsets lie on both sides of the limit and not on it. Near 4 a float moves in steps of
    // about 4.8e-7, so 4 + 1e-5 could not be held exactly and would not show how the limit itself
    // is treated.
    for (const Case& c : {Case{0.0f, true}, Case{9e-6f, true}, Case{1.1e-5f, false}, Case{1e-3f, false}})
    {
        EXPECT_EQ(Vector3(1, 2, 3) == Vector3(1, 2, 3 + c.offset), c.equal) << c.offset;
        EXPECT_EQ(Vector2(1, 2) == Vector2(1 + c.offset, 2), c.equal) << c.offset;
        EXPECT_EQ(Vector4(1, 2, 3, 4) == Vector4(1, 2, 3, 4 + c.offset), c.equal) << c.offset;
    }
}

// The order shows in the first check: X takes forward (0, 0, 1) to (0, -1, 0), which lies on the Y
// axis, so the yaw leaves it there. With Y first, forward would become (1, 0, 0), and the pitch
// about X would leave it pointing right.
TEST(ValueTypesTest, EulerAnglesApplyZThenXThenY)
{
    // Forward pitched down by X, then yawed by Y: Y last leaves it pointing down.
    EXPECT_EQ(Quaternion::Euler(90, 90, 0) * Vector3::Forward(), Vector3(0, -1, 0));
    // Right rolled up by Z, then yawed: Y last leaves it pointing up.
    EXPECT_EQ(Quaternion::Euler(0, 90, 90) * Vector3::Right(), Vector3(0, 1, 0));
    // A positive yaw turns +Z towards +X, and so +X towards -Z.
    EXPECT_EQ(Quaternion::Euler(0, 90, 0) * Vector3::Right(), Vector3(0, 0, -1));
    EXPECT_EQ(Quaternion::AngleAxis(90, Vector3::Up()), Quaternion::Euler(0, 90, 0));
    // A zero axis names no direction to turn about, so whatever the angle the result is no
    // rotation.
    EXPECT_EQ(Quaternion::AngleAxis(45, Vector3::Zero()), Quaternion::Identity());
}

TEST(ValueTypesTest, EulerAnglesComeBackInZeroTo360)
{
    struct Case
    {
        Vector3 in;
        Vector3 out;
    };
    // Negative angles come back with 360 added: -30 as 330, -90 as 270, -170 as 190. The X inputs
    // stay inside -90 to 90, because a steeper pitch can also be written as another triple and
    // need not come back as it went in.
    for (const Case& c : {Case{{30, 45, 60}, {30, 45, 60}}, Case{{-30, 200, 10}, {330, 200, 10}},
                          Case{{0, -90, 0}, {0, 270, 0}}, Case{{10, 0, -170}, {10, 0, 190}}})
    {
        const Vector3 e = Quaternion::Euler(c.in).EulerAngles();
        EXPECT_NEAR(e.x, c.out.x, 1e-3f) << c.in;
        EXPECT_NEAR(e.y, c.out.y, 1e-3f) << c.in;
        EXPECT_NEAR(e.z, c.out.z, 1e-3f) << c.in;
    }
    // Straight down: yaw and roll share an axis, the rotation survives.
    const Quaternion down = Quaternion::Euler(90, 30, 0);
    // At X = 90 only the difference of yaw and roll matters: (90, 30, 0) and (90, 40, 10) are the
    // same rotation. So the rotation is compared and not the angles.
    EXPECT_EQ(Quaternion::Euler(down.EulerAngles()), down);
}

TEST(ValueTypesTest, QuaternionAlgebra)
{
    const Quaternion q = Quaternion::Euler(20, -50, 75);
    EXPECT_EQ(q * Quaternion::Inverse(q), Quaternion::Identity());
    const Vector3 v(1, -2, 3);
    EXPECT_EQ(Quaternion::Inverse(q) * (q * v), v);
    // A product applies its right operand first, so rotating by q * q is the same as rotating by q
    // twice.
    EXPECT_EQ((q * q) * v, q * (q * v));
    // A scaled quaternion has its true inverse and normalises back.
    const Quaternion twice(q.x * 2, q.y * 2, q.z * 2, q.w * 2);
    EXPECT_EQ(twice.Normalized(), q);
    // For length 2 the inverse is the conjugate divided by the squared length, 4. The conjugate
    // alone would give (0, 0, 0, 4) as the product.
    EXPECT_EQ(twice * Quaternion::Inverse(twice), Quaternion::Identity());
    EXPECT_EQ(Quaternion(0, 0, 0, 0).Normalized(), Quaternion::Identity());
    // Equality is by dot product: the negated quaternion, the same rotation,
    // is not equal.
    EXPECT_FALSE(Quaternion(-q.x, -q.y, -q.z, -q.w) == q);
}

TEST(ValueTypesTest, QuaternionLerpClampsTakesTheShortWayAndNormalises)
{
    const Quaternion a = Quaternion::Identity();
    const Quaternion b = Quaternion::Euler(0, 90, 0);
    EXPECT_EQ(Quaternion::Lerp(a, b, 0.0f), a);
    EXPECT_EQ(Quaternion::Lerp(a, b, 1.0f), b);
    EXPECT_EQ(Quaternion::Lerp(a, b, 2.0f), b);
    EXPECT_EQ(Quaternion::Lerp(a, b, -1.0f), a);
    // Halfway between the two ends the component blend is symmetric, so after normalising it lands
    // on exactly half the angle.
    EXPECT_EQ(Quaternion::Lerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0));
    // The negated end is the same rotation: the blend does not go the long way.
    const Quaternion negated(-b.x, -b.y, -b.z, -b.w);
    // The dot product of the ends is about -0.71, so one end has to change sign before blending.
    // Left as they are, they would give a yaw of -135 degrees and not 45.
    const Quaternion half = Quaternion::Lerp(a, negated, 0.5f);
    // Without normalising, the length here would be cos(22.5°), about 0.92.
    EXPECT_NEAR(std::sqrt(Quaternion::Dot(half, half)), 1.0f, 1e-6f);
    // Rotated vectors are compared, because the blend may come out as either sign of the same
    // rotation and == tells the two apart.
    EXPECT_EQ(half * Vector3::Forward(), Quaternion::Euler(0, 45, 0) * Vector3::Forward());
}

TEST(ValueTypesTest, MatrixTransformsAndInversion)
{
    const Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(0, 90, 0), {2, 2, 2});
    // Scale comes first, then rotation, then translation: (0, 0, 1) becomes (0, 0, 2), then (2, 0,
    // 0), then (3, 2, 3).
    EXPECT_EQ(m.MultiplyPoint3x4({0, 0, 1}), Vector3(3, 2, 3));
    EXPECT_EQ(m.MultiplyPoint({0, 0, 1}), Vector3(3, 2, 3));
    // A direction takes the scale and rotation but not the translation.
    EXPECT_EQ(m.MultiplyVector({0, 0, 1}), Vector3(2, 0, 0));
    EXPECT_EQ(m.Inverse() * m, Matrix4x4::Identity());
    EXPECT_EQ(m.Inverse().MultiplyPoint3x4({3, 2, 3}), Vector3(0, 0, 1));
    EXPECT_FLOAT_EQ(m.Determinant(), 8.0f);
    EXPECT_FLOAT_EQ(Matrix4x4::Scale({2, 3, 4}).Determinant(), 24.0f);
    // A scale of 0 on one axis makes the determinant 0. There is no inverse, and the zero matrix
    // stands for that.
    EXPECT_EQ(Matrix4x4::Scale({1, 0, 1}).Inverse(), Matrix4x4::Zero());
    EXPECT_EQ(m.Transpose().Transpose(), m);
    EXPECT_EQ(m.GetColumn(3), Vector4(1, 2, 3, 1));

    // A projective matrix divides by w.
    Matrix4x4 p = Matrix4x4::Identity();
    // The last row becomes (0, 0, 1, 0), so w equals z. The point (2, 4, 2) gets w = 2 and ends as
    // (1, 2, 1).
    p(3, 2) = 1.0f;
    p(3, 3) = 0.0f;
    EXPECT_EQ(p.MultiplyPoint({2, 4, 2}), Vector3(1, 2, 1));
}

TEST(ValueTypesTest, MatrixRowAndColumnIndicesOutsideTheMatrixAreErrors)
{
    // Each index needs its own check, not only the combined offset: in a flat array of sixteen,
    // either (4, 0) or (0, 4) would land on element 4, depending on the storage order.
    for (const int bad :
         {-100000, -1, 4, 5, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()})
    {
        SCOPED_TRACE(bad);
        Matrix4x4 m = Matrix4x4::Identity();
        // The const reference selects the const overload of operator().
        const Matrix4x4& constant = m;
        EXPECT_THROW(m.GetColumn(bad), std::out_of_range);
        EXPECT_THROW(m.GetRow(bad), std::out_of_range);
        EXPECT_THROW(m.SetColumn(bad, Vector4(7, 7, 7, 7)), std::out_of_range);
        EXPECT_THROW(m(bad, 0), std::out_of_range);
        EXPECT_THROW(m(0, bad), std::out_of_range);
        EXPECT_THROW(constant(bad, 3), std::out_of_range);
        EXPECT_THROW(constant(3, bad), std::out_of_range);
        // A refused SetColumn must leave no element changed.
        EXPECT_EQ(m, Matrix4x4::Identity());
    }
    Matrix4x4 m;
    // Element (row, column) becomes (row + 1) * column, so m(1, 2) is 2 * 2 = 4 and row 3 is 4
    // times the column.
    for (int i = 0; i < 4; ++i)
        m.SetColumn(i, Vector4(1, 2, 3, 4) * static_cast<float>(i));
    EXPECT_EQ(m.GetColumn(3), Vector4(3, 6, 9, 12));
    EXPECT_EQ(m.GetRow(3), Vector4(0, 4, 8, 12));
    EXPECT_FLOAT_EQ(m(1, 2), 4.0f);
}

TEST(ValueTypesTest, ColoursConvertWithClampingAndRounding)
{
    // 0.5 * 255 = 127.5 rounds up to 128, and values outside 0 to 1 are clamped before they reach
    // a byte.
    EXPECT_EQ(Color32::FromColor(Color(0.5f, 1.2f, -0.1f, 1.0f)), Color32(128, 255, 0, 255));
    EXPECT_EQ(Color32(51, 0, 255, 128).ToColor(), Color(0.2f, 0.0f, 1.0f, 128.0f / 255.0f));
    EXPECT_TRUE(Color(0.1f, 0.2f, 0.3f) == Color(0.1f, 0.2f, 0.3f + 1e-6f));
}

TEST(ValueTypesTest, RectsIncludeTheirMinimumEdgesOnly)
{
    const Rect r(0, 0, 10, 5);
    EXPECT_TRUE(r.Contains({0, 0}));
    EXPECT_FALSE(r.Contains({10, 2}));
    EXPECT_FALSE(r.Contains({2, 5}));
    EXPECT_EQ(r.Center(), Vector2(5, 2.5f));
    // MinMaxRect takes two corners, the Rect constructor a position and a size: 4 - 1 = 3 and 6 -
    // 2 = 4.
    EXPECT_EQ(Rect::MinMaxRect(1, 2, 4, 6), Rect(1, 2, 3, 4));
    EXPECT_TRUE(r.Overlaps({9, 4, 5, 5}));
    // Rectangles that only share the edge x = 10 do not overlap.
    EXPECT_FALSE(r.Overlaps({10, 0, 5, 5}));
}

TEST(ValueTypesTest, BoundsGrowAndContainTheirFaces)
{
    // The second argument is the full size, so this box runs from -1 to 1 on each axis.
    Bounds b({0, 0, 0}, {2, 2, 2});
    EXPECT_TRUE(b.Contains({1, 1, 1}));
    EXPECT_FALSE(b.Contains({1.01f, 0, 0}));
    // Only the upper x face moves, from 1 to 3. Centre and size both follow: x now runs from -1 to
    // 3, around 1.
    b.Encapsulate(Vector3(3, 0, 0));
    EXPECT_EQ(b.Min(), Vector3(-1, -1, -1));
    EXPECT_EQ(b.Max(), Vector3(3, 1, 1));
    EXPECT_EQ(b.center, Vector3(1, 0, 0));
    // Both boxes have a face at x = 3. Unlike with rectangles, touching counts.
    EXPECT_TRUE(b.Intersects(Bounds({4, 0, 0}, {2, 2, 2})));
    EXPECT_FALSE(b.Intersects(Bounds({5, 0, 0}, {1, 1, 1})));
    b.Expand(2);
    // Expand adds to the full size and not to each side: (4, 2, 2) becomes (6, 4, 4).
    EXPECT_EQ(b.Size(), Vector3(6, 4, 4));
}

} // namespace

namespace
{

TEST(QuaternionLookRotationTest, TurnsForwardOntoTheGivenDirection)
{
    using Ostrel::Quaternion;
    using Ostrel::Vector3;
    const Vector3 directions[] = {{0, 0, 1}, {1, 0, 0},  {0, 0, -3}, {1, 2, 3},
                                  {0, 1, 0}, {0, -1, 0}, {-1, 0, -1}};
    for (const Vector3& d : directions)
    {
        const Quaternion q = Quaternion::LookRotation(d);
        EXPECT_EQ(q * Vector3::Forward(), d.Normalized()) << d;
        // Straight up or down, forward is parallel to the world's up, which then says nothing
        // about roll. Only the forward direction is checked there.
        if (std::fabs(d.Normalized().y) < 0.99f)
        {
            // Its up stays in the plane of forward and the world's up.
            EXPECT_NEAR(Vector3::Dot(q * Vector3::Right(), Vector3::Up()), 0.0f, 1e-6f) << d;
        }
    }
    EXPECT_EQ(Quaternion::LookRotation(Vector3::Right()), Quaternion::Euler(0, 90, 0));
    EXPECT_EQ(Quaternion::LookRotation(Vector3::Zero()), Quaternion::Identity());
}

} // namespace
