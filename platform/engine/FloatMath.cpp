// Scalar helpers of the engine's maths.
#include "platform/engine/FloatMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace Ostrel::FloatMath
{

namespace
{

// The fixed lattice permutation of the improved noise.
constexpr std::array<std::uint8_t, 256> kPermutation = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,
    69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,
    94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136,
    171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122,
    60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161,
    1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,
    164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126,
    255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213,
    119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253,
    19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,  242, 193,
    238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,
    222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

int Hash(int i)
{
    return kPermutation[static_cast<std::size_t>(i & 255)];
}

float Fade(float t)
{
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

// The dot product of (x, y, 0) with the edge gradient the hash picks.
float Gradient(int hash, float x, float y)
{
    const int h = hash & 15;
    const float u = h < 8 ? x : y;
    const float v = h < 4 ? y : (h == 12 || h == 14 ? x : 0.0f);
    return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
}

float Lerp(float a, float b, float t)
{
    return a + t * (b - a);
}

} // namespace

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime)
{
    if (!(deltaTime > 0.0f))
    {
        return current;
    }
    // The closed form of x'' = -2w x' - w^2 x (x the offset from the target).
    const float omega = 2.0f / std::max(smoothTime, 1e-4f);
    const float offset = current - target;
    const float c = velocity + offset * omega;
    const float decay = std::exp(-omega * deltaTime);
    float next = target + (offset + c * deltaTime) * decay;
    velocity = (velocity - c * (omega * deltaTime)) * decay;
    if ((target - current) * (next - target) > 0.0f)
    {
        next = target;
        velocity = 0.0f;
    }
    return next;
}

float PerlinNoise(float x, float y)
{
    if (!std::isfinite(x) || !std::isfinite(y))
    {
        return 0.5f;
    }
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    // Only the cell modulo 256 matters; the remainder keeps huge inputs in
    // range of int.
    const int xi = static_cast<int>(std::fmod(fx, 256.0f) + 256.0f) & 255;
    const int yi = static_cast<int>(std::fmod(fy, 256.0f) + 256.0f) & 255;
    const float rx = x - fx;
    const float ry = y - fy;
    const float u = Fade(rx);
    const float v = Fade(ry);
    // The corners' hashes as the three-dimensional form has them in the
    // cell z = 0 (one more lookup for the z coordinate).
    const int a = Hash(xi) + yi;
    const int b = Hash(xi + 1) + yi;
    const int aa = Hash(Hash(a));
    const int ab = Hash(Hash(a + 1));
    const int ba = Hash(Hash(b));
    const int bb = Hash(Hash(b + 1));
    const float n = Lerp(Lerp(Gradient(aa, rx, ry), Gradient(ba, rx - 1.0f, ry), u),
                         Lerp(Gradient(ab, rx, ry - 1.0f), Gradient(bb, rx - 1.0f, ry - 1.0f), u), v);
    return std::clamp((n + 1.0f) * 0.5f, 0.0f, 1.0f);
}

} // namespace Ostrel::FloatMath
