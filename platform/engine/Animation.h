// Animation: the engine's legacy clip player, a component holding one clip
// state per clip name, and AnimationState, one such state. Nothing is drawn:
// a state keeps its time, speed, weight and blend mode, and the animation
// phase of each frame (AnimationPhase) advances every enabled player by the
// frame's delta time: each playing state's time grows by delta * speed,
// weights move linearly towards their fade targets, a state faded out to 0
// by a cross-fade stops, and a once-clip (Default, Once) stops at its end
// while a looping one plays on (normalised time past 1) and ClampForever
// stays at its end. Main thread only.
#pragma once

#include "platform/engine/Assets.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/OwnedObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel
{

enum class AnimationBlendMode : std::int32_t
{
    Blend = 0,
    Additive = 1,
};

class AnimationState : public OwnedObject
{
public:
    AnimationState(AnimationClip* clip, std::string name);

    AnimationClip* Clip() const { return m_clip.Get(); }
    // The clip's length in seconds, 0 without clip.
    float Length() const;
    float Time() const { return m_time; }
    void SetTime(float time) { m_time = time; }
    // Time / length; a state of a zero-length clip keeps what was set.
    float NormalizedTime() const;
    void SetNormalizedTime(float normalizedTime);
    float Speed() const { return m_speed; }
    void SetSpeed(float speed) { m_speed = speed; }
    float Weight() const { return m_weight; }
    // Also ends a fade under way.
    void SetWeight(float weight);
    AnimationBlendMode BlendMode() const { return m_blendMode; }
    void SetBlendMode(AnimationBlendMode mode) { m_blendMode = mode; }
    WrapMode GetWrapMode() const { return m_wrapMode; }
    void SetWrapMode(WrapMode mode) { m_wrapMode = mode; }
    int Layer() const { return m_layer; }
    void SetLayer(int layer) { m_layer = layer; }
    // Playing.
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }

private:
    friend class Animation;

    void StartFade(float target, float length, bool stopAtEnd);
    // Advances the state; returns the time reached before the wrap mode
    // applies (the time before the step when the state is not playing).
    float Advance(float deltaTime);
    void StopNow();

    Handle<AnimationClip> m_clip;
    float m_time = 0.0f;
    float m_zeroLengthNormalizedTime = 0.0f;
    float m_speed = 1.0f;
    float m_weight = 0.0f;
    AnimationBlendMode m_blendMode = AnimationBlendMode::Blend;
    WrapMode m_wrapMode = WrapMode::Default;
    int m_layer = 0;
    bool m_enabled = false;
    bool m_fading = false;
    bool m_stopAtFadeEnd = false;
    float m_fadeTarget = 0.0f;
    // Weight per second, signed.
    float m_fadeRate = 0.0f;
};

class Animation : public Behaviour
{
public:
    Animation() = default;
    ~Animation() override;

    // A state for clip under name (the clip's name when empty); a name
    // already present gets the new clip and a fresh state.
    void AddClip(AnimationClip* clip, std::string name = {});
    // The state of that name, or null.
    AnimationState* GetState(const std::string& name) const;
    int GetClipCount() const { return static_cast<int>(m_states.size()); }
    // The states in the order their clips were added.
    AnimationState* GetStateAt(int index) const;

    // Plays the state at full weight at once, stopping the other states of
    // its layer; its time is left as it is. False for an unknown name.
    bool Play(const std::string& name);
    // Fades the state in to weight 1 and every other playing state of its
    // layer out to 0 (then stopped), linearly over fadeLength seconds;
    // fadeLength <= 0 is Play.
    void CrossFade(const std::string& name, float fadeLength);
    // Fades the state (started when stopped) to targetWeight over fadeLength
    // seconds, leaving the others alone.
    void Blend(const std::string& name, float targetWeight, float fadeLength);
    // Stops the state (or every state): not playing, time and weight 0.
    void Stop(const std::string& name);
    void Stop();
    bool IsPlaying(const std::string& name) const;
    bool IsPlaying() const;
    // Gives the playing states of the layer one normalised time, the average
    // of theirs weighted by their weights (unchanged when all weigh 0).
    void SyncLayer(int layer);
    int SyncLayerCount() const { return m_syncLayerCount; }

    // One step of the animation phase.
    void Sample(float deltaTime);

protected:
    void OnEnable() override;
    void OnDisable(DisableReason reason) override;

private:
    std::vector<std::unique_ptr<AnimationState>> m_states;
    int m_syncLayerCount = 0;
};

} // namespace Ostrel
