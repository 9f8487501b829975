// The recording video player.
#include "platform/engine/VideoPlayer.h"

#include "platform/engine/Assets.h"
#include "platform/engine/AudioSource.h"

namespace Ostrel
{

// Moves three flags (m_isPreparing, m_isPrepared, m_isPlaying) and one owned texture through the
// player's life. Play requests preparation when needed, RaisePrepared supplies the texture, and
// Stop or a changed URL clears everything again. Each Raise method updates the state before it
// invokes its event, so listeners already see the result. The per-track getters look tracks up
// without creating them and answer with defaults for unknown ones.
void VideoPlayer::SetUrl(std::string url)
{
    if (url == m_url)
        return;
    m_url = std::move(url);
    m_isPlaying = false;
    m_isPreparing = false;
    m_isPrepared = false;
    DropTexture();
}

bool VideoPlayer::IsAudioTrackEnabled(int track) const
{
    // Uses find because operator[] would add an entry. A track never configured counts as enabled,
    // matching the default in Track.
    const auto found = m_tracks.find(track);
    return found == m_tracks.end() || found->second.enabled;
}

void VideoPlayer::SetTargetAudioSource(int track, AudioSource* source)
{
    m_tracks[track].source = Handle<AudioSource>(source);
}

AudioSource* VideoPlayer::GetTargetAudioSource(int track) const
{
    const auto found = m_tracks.find(track);
    return found == m_tracks.end() ? nullptr : found->second.source.Get();
}

bool VideoPlayer::GetDirectAudioMute(int track) const
{
    const auto found = m_tracks.find(track);
    return found != m_tracks.end() && found->second.mute;
}

float VideoPlayer::GetDirectAudioVolume(int track) const
{
    const auto found = m_tracks.find(track);
    return found == m_tracks.end() ? 1.0f : found->second.volume;
}

void VideoPlayer::Play()
{
    if (!m_isPrepared)
        m_isPreparing = true;
    m_isPlaying = true;
}

void VideoPlayer::Stop()
{
    m_isPlaying = false;
    m_isPreparing = false;
    m_isPrepared = false;
    DropTexture();
}

void VideoPlayer::RaisePrepared(int width, int height)
{
    m_isPreparing = false;
    m_isPrepared = true;
    // Releases the picture of an earlier preparation first, since overwriting the handle alone
    // would not destroy it.
    DropTexture();
    m_texture = Handle<Texture2D>(Texture2D::Create(width, height, TextureFormat::ARGB32, false));
    m_prepareCompleted.Invoke();
}

void VideoPlayer::RaiseEndReached()
{
    if (!m_isLooping)
        m_isPlaying = false;
    m_loopPointReached.Invoke();
}

void VideoPlayer::RaiseError(const std::string& message)
{
    // The prepared flag and the texture stay as they were; only playing and a pending preparation
    // end here.
    m_isPlaying = false;
    m_isPreparing = false;
    m_errorReceived.Invoke(message);
}

void VideoPlayer::OnDestroy()
{
    DropTexture();
}

void VideoPlayer::DropTexture()
{
    // The texture is the player's own: destroying it loses nothing.
    if (Texture2D* texture = m_texture.Get())
        Ostrel::DestroyImmediate(texture, true);
    m_texture = Handle<Texture2D>();
}

} // namespace Ostrel
