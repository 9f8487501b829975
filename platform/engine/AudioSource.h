// AudioSource: a sound emitter component. Nothing is heard; it records what
// it was asked to do (clip, loop, volume, priority, distances, output group,
// play, stop, one-shots) for the code that reads it back. The play cursor
// runs on the unscaled clock from the last Play: a clip that does not loop
// stops playing at its end, a looping one wraps. A source played without a
// clip only records the call.
#pragma once

#include "platform/engine/AudioClip.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

namespace Ostrel
{

class AudioSource : public Behaviour
{
public:
    AudioSource() = default;

    void Play();
    void Stop() { m_playing = false; }
    bool IsPlaying() const;
    // Seconds into the clip: 0 when stopped or without a clip.
    float PlayTime() const;
    // How often Play was called.
    int PlayCount() const { return m_playCount; }
    // Plays clip once beside the current one; null is ignored.
    void PlayOneShot(AudioClip* clip);
    int OneShotCount() const { return m_oneShotCount; }
    AudioClip* LastOneShot() const { return m_lastOneShot.Get(); }

    float Volume() const { return m_volume; }
    void SetVolume(float volume) { m_volume = volume; }
    AudioClip* Clip() const { return m_clip.Get(); }
    // A new clip stops the source.
    void SetClip(AudioClip* clip);
    bool Loop() const { return m_loop; }
    void SetLoop(bool loop) { m_loop = loop; }
    // 0 (most important) to 256, the engine's order; kept as given.
    int Priority() const { return m_priority; }
    void SetPriority(int priority) { m_priority = priority; }
    float MinDistance() const { return m_minDistance; }
    void SetMinDistance(float distance) { m_minDistance = distance; }
    float MaxDistance() const { return m_maxDistance; }
    void SetMaxDistance(float distance) { m_maxDistance = distance; }
    AudioMixerGroup* OutputAudioMixerGroup() const { return m_output.Get(); }
    void SetOutputAudioMixerGroup(AudioMixerGroup* group) { m_output = group; }
    // With a clip, the source plays when it becomes enabled.
    bool PlayOnAwake() const { return m_playOnAwake; }
    void SetPlayOnAwake(bool play) { m_playOnAwake = play; }

protected:
    void OnEnable() override;
    void OnDisable(DisableReason reason) override;

private:
    bool m_playing = false;
    int m_playCount = 0;
    double m_startTime = 0.0;
    float m_volume = 1.0f;
    Handle<AudioClip> m_clip;
    bool m_loop = false;
    int m_priority = 128;
    float m_minDistance = 1.0f;
    float m_maxDistance = 500.0f;
    Handle<AudioMixerGroup> m_output;
    bool m_playOnAwake = true;
    int m_oneShotCount = 0;
    Handle<AudioClip> m_lastOneShot;
};

} // namespace Ostrel
