// AnimationCurve: a curve of keys with tangents, evaluated piecewise as a
// cubic Hermite spline between neighbouring keys (the engine's form) and
// clamped to the first and last key's value outside them. Keys are kept
// sorted by time.
#pragma once

#include <vector>

namespace Ostrel
{

struct Keyframe
{
    Keyframe() = default;
    Keyframe(float t, float v, float in = 0.0f, float out = 0.0f)
        : time(t), value(v), inTangent(in), outTangent(out)
    {
    }

    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;
};

class AnimationCurve
{
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // 0 without keys.
    float Evaluate(float time) const;
    // Inserts in time order; a key at the time of an existing one is refused
    // (-1). Returns the new key's index.
    int AddKey(const Keyframe& key);
    int AddKey(float time, float value) { return AddKey(Keyframe{time, value, 0.0f, 0.0f}); }
    void RemoveKey(int index);
    const std::vector<Keyframe>& Keys() const { return m_keys; }
    void SetKeys(std::vector<Keyframe> keys);
    int Length() const { return static_cast<int>(m_keys.size()); }

    // A straight line from (timeStart, valueStart) to (timeEnd, valueEnd).
    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    // Flat tangents at both ends.
    static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);

private:
    std::vector<Keyframe> m_keys;
};

} // namespace Ostrel
