// Animation curves: Hermite segments between keys, clamped outside.
#include "platform/engine/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace Ostrel
{

// Turns a list of keys into a smooth function of time. The keys must stay sorted, because Evaluate
// and AddKey find their place by binary search; SetKeys sorts what it is given and AddKey inserts
// in place. SetKeys accepts keys with equal times and keeps their given order, while AddKey
// refuses them.
AnimationCurve::AnimationCurve(std::vector<Keyframe> keys)
{
    SetKeys(std::move(keys));
}

void AnimationCurve::SetKeys(std::vector<Keyframe> keys)
{
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    m_keys = std::move(keys);
}

float AnimationCurve::Evaluate(float time) const
{
    if (m_keys.empty())
        return 0.0f;
    // NaN fails both range checks below, and the search would then return end(), which must not be
    // dereferenced.
    if (std::isnan(time))
        return m_keys.front().value;
    if (time <= m_keys.front().time)
        return m_keys.front().value;
    if (time >= m_keys.back().time)
        return m_keys.back().value;
    // The first key later than time; the range checks above ensure that it exists and has a
    // predecessor.
    const auto next = std::upper_bound(m_keys.begin(), m_keys.end(), time,
                                       [](float t, const Keyframe& key) { return t < key.time; });
    const Keyframe& k1 = *next;
    const Keyframe& k0 = *(next - 1);
    const float dt = k1.time - k0.time;
    if (!(dt > 0.0f))
        return k0.value;
    // An infinite tangent makes a step segment.
    if (std::isinf(k0.outTangent) || std::isinf(k1.inTangent))
        return k0.value;
    const float s = (time - k0.time) / dt;
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = -2.0f * s3 + 3.0f * s2;
    const float h11 = s3 - s2;
    // Tangents are slopes per unit of time, so dt scales them to the 0 to 1 range of s. With flat
    // tangents, keys (0, 0) and (2, 10) give 1.5625 at time 0.5, where s is 0.25.
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

int AnimationCurve::AddKey(const Keyframe& key)
{
    const auto at = std::lower_bound(m_keys.begin(), m_keys.end(), key.time,
                                     [](const Keyframe& k, float t) { return k.time < t; });
    if (at != m_keys.end() && at->time == key.time)
        return -1;
    const auto index = at - m_keys.begin();
    m_keys.insert(at, key);
    return static_cast<int>(index);
}

void AnimationCurve::RemoveKey(int index)
{
    if (index >= 0 && index < Length())
        m_keys.erase(m_keys.begin() + index);
}

AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd)
{
    const float dt = timeEnd - timeStart;
    // From (0, 0) to (2, 10) the slope is 5; equal times give 0 instead of a division by zero.
    const float slope = dt != 0.0f ? (valueEnd - valueStart) / dt : 0.0f;
    return AnimationCurve({{timeStart, valueStart, 0.0f, slope}, {timeEnd, valueEnd, slope, 0.0f}});
}

AnimationCurve AnimationCurve::EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd)
{
    return AnimationCurve({{timeStart, valueStart, 0.0f, 0.0f}, {timeEnd, valueEnd, 0.0f, 0.0f}});
}

} // namespace Ostrel
