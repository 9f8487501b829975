// KTUtility's movement math: packing, fixed point, horizontal vectors,
// support heights, the move step and easing.
#include "platform/base/SaturatingCast.h"
#include "util/KTOstrelHelper.h"
#include "util/KTUtility.h"

#include "platform/engine/LayerMask.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Transform.h"

#include <algorithm>
#include <cmath>

using Ostrel::Vector3;

namespace
{

// Turns directions into small integers and back, finds ground heights by casting rays down,
// resolves one movement step against the scene and eases values over time. Direction easing splits
// a vector into a polar angle and a yaw, eases each and joins them again, so the input lengths are
// lost. TryMove first looks ahead along the move and then down for the ground. The functions share
// constants but keep no state between calls.
constexpr float kRad2Deg = 57.29578f;
constexpr float kDeg2Rad = 0.017453292f;
constexpr int kWaterLayerNumber = 4;

Vector3 Down()
{
    return {0.0f, -1.0f, 0.0f};
}

bool CastDown(const Vector3& origin, float length, int mask, Ostrel::RaycastHit& hit)
{
    return Ostrel::Physics::Raycast(origin, Down(), hit, length, mask);
}

int HitLayer(const Ostrel::RaycastHit& hit)
{
    // Valid only after a cast that reported a hit, as the collider is dereferenced unchecked.
    return hit.collider->GetSceneObject()->Layer();
}

// The polar angle from +y and the yaw of a direction; a zero vector is
// straight up.
void SplitDirection(const Vector3& v, float& polar, float& yaw)
{
    const float length = v.Magnitude();
    if (length == 0.0f)
    {
        polar = 0.0f;
        yaw = 0.0f;
        return;
    }
    polar = std::acos(std::clamp(v.y / length, -1.0f, 1.0f));
    yaw = std::atan2(v.z, v.x);
}

Vector3 JoinDirection(float polar, float yaw)
{
    return {std::sin(polar) * std::cos(yaw), std::cos(polar), std::sin(polar) * std::sin(yaw)};
}

} // namespace

float KTUtility::Clamp01(float t)
{
    return std::clamp(t, 0.0f, 1.0f);
}

float KTUtility::Lerp(float a, float b, float t)
{
    return a + (b - a) * Clamp01(t);
}

float KTUtility::Repeat(float t, float length)
{
    // floor rounds towards minus infinity, so negative input wraps upwards: Repeat(-90, 360) is
    // 270. The clamp catches rounding at the ends.
    return std::clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float KTUtility::DeltaAngle(float current, float target)
{
    // The result lies above -180 and up to 180: from 350 to 10 the difference -340 repeats to 20,
    // while 270 becomes -90.
    float d = Repeat(target - current, 360.0f);
    if (d > 180.0f)
        d -= 360.0f;
    return d;
}

float KTUtility::LerpAngle(float a, float b, float t)
{
    float d = Repeat(b - a, 360.0f);
    if (d > 180.0f)
        d -= 360.0f;
    // The sum is not wrapped: 350 to 20 at t = 0.5 gives 365.
    return a + d * Clamp01(t);
}

std::uint8_t KTUtility::CompressDirH(float x, float z)
{
    if (std::fabs(x) < 0.00001f)
        return z > 0.0f ? 64 : 192;
    const float steps = std::atan2(z, x) * kRad2Deg * 0.7111111f;
    // Going through a signed integer lets negative angles wrap to the upper half: -60 degrees is
    // -42.67 steps, cut to -42 and stored as 214.
    return static_cast<std::uint8_t>(TruncateSaturating<std::int32_t>(steps));
}

Vector3 KTUtility::DecompressDirH(std::uint8_t byDir)
{
    // One step is 360 / 256 degrees, so 64 gives 90 degrees, the +z direction.
    const float angle = static_cast<float>(byDir) * 1.40625f * kDeg2Rad;
    return {std::cos(angle), 0.0f, std::sin(angle)};
}

std::uint16_t KTUtility::CompressDirH2(float x, float z)
{
    if (std::fabs(x) < 0.00001f)
        return z > 0.0f ? 0x4000 : 0xC000;
    const float steps = std::atan2(z, x) * kRad2Deg * 182.04445f;
    // Same wrapping as in CompressDirH with 65536 steps to the turn: -60 degrees becomes -10922,
    // stored as 54614.
    return static_cast<std::uint16_t>(TruncateSaturating<std::int32_t>(steps));
}

Vector3 KTUtility::DecompressDirH2(std::uint16_t nDir)
{
    const float angle = static_cast<float>(nDir) * kDeg2Rad * 0.0054931640625f;
    return {std::cos(angle), 0.0f, std::sin(angle)};
}

Vector3 KTUtility::DecompressDir(std::uint16_t dir0, std::uint16_t dir1)
{
    const float yaw = static_cast<float>(dir0) * kDeg2Rad * 0.0054931640625f;
    const float polar = static_cast<float>(dir1) * kDeg2Rad * 0.0054931640625f;
    // dir1 counts from +y, so 0 is straight up and 0x4000 is horizontal.
    return JoinDirection(polar, yaw);
}

std::int16_t KTUtility::FLOATTOFIX8(float x)
{
    // Eight bits hold the fraction: 1.5 becomes 384. Input has to stay below 128, because the
    // narrowing to 16 bits keeps only the low bits.
    return static_cast<std::int16_t>(TruncateSaturating<std::int32_t>(x * 256.0f + 0.5f));
}

float KTUtility::FIX8TOFLOAT(std::int16_t x)
{
    return static_cast<float>(x) * 0.00390625f;
}

Vector3 KTUtility::DistH(const Vector3& vFrom, const Vector3& vTo)
{
    Vector3 d = vTo - vFrom;
    d.y = 0.0f;
    return d;
}

Vector3 KTUtility::DirH(const Vector3& vFrom, const Vector3& vTo)
{
    const Vector3 d = DistH(vFrom, vTo);
    const float length = d.Magnitude();
    // Points that nearly coincide have no usable direction; dividing by such a length would
    // magnify rounding noise.
    return length > 0.00001f ? d / length : Vector3::Zero();
}

Vector3 KTUtility::DirH(const Vector3& vFrom, const Vector3& vTo, const Vector3& vDef)
{
    const Vector3 d = DirH(vFrom, vTo);
    return d == Vector3::Zero() ? vDef : d;
}

float KTUtility::GetSupportPlaneGlobalHeight(const Vector3& pos)
{
    if (pos.y < c_seaLevel)
        return 0.0f;
    Ostrel::RaycastHit hit;
    const Vector3 near(pos.x, pos.y + 0.5f, pos.z);
    // Adding 50 to the start height makes the ray end at y = -50 wherever it starts. A miss leads
    // to a second try from 1000 higher, which finds ground above pos. Hits are raised to at least
    // -1, the same value a complete miss returns.
    if (CastDown(near, near.y + 50.0f, SupportPlaneRaycastMask, hit))
        return std::max(hit.point.y, -1.0f);
    const Vector3 high(pos.x, pos.y + 0.5f + 1000.0f, pos.z);
    if (CastDown(high, high.y + 50.0f, SupportPlaneRaycastMask, hit))
        return std::max(hit.point.y, -1.0f);
    return -1.0f;
}

float KTUtility::GetSupportPlaneHeight(const Ostrel::SceneObject* referenceObj, const Vector3& localPos)
{
    if (referenceObj == nullptr)
        return GetSupportPlaneGlobalHeight(localPos);
    const Vector3 world = KTOstrelHelper::ConvertToGlobalPos(referenceObj, localPos);
    // Only the reference's height is subtracted, so the result is measured along world y even if
    // the object is tilted.
    return GetSupportPlaneGlobalHeight(world) - referenceObj->GetTransform()->Position().y;
}

float KTUtility::GetTerrainHeight(const Vector3& vPos, float fRadius)
{
    // The start height is fixed, so vPos.y plays no part.
    const Vector3 origin(vPos.x, 1000.0f, vPos.z);
    const int mask = Ostrel::LayerMask::GetMask({"Terrain"});
    Ostrel::RaycastHit hit;
    const bool found = fRadius != 0.0f
                           ? Ostrel::Physics::SphereCast(origin, fRadius, Down(), hit, 1050.0f, mask)
                           : Ostrel::Physics::Raycast(origin, Down(), hit, 1050.0f, mask);
    return found ? std::max(hit.point.y, -1.0f) : 0.0f;
}

bool KTUtility::IsOffGroundMoveStyle(KTObjectMoveStyle style)
{
    return style == KTObjectMoveStyle::InSky || style == KTObjectMoveStyle::Jump;
}

// Writes dest and resultState on every path, also when it returns false. dest must not be the same
// object as curPos, which is read again after dest has been written.
bool KTUtility::TryMove(const Vector3& curPos, const Vector3& move, KTObjectMoveStyle curState,
                        KTObjectMoveStyle offGroundStyle, float swimHeight, Vector3& dest,
                        KTObjectMoveStyle& resultState)
{
    // 1. Lift by the step height.
    const Vector3 origin = curPos + Vector3(0.0f, ignoreHeight, 0.0f);
    // The distance over which a slope of climbAngle (in radians) rises by the step height. A
    // steeper slope meets the lifted ray sooner, which is how a grounded mover detects it.
    const float reach = ignoreHeight / std::tan(climbAngle);
    const float moveLength = move.Magnitude();

    // 2. The obstacle ahead.
    bool ok = true;
    Ostrel::RaycastHit hit;
    // The ray is at least reach long, so a very short move still notices a slope that is too
    // steep.
    if (Ostrel::Physics::Raycast(origin, move, hit, std::max(reach, moveLength), SupportPlaneRaycastMask))
    {
        if (hit.point.y > origin.y || (curState == KTObjectMoveStyle::OnGround && hit.distance < reach))
        {
            dest = origin;
            ok = false;
        }
        else
        {
            // Stopping at nine tenths of the hit distance keeps clear of the surface: a hit at 2
            // allows 1.8 of a move of 3, but all of a move of 1.
            dest = origin + move.Normalized() * std::min(0.9f * hit.distance, moveLength);
        }
        if (IsOffGroundMoveStyle(curState))
            ok = false;
    }
    else
    {
        dest = origin + move;
    }

    // 3. The ground under the destination.
    KTObjectMoveStyle state = curState;
    if (CastDown(dest, dest.y + 50.0f, SupportPlaneRaycastMask, hit))
    {
        const float ground = hit.point.y;
        // dest is still lifted by ignoreHeight. Doubling the range lets a grounded mover follow
        // ground that drops by up to one step height, while others land only once the ground
        // reaches their unlifted height.
        const float snap = curState == KTObjectMoveStyle::OnGround ? 2.0f * ignoreHeight : ignoreHeight;
        if (dest.y - ground < snap + FloatError)
        {
            dest.y = ground;
            state = KTObjectMoveStyle::OnGround;
            if (HitLayer(hit) == Ostrel::LayerMask::NameToLayer("Water"))
            {
                state = KTObjectMoveStyle::InWater;
                Ostrel::RaycastHit bed;
                if (CastDown(dest, dest.y + 50.0f, SupportPlaneNonWaterRaycastMask, bed))
                {
                    // With the surface at 10 and swimHeight 1.5, a bed at 5 leaves the mover
                    // swimming at 8.5, while a bed at 9 has it standing at 9.
                    if (bed.point.y < ground - swimHeight)
                    {
                        dest.y = ground - swimHeight;
                    }
                    else
                    {
                        dest.y = bed.point.y;
                        state = KTObjectMoveStyle::OnGround;
                    }
                }
            }
        }
        else
        {
            // Takes back the lift from step 1, since no ground is near enough to stand on.
            dest.y -= ignoreHeight;
            state = offGroundStyle;
        }
    }
    else
    {
        // Nothing below can mean that dest is under the ground, so the search restarts from high
        // above. A hit there counts as success even if the way ahead was blocked.
        const Vector3 high = dest + Vector3(0.0f, 1000.0f, 0.0f);
        if (CastDown(high, high.y + 50.0f, SupportPlaneRaycastMask, hit))
        {
            dest.y = hit.point.y;
            state =
                HitLayer(hit) == kWaterLayerNumber ? KTObjectMoveStyle::InWater : KTObjectMoveStyle::OnGround;
            ok = true;
        }
        else
        {
            dest = curPos;
            state = curState;
            ok = false;
        }
    }
    // 4.
    resultState = state;
    return ok;
}

float KTUtility::SmoothMove(float from, float to, float deltaTime, float totalTime, float decelerateTime)
{
    // The move runs at constant speed, then slows evenly over decelerateTime. From 0 to 10 with
    // totalTime 2 and decelerateTime 1 it lasts 2.5, reaches 7.5 at 1.5 and brakes over the rest.
    // When totalTime is at most half of decelerateTime, the whole move is braking. deltaTime is
    // the time since the start, not a frame's step.
    const float duration = totalTime > 0.5f * decelerateTime ? totalTime + 0.5f * decelerateTime
                                                             : std::sqrt(2.0f * totalTime * decelerateTime);
    const float remaining = duration - deltaTime;
    if (remaining > decelerateTime)
        return Lerp(from, to, deltaTime / totalTime);
    if (remaining > 0.0f)
        return to - 0.5f * ((to - from) / totalTime / decelerateTime) * remaining * remaining;
    return to;
}

float KTUtility::SmoothTurn(float fromAngle, float toAngle, float deltaTime, float totalTime,
                            float decelerateTime)
{
    // Shifts the start to within half a turn of toAngle, so 350 to 10 runs from -10 to 10 and ends
    // exactly on toAngle.
    return SmoothMove(toAngle - DeltaAngle(fromAngle, toAngle), toAngle, deltaTime, totalTime,
                      decelerateTime);
}

Vector3 KTUtility::LerpDir(const Vector3& a, const Vector3& b, float t)
{
    float polarA = 0.0f;
    float yawA = 0.0f;
    float polarB = 0.0f;
    float yawB = 0.0f;
    SplitDirection(a, polarA, yawA);
    SplitDirection(b, polarB, yawB);
    const float polar = Lerp(polarA, polarB, t);
    // Yaw wraps and needs the shorter way round; polar stays within 0 to pi and can be blended
    // directly.
    const float yaw = LerpAngle(yawA * kRad2Deg, yawB * kRad2Deg, t) * kDeg2Rad;
    return JoinDirection(polar, yaw);
}

Vector3 KTUtility::SmoothLerpDir(const Vector3& a, const Vector3& b, float deltaTime, float totalTime,
                                 float decelerateTime)
{
    float polarA = 0.0f;
    float yawA = 0.0f;
    float polarB = 0.0f;
    float yawB = 0.0f;
    SplitDirection(a, polarA, yawA);
    SplitDirection(b, polarB, yawB);
    // Both angles get the same times, so they start braking and arrive together.
    const float polar = SmoothMove(polarA, polarB, deltaTime, totalTime, decelerateTime);
    const float yaw =
        SmoothTurn(yawA * kRad2Deg, yawB * kRad2Deg, deltaTime, totalTime, decelerateTime) * kDeg2Rad;
    return JoinDirection(polar, yaw);
}
