// SoundOne: one pooled sound object of the sound manager. It owns the audio
// source on its scene object, plays it with an optional fade-in, fades it
// out, keeps its own play time against the clip's length on the unscaled
// clock and ends its life (handler of its clip, Lua end callback) when the
// time is up, the fade-out reaches silence or it is stopped at once.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Behaviour.h"

#include <functional>
#include <memory>
#include <string>

class LuaRegistryRef;
class SoundOne;

// Told when a sound's life ends: the sound and whether it is being destroyed.
using SoundEventHandler = std::function<void(SoundOne* sender, bool isDestroy)>;

class SoundOne : public Ostrel::Behaviour
{
public:
    SoundOne() = default;

    // fadeTime > 0 fades in from silence; a callback on a looping sound is
    // refused (logged, released). The callback gets true when the sound played
    // to its end, false when it was stopped or displaced.
    void Play(float fadeTime, bool loop, std::shared_ptr<LuaRegistryRef> cbref);
    // fadeTime <= 0 ends the life at once; else fades out.
    void Stop(float fadeTime);
    // The start step: starts the source with its clip's length as duration,
    // or marks playing for a provisional second while the clip loads.
    void StartPlay();
    // The manager displaces this sound: not playing, fades out over 1 s.
    void FadeOutForDisplace();

    bool IsPlaying() const { return m_playing; }
    float Volume() const { return m_volume; }
    void SetVolume(float volume) { m_volume = volume; }
    float CurrentVolume() const { return m_currentVolume; }
    void SetCurrentVolume(float volume);
    bool Mute() const { return m_mute; }
    void SetMute(bool mute);
    float MinDistance() const { return m_minDistance; }
    void SetMinDistance(float distance) { m_minDistance = distance; }
    float MaxDistance() const { return m_maxDistance; }
    void SetMaxDistance(float distance) { m_maxDistance = distance; }
    const std::string& Type() const { return m_type; }
    void SetType(std::string type) { m_type = std::move(type); }
    Ostrel::AudioSource* Audio() const { return m_audio.Get(); }
    float Duration() const { return m_duration; }
    float PlayingTime() const { return m_playingTime; }
    bool Loop() const { return m_loop; }
    float FadeDestVolume() const { return m_fadeDestVolume; }
    float VolumeSpeed() const { return m_volumeSpeed; }
    void SetOnLifeEnd(SoundEventHandler handler) { m_OnLifeEnd = std::move(handler); }
    bool HasOnLifeEnd() const { return static_cast<bool>(m_OnLifeEnd); }
    // The audio source's volume from the mute flag and the current volume.
    void ApplyVolume();

    static bool IsQuiting() { return m_isQuiting; }
    // For tests: forget a quit.
    static void ResetQuiting() { m_isQuiting = false; }

protected:
    void Awake() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    void OnLifeEnd(bool isOver);
    void ReleaseCallback();

    SoundEventHandler m_OnLifeEnd;
    Ostrel::Handle<Ostrel::AudioSource> m_audio;
    bool m_playing = false;
    float m_duration = 0.0f;
    bool m_loop = false;
    std::shared_ptr<LuaRegistryRef> m_cbref;
    float m_volume = 1.0f;
    float m_currentVolume = 1.0f;
    bool m_mute = false;
    float m_fadeDestVolume = 1.0f;
    float m_volumeSpeed = 1.0f;
    float m_minDistance = 1.0f;
    float m_maxDistance = 25.0f;
    float m_playingTime = 0.0f;
    std::string m_type;

    static inline bool m_isQuiting = false;
};

KT_HOST_TYPE(SoundOne);
