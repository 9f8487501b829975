// Quaternion construction from angles, conversion back to Euler angles,
// inversion, normalisation and vector rotation.
#include "platform/engine/Quaternion.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>

namespace Ostrel
{

namespace
{

// Builds unit rotations from angles, axes and directions, and turns them back into Euler angles or
// applies them to vectors. Zero-length input ends in the identity instead of a division by zero.
// Euler and EulerAngles rely on the same order of turns, so a change to one needs the same change
// in the other. EulerAngles and the vector product use matrix formulas that hold only for unit
// quaternions; they do not normalise first.
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;
// Below this magnitude a quaternion cannot be normalised.
constexpr float kNormaliseEpsilon = 1e-5f;

// Maps an angle in degrees into [0, 360).
float WrapDegrees(float deg)
{
    // fmod keeps the sign of its input, so -90 stays -90 here and becomes 270 below.
    float r = std::fmod(deg, 360.0f);
    if (r < 0.0f)
    {
        r += 360.0f;
    }
    // A tiny negative such as -1e-6 rounds to exactly 360 when 360 is added, which would fall
    // outside the range.
    return r >= 360.0f ? 0.0f : r;
}

} // namespace

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg)
{
    const float hx = xDeg * kDegToRad * 0.5f;
    const float hy = yDeg * kDegToRad * 0.5f;
    const float hz = zDeg * kDegToRad * 0.5f;
    const Quaternion qx(std::sin(hx), 0.0f, 0.0f, std::cos(hx));
    const Quaternion qy(0.0f, std::sin(hy), 0.0f, std::cos(hy));
    const Quaternion qz(0.0f, 0.0f, std::sin(hz), std::cos(hz));
    // The right-hand factor acts first, so qz stands last.
    return qy * qx * qz;
}

Quaternion Quaternion::AngleAxis(float angleDeg, const Vector3& axis)
{
    const Vector3 n = axis.Normalized();
    if (n.SqrMagnitude() == 0.0f)
    {
        return Identity();
    }
    // A quaternion holds the sine and cosine of half the angle: 180 degrees about +y gives y = 1
    // and w close to 0.
    const float half = angleDeg * kDegToRad * 0.5f;
    const float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to)
{
    const Vector3 a = from.Normalized();
    const Vector3 b = to.Normalized();
    if (a.SqrMagnitude() == 0.0f || b.SqrMagnitude() == 0.0f)
        return Identity();
    const float d = Vector3::Dot(a, b);
    // Near a half turn both the cross product and 1 + d vanish, so the formula below could not
    // supply an axis.
    if (d < -1.0f + 1e-6f)
    {
        // Opposite: any axis at right angles to from will do.
        Vector3 axis = Vector3::Cross(Vector3::Right(), a);
        // from lies along x, so its cross product with Right is close to zero; Up is then at right
        // angles to it.
        if (axis.SqrMagnitude() < 1e-6f)
            axis = Vector3::Cross(Vector3::Up(), a);
        return AngleAxis(180.0f, axis);
    }
    const Vector3 c = Vector3::Cross(a, b);
    // These parts are in the ratio of the half angle's sine and cosine: at 90 degrees the cross
    // product has length 1 and w is 1, which normalises to 0.707 each.
    return Normalize({c.x, c.y, c.z, 1.0f + d});
}

Quaternion Quaternion::Inverse(const Quaternion& q)
{
    // Dividing by the squared length gives a true inverse for a non-unit q as well; for a unit q
    // it is just the conjugate.
    const float norm = Dot(q, q);
    if (norm <= 0.0f)
    {
        return Identity();
    }
    return {-q.x / norm, -q.y / norm, -q.z / norm, q.w / norm};
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up)
{
    const Vector3 z = forward.Normalized();
    if (z.SqrMagnitude() == 0.0f)
        return Identity();
    Vector3 x = Vector3::Cross(up, z).Normalized();
    // up lies along forward and gives no sideways direction, so +z stands in for it. Should
    // forward lie along z too, the next step settles on +x.
    if (x.SqrMagnitude() == 0.0f)
        x = Vector3::Cross(Vector3::Forward(), z).Normalized();
    if (x.SqrMagnitude() == 0.0f)
        x = Vector3::Right();
    const Vector3 y = Vector3::Cross(z, x);
    // The quaternion of the matrix with the columns x, y, z.
    const float trace = x.x + y.y + z.z;
    Quaternion q;
    // Each branch divides by four times one component, picked so that it is not close to zero. A
    // half turn has w = 0 and trace -1, so it must go by its largest diagonal entry instead. For
    // the identity the trace is 3, s is 4 and w is 1.
    if (trace > 0.0f)
    {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(y.z - z.y) / s, (z.x - x.z) / s, (x.y - y.x) / s, 0.25f * s};
    }
    else if (x.x > y.y && x.x > z.z)
    {
        const float s = std::sqrt(1.0f + x.x - y.y - z.z) * 2.0f;
        q = {0.25f * s, (y.x + x.y) / s, (z.x + x.z) / s, (y.z - z.y) / s};
    }
    else if (y.y > z.z)
    {
        const float s = std::sqrt(1.0f + y.y - x.x - z.z) * 2.0f;
        q = {(y.x + x.y) / s, 0.25f * s, (z.y + y.z) / s, (z.x - x.z) / s};
    }
    else
    {
        const float s = std::sqrt(1.0f + z.z - x.x - y.y) * 2.0f;
        q = {(z.x + x.z) / s, (z.y + y.z) / s, 0.25f * s, (x.y - y.x) / s};
    }
    return Normalize(q);
}

Quaternion Quaternion::Normalize(const Quaternion& q)
{
    const float mag = std::sqrt(Dot(q, q));
    if (mag < kNormaliseEpsilon)
    {
        return Identity();
    }
    return {q.x / mag, q.y / mag, q.z / mag, q.w / mag};
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    // q and -q are the same rotation, so a negative dot product means that b's negative is nearer
    // to a.
    const float sign = Dot(a, b) < 0.0f ? -1.0f : 1.0f;
    const float u = 1.0f - t;
    return Normalize({u * a.x + t * sign * b.x, u * a.y + t * sign * b.y, u * a.z + t * sign * b.z,
                      u * a.w + t * sign * b.w});
}

Vector3 Quaternion::EulerAngles() const
{
    // Rows of the rotation matrix R = Ry * Rx * Rz that the angles come from.
    const float m02 = 2.0f * (x * z + w * y);
    const float m00 = 1.0f - 2.0f * (y * y + z * z);
    const float m10 = 2.0f * (x * y + w * z);
    const float m11 = 1.0f - 2.0f * (x * x + z * z);
    const float m12 = 2.0f * (y * z - w * x);
    const float m20 = 2.0f * (x * z - w * y);
    const float m22 = 1.0f - 2.0f * (x * x + y * y);

    float ax = 0.0f;
    float ay = 0.0f;
    float az = 0.0f;
    // m12 is minus the sine of the pitch, so the limit lies at about 89.74 degrees. It also keeps
    // the argument of asin in range.
    if (std::fabs(m12) < 0.99999f)
    {
        ax = std::asin(-m12);
        ay = std::atan2(m02, m22);
        az = std::atan2(m10, m11);
    }
    else
    {
        // Looking straight up or down: yaw and roll share one axis.
        ax = m12 < 0.0f ? std::numbers::pi_v<float> * 0.5f : -std::numbers::pi_v<float> * 0.5f;
        // Roll stays 0 and yaw takes up the whole turn, so the angles may differ from those given
        // to Euler while describing the same rotation.
        ay = std::atan2(-m20, m00);
    }
    return {WrapDegrees(ax * kRadToDeg), WrapDegrees(ay * kRadToDeg), WrapDegrees(az * kRadToDeg)};
}

// Multiplies v by the rotation matrix written out from the quaternion, with the doubled products
// computed once.
Vector3 Quaternion::operator*(const Vector3& v) const
{
    const float x2 = x * 2.0f;
    const float y2 = y * 2.0f;
    const float z2 = z * 2.0f;
    const float xx = x * x2;
    const float yy = y * y2;
    const float zz = z * z2;
    const float xy = x * y2;
    const float xz = x * z2;
    const float yz = y * z2;
    const float wx = w * x2;
    const float wy = w * y2;
    const float wz = w * z2;
    return {(1.0f - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
            (xy + wz) * v.x + (1.0f - (xx + zz)) * v.y + (yz - wx) * v.z,
            (xz - wy) * v.x + (yz + wx) * v.y + (1.0f - (xx + yy)) * v.z};
}

std::ostream& operator<<(std::ostream& os, const Quaternion& q)
{
    return os << '(' << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ')';
}

} // namespace Ostrel
