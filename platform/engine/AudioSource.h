// AudioSource: a sound emitter component. Nothing is heard; it records what
// it was asked to do (play, stop, volume) for the code that reads it back.
#pragma once

#include "platform/engine/Behaviour.h"

namespace Ostrel
{

class AudioSource : public Behaviour
{
public:
    AudioSource() = default;

    void Play()
    {
        m_playing = true;
        ++m_playCount;
    }
    void Stop() { m_playing = false; }
    bool IsPlaying() const { return m_playing; }
    // How often Play was called.
    int PlayCount() const { return m_playCount; }
    float Volume() const { return m_volume; }
    void SetVolume(float volume) { m_volume = volume; }

private:
    bool m_playing = false;
    int m_playCount = 0;
    float m_volume = 1.0f;
};

} // namespace Ostrel
