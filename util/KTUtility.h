// KTUtility: static helpers of the client: the process clock that the
// start-up and the resume detection read, the UTF-16 conversions of the
// scripts' texts, and the movement math: packed directions and 8.8 fixed
// point, horizontal vectors, support heights, the move step over ground and
// water (TryMove) and easing. Heights and moves cast rays straight down
// (and ahead) against the layer masks below, which the scripts set; a mask
// of 0 hits nothing. Single precision throughout. Main thread only.
#pragma once

#include "platform/engine/SceneObject.h"
#include "platform/engine/Vector3.h"
#include "util/KTObjectMoveStyle.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class KTUtility
{
public:
    // Static members only; the virtual destructor makes it a reference type
    // for the Lua bridge, which never holds an instance.
    virtual ~KTUtility() = default;

    using TimeSource = std::function<double()>;

    // Seconds since the system started, from a 64-bit monotonic clock that
    // also counts while the system sleeps (CLOCK_BOOTTIME), so it never
    // wraps and keeps running while the application is paused.
    static double GetTime();

    // Replaces the clock of GetTime (tests); an empty source restores the
    // system clock. Set it only while no other thread reads the time.
    static void SetTimeSource(TimeSource source);

    // The UTF-16 little-endian bytes of the text, without a byte order mark
    // (the name notwithstanding, the result is no UTF-8).
    static std::vector<std::uint8_t> Utf8ToUnicode(std::string_view str);
    // The bytes decoded as UTF-16 little-endian into host text; a leading
    // byte order mark stays as U+FEFF, unpaired surrogates and an odd last
    // byte become U+FFFD.
    static std::string UnicodeToUtf8(std::span<const std::uint8_t> bytes);
    // Two upper-case hexadecimal digits a byte, no separators.
    static std::string ToHexString(std::span<const std::uint8_t> bytes);

    // The ground snap's tolerance and the sea level.
    static constexpr float FloatError = 0.001f;
    static constexpr float c_seaLevel = 0.0f;
    // Layer masks, 0 until the scripts set them. SupportPlaneRaycastMask is
    // what heights and moves stand on, SupportPlaneNonWaterRaycastMask the
    // beds under water; the others are kept for the scripts only.
    static inline std::int32_t ClickRaycastMask = 0;
    static inline std::int32_t ClickGroundRaycastMask = 0;
    static inline std::int32_t SupportPlaneRaycastMask = 0;
    static inline std::int32_t SupportPlaneWaterRaycastMask = 0;
    static inline std::int32_t SupportPlaneNonWaterRaycastMask = 0;
    // The step height and the steepest climbable slope (radians).
    static inline float ignoreHeight = 1.0f;
    static inline float climbAngle = 0.7853982f;

    // Directions in the x-z plane measured from +x toward +z, packed in 256
    // or 65536 steps a turn; the conversion to an integer saturates (NaN
    // gives 0) and the low bits are kept.
    static std::uint8_t CompressDirH(float x, float z);
    static Ostrel::Vector3 DecompressDirH(std::uint8_t byDir);
    static std::uint16_t CompressDirH2(float x, float z);
    static Ostrel::Vector3 DecompressDirH2(std::uint16_t nDir);
    // A yaw code and a polar code (the angle from +y).
    static Ostrel::Vector3 DecompressDir(std::uint16_t dir0, std::uint16_t dir1);
    // x * 256 + 0.5 truncated toward zero, low 16 bits (saturating first).
    static std::int16_t FLOATTOFIX8(float x);
    static float FIX8TOFLOAT(std::int16_t x);

    // vTo - vFrom with y set to 0, its unit vector (zero when 0.00001 long
    // or less), or vDef when that is zero.
    static Ostrel::Vector3 DistH(const Ostrel::Vector3& vFrom, const Ostrel::Vector3& vTo);
    static Ostrel::Vector3 DirH(const Ostrel::Vector3& vFrom, const Ostrel::Vector3& vTo);
    static Ostrel::Vector3 DirH(const Ostrel::Vector3& vFrom, const Ostrel::Vector3& vTo,
                                const Ostrel::Vector3& vDef);

    // The height a point stands on: 0 below sea level, else the support
    // plane under it (also found from 1000 above), at least -1; -1 when
    // there is none. Relative to the reference object's world y with one.
    static float GetSupportPlaneHeight(const Ostrel::SceneObject* referenceObj,
                                       const Ostrel::Vector3& localPos);
    static float GetSupportPlaneGlobalHeight(const Ostrel::Vector3& pos);
    // The "Terrain" layer's height under the point (a sphere cast for a
    // radius other than 0), at least -1; 0 when there is none.
    static float GetTerrainHeight(const Ostrel::Vector3& vPos, float fRadius);
    static bool IsOffGroundMoveStyle(KTObjectMoveStyle style);
    // One move step: where the object ends and in which state; false when
    // it was blocked or found no ground. A zero move only snaps to the
    // ground.
    static bool TryMove(const Ostrel::Vector3& curPos, const Ostrel::Vector3& move,
                        KTObjectMoveStyle curState, KTObjectMoveStyle offGroundStyle, float swimHeight,
                        Ostrel::Vector3& dest, KTObjectMoveStyle& resultState);

    // Easing over the time since the movement began: constant speed, then
    // a linear slow-down over decelerateTime; SmoothTurn in degrees the
    // shorter way. LerpDir and SmoothLerpDir interpolate the polar angle and
    // the yaw of two directions; a zero vector counts as straight up.
    static float SmoothMove(float from, float to, float deltaTime, float totalTime, float decelerateTime);
    static float SmoothTurn(float fromAngle, float toAngle, float deltaTime, float totalTime,
                            float decelerateTime);
    static Ostrel::Vector3 LerpDir(const Ostrel::Vector3& a, const Ostrel::Vector3& b, float t);
    static Ostrel::Vector3 SmoothLerpDir(const Ostrel::Vector3& a, const Ostrel::Vector3& b, float deltaTime,
                                         float totalTime, float decelerateTime);

    // The shared angle rules (degrees): t limited to [0, 1], the shortest
    // signed difference in [-180, 180], interpolation the shorter way.
    static float Clamp01(float t);
    static float Lerp(float a, float b, float t);
    static float Repeat(float t, float length);
    static float DeltaAngle(float current, float target);
    static float LerpAngle(float a, float b, float t);
};
