// Gradient keys and their evaluation.
#include "platform/engine/Gradient.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Ostrel
{

namespace
{

// The value of a sorted key list at t, by the gradient's mode.
template <typename Key, typename Value, typename Get>
Value Sample(const std::vector<Key>& keys, float t, GradientMode mode, Get get)
{
    // Returning here means the loop below always has a key before the one it stops at. The list
    // must not be empty, which the constructor and Normalize ensure.
    if (t <= keys.front().time)
        return get(keys.front());
    for (std::size_t i = 1; i < keys.size(); ++i)
    {
        if (t > keys[i].time)
            continue;
        if (mode == GradientMode::Fixed)
            return get(keys[i]);
        const float span = keys[i].time - keys[i - 1].time;
        // With keys at 0.2 and 0.6, a t of 0.3 gives f = 0.25. Of two keys at the same time, the
        // first ends the blend before it and the second starts the one after, which makes a hard
        // step.
        const float f = span > 0.0f ? (t - keys[i - 1].time) / span : 1.0f;
        return get(keys[i - 1]) + (get(keys[i]) - get(keys[i - 1])) * f;
    }
    return get(keys.back());
}

template <typename Key> void Normalize(std::vector<Key>& keys, const Key& fallback)
{
    if (keys.size() > Gradient::MaxKeys)
        throw std::invalid_argument("Gradient: at most 8 keys of each kind");
    if (keys.empty())
        keys.push_back(fallback);
    // NaN has to go before the sort, as it has no consistent order against other times.
    for (Key& key : keys)
        key.time = std::isnan(key.time) ? 0.0f : std::clamp(key.time, 0.0f, 1.0f);
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
}

} // namespace

Gradient::Gradient()
    : m_colorKeys{{Color::White(), 0.0f}, {Color::White(), 1.0f}}, m_alphaKeys{{1.0f, 0.0f}, {1.0f, 1.0f}}
{
}

void Gradient::SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys)
{
    // Both lists are checked before either member is assigned, so a throw leaves the gradient as
    // it was.
    Normalize(colorKeys, GradientColorKey{Color::White(), 0.0f});
    Normalize(alphaKeys, GradientAlphaKey{1.0f, 0.0f});
    m_colorKeys = std::move(colorKeys);
    m_alphaKeys = std::move(alphaKeys);
}

Color Gradient::Evaluate(float time) const
{
    const float t = std::isnan(time) ? 0.0f : std::clamp(time, 0.0f, 1.0f);
    Color c = Sample<GradientColorKey, Color>(m_colorKeys, t, m_mode,
                                              [](const GradientColorKey& k) { return k.color; });
    // Alpha comes from the alpha keys alone; the alpha of the colour keys is overwritten.
    c.a = Sample<GradientAlphaKey, float>(m_alphaKeys, t, m_mode,
                                          [](const GradientAlphaKey& k) { return k.alpha; });
    return c;
}

} // namespace Ostrel
