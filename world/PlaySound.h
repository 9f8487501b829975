// PlaySound: a component that requests its clip from the sound manager and
// plays it without callback; object templates may bind Play to UI events.
#pragma once

#include "platform/engine/AudioClip.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

#include <string>

class PlaySound : public Ostrel::Behaviour
{
public:
    void Play();

    std::string clipName;
    Ostrel::Handle<Ostrel::AudioClip> clip;
    Ostrel::Handle<Ostrel::AudioMixerGroup> output;
    std::string soundType = "ui";
    int priority = 0;
    bool loop = false;
    float fadeTime = 0.0f;
};
