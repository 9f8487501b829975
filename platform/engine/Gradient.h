// Gradient: a colour over 0..1 from up to eight colour keys and up to eight
// alpha keys, evaluated apart. Blend mode interpolates linearly between the
// neighbouring keys and holds the end keys beyond them; fixed mode takes the
// first key at or after the time. A new gradient is opaque white.
#pragma once

#include "platform/engine/Color.h"

#include <vector>

namespace Ostrel
{

struct GradientColorKey
{
    Color color;
    float time = 0.0f;
};

struct GradientAlphaKey
{
    float alpha = 1.0f;
    float time = 0.0f;
};

enum class GradientMode
{
    Blend = 0,
    Fixed = 1,
};

class Gradient
{
public:
    static constexpr std::size_t MaxKeys = 8;

    Gradient();

    // Keys are kept sorted by time (stable for equal times), times clamped
    // to 0..1. More than MaxKeys of either kind throws
    // std::invalid_argument; an empty list stands for one white or opaque
    // key.
    void SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys);
    const std::vector<GradientColorKey>& ColorKeys() const { return m_colorKeys; }
    const std::vector<GradientAlphaKey>& AlphaKeys() const { return m_alphaKeys; }

    GradientMode Mode() const { return m_mode; }
    void SetMode(GradientMode mode) { m_mode = mode; }

    // The colour at time (clamped to 0..1; NaN reads as 0).
    Color Evaluate(float time) const;

private:
    std::vector<GradientColorKey> m_colorKeys;
    std::vector<GradientAlphaKey> m_alphaKeys;
    GradientMode m_mode = GradientMode::Blend;
};

} // namespace Ostrel
