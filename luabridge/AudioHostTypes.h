// Descriptors of the engine's audio classes that Lua reaches: the clip, the
// mixer and its groups (the audio source's are with the engine's types),
// and the animation curves with their keys ("Ostrel.AnimationCurve", held
// by reference as the engine's curves are; "Ostrel.Keyframe", a value).
#pragma once

#include "luabridge/HostObject.h"
#include "luabridge/HostType.h"
#include "platform/engine/AnimationCurve.h"
#include "platform/engine/AudioClip.h"

#include <vector>

// A curve as scripts hold it: one curve shared by every handle.
class BoundAnimationCurve : public HostObject
{
public:
    BoundAnimationCurve() = default;
    explicit BoundAnimationCurve(Ostrel::AnimationCurve curve) : m_curve(std::move(curve)) {}

    Ostrel::AnimationCurve& Curve() { return m_curve; }
    const Ostrel::AnimationCurve& Curve() const { return m_curve; }
    float Evaluate(float time) const { return m_curve.Evaluate(time); }
    int AddKey(float time, float value) { return m_curve.AddKey(time, value); }
    int AddKeyframe(const Ostrel::Keyframe& key) { return m_curve.AddKey(key); }
    int Length() const { return m_curve.Length(); }

    const HostType& GetHostType() const override;

private:
    Ostrel::AnimationCurve m_curve;
};

KT_HOST_TYPE(Ostrel::AudioClip);
KT_HOST_TYPE(Ostrel::AudioMixer);
KT_HOST_TYPE(Ostrel::AudioMixerGroup);
KT_HOST_TYPE(Ostrel::Keyframe);
KT_HOST_TYPE(BoundAnimationCurve);
