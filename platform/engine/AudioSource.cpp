// The recording audio source and its play cursor.
#include "platform/engine/AudioSource.h"

#include "platform/engine/Time.h"

#include <cmath>

namespace Ostrel
{

// Derives the play state on demand from a flag, a start time and the clip's length. Play stamps
// the unscaled clock, and IsPlaying and PlayTime compare that stamp with the current time. Nothing
// runs when a clip ends: m_playing stays true and only the elapsed time tells.
void AudioSource::Play()
{
    m_playing = true;
    m_startTime = Time::UnscaledTimeAsDouble();
    ++m_playCount;
}

bool AudioSource::IsPlaying() const
{
    if (!m_playing)
        return false;
    const AudioClip* clip = m_clip.Get();
    if (clip == nullptr || m_loop)
        return true;
    return Time::UnscaledTimeAsDouble() - m_startTime < clip->Length();
}

float AudioSource::PlayTime() const
{
    const AudioClip* clip = m_clip.Get();
    if (!m_playing || clip == nullptr)
        return 0.0f;
    const double elapsed = Time::UnscaledTimeAsDouble() - m_startTime;
    // Keeps a zero length away from fmod, which would return NaN.
    if (clip->Length() <= 0.0f)
        return 0.0f;
    // With a 2 second clip and 5 seconds elapsed, a looping source gives 1, any other gives 0.
    if (m_loop)
        return static_cast<float>(std::fmod(elapsed, static_cast<double>(clip->Length())));
    return elapsed < clip->Length() ? static_cast<float>(elapsed) : 0.0f;
}

void AudioSource::PlayOneShot(AudioClip* clip)
{
    if (clip == nullptr)
        return;
    m_lastOneShot = clip;
    ++m_oneShotCount;
}

void AudioSource::SetClip(AudioClip* clip)
{
    // Setting the same clip again leaves playback running.
    if (clip != m_clip.Get())
        m_playing = false;
    m_clip = clip;
}

void AudioSource::OnEnable()
{
    if (m_playOnAwake && m_clip.Get() != nullptr)
        Play();
}

void AudioSource::OnDisable(DisableReason /*reason*/)
{
    m_playing = false;
}

} // namespace Ostrel
