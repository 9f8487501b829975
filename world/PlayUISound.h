// PlayUISound: a UI component that plays a clip through the sound manager
// (its resource path "Sound/sfx/ui/" + clip name + ".wav.rzbext"), on start
// when playOnAwake is set, or directly on an audio source of its own scene
// object. Its settings come from the object template or from Lua.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/AudioClip.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "world/SoundOne.h"

#include <string>

class PlayUISound : public Ostrel::Behaviour
{
public:
    PlayUISound() = default;

    void Play() { Sound = PlayOnClient(); }
    // Null after "clip is empty" or, when the manager refuses, "soundOne is
    // null".
    SoundOne* PlayOnClient();
    void Stop(int fadeTime);
    // Plays clip on an audio source of this object, routed to group.
    void PlayByAudioSource(Ostrel::AudioMixerGroup* group);
    // The same with the group at audioMixerGroupIndex of the manager's.
    void PlayByAudioSource();
    void PlayOneShot();

    std::string clipName;
    Ostrel::Handle<Ostrel::AudioClip> clip;
    std::string soundType = "ui";
    int priority = 10;
    bool loop = false;
    float fadeTime = 0.0f;
    int audioMixerGroupIndex = 3;
    bool playOnAwake = false;
    // The last sound started.
    Ostrel::Handle<SoundOne> Sound;
    Ostrel::Handle<Ostrel::AudioSource> audioSource;

    // Makes the class known to object templates: clip (an audio clip's
    // name), soundType, priority, loop, fadeTime, audioMixerGroupIndex,
    // playOnAwake.
    static void RegisterTemplateComponent();

protected:
    void Start() override;

private:
    Ostrel::AudioSource* OwnAudioSource();
};

KT_HOST_TYPE(PlayUISound);
