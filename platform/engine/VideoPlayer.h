// VideoPlayer: the recording stand-in of the engine's video player. It keeps
// the settings a script gives (the URL, looping, speed, aspect ratio, audio
// routing per track, where the picture goes) and the play state; it opens
// nothing and decodes nothing. Tests raise its events: prepared (the player
// then has a texture of the given size), end reached, and an error with a
// message. Listeners of an event are called in order of addition.
#pragma once

#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/PersistentEvent.h"

#include <map>
#include <string>

namespace Ostrel
{

class AudioSource;
class Texture2D;

enum class VideoAspectRatio
{
    NoScaling = 0,
    FitVertically = 1,
    FitHorizontally = 2,
    FitInside = 3,
    FitOutside = 4,
    Stretch = 5,
};

enum class VideoAudioOutputMode
{
    None = 0,
    AudioSource = 1,
    Direct = 2,
    APIOnly = 3,
};

enum class VideoRenderMode
{
    CameraFarPlane = 0,
    CameraNearPlane = 1,
    RenderTexture = 2,
    MaterialOverride = 3,
    APIOnly = 4,
};

class VideoPlayer final : public Behaviour
{
public:
    using PlayerEvent = Events::PersistentEvent<>;
    using ErrorEvent = Events::PersistentEvent<std::string>;

    VideoPlayer() = default;

    const std::string& Url() const { return m_url; }
    // Recorded, never opened; a new URL drops what was prepared.
    void SetUrl(std::string url);
    bool IsLooping() const { return m_isLooping; }
    void SetIsLooping(bool value) { m_isLooping = value; }
    bool PlayOnAwake() const { return m_playOnAwake; }
    void SetPlayOnAwake(bool value) { m_playOnAwake = value; }
    bool WaitForFirstFrame() const { return m_waitForFirstFrame; }
    void SetWaitForFirstFrame(bool value) { m_waitForFirstFrame = value; }
    float PlaybackSpeed() const { return m_playbackSpeed; }
    void SetPlaybackSpeed(float value) { m_playbackSpeed = value; }
    VideoAspectRatio AspectRatio() const { return m_aspectRatio; }
    void SetAspectRatio(VideoAspectRatio value) { m_aspectRatio = value; }
    VideoRenderMode RenderMode() const { return m_renderMode; }
    void SetRenderMode(VideoRenderMode value) { m_renderMode = value; }

    VideoAudioOutputMode AudioOutputMode() const { return m_audioOutputMode; }
    void SetAudioOutputMode(VideoAudioOutputMode value) { m_audioOutputMode = value; }
    int ControlledAudioTrackCount() const { return m_controlledAudioTrackCount; }
    void SetControlledAudioTrackCount(int value) { m_controlledAudioTrackCount = value < 0 ? 0 : value; }
    void EnableAudioTrack(int track, bool enabled) { m_tracks[track].enabled = enabled; }
    bool IsAudioTrackEnabled(int track) const;
    // Null when none was set or it is gone.
    void SetTargetAudioSource(int track, AudioSource* source);
    AudioSource* GetTargetAudioSource(int track) const;
    void SetDirectAudioMute(int track, bool mute) { m_tracks[track].mute = mute; }
    bool GetDirectAudioMute(int track) const;
    void SetDirectAudioVolume(int track, float volume) { m_tracks[track].volume = volume; }
    float GetDirectAudioVolume(int track) const;

    // Asks for preparation; Play also asks for it when not prepared.
    void Prepare() { m_isPreparing = !m_isPrepared; }
    void Play();
    void Pause() { m_isPlaying = false; }
    // Stops playing and drops the prepared state and the texture.
    void Stop();
    bool IsPrepared() const { return m_isPrepared; }
    bool IsPreparing() const { return m_isPreparing; }
    bool IsPlaying() const { return m_isPlaying; }
    // The picture while prepared, else null.
    Texture2D* Texture() const { return m_texture.Get(); }

    PlayerEvent& PrepareCompleted() { return m_prepareCompleted; }
    PlayerEvent& LoopPointReached() { return m_loopPointReached; }
    ErrorEvent& ErrorReceived() { return m_errorReceived; }

    // Raised by tests: preparation finished with a picture of width by
    // height; the clip's end was reached (playing stops unless looping); an
    // error happened (playing stops).
    void RaisePrepared(int width, int height);
    void RaiseEndReached();
    void RaiseError(const std::string& message);

protected:
    void OnDestroy() override;

private:
    struct Track
    {
        bool enabled = true;
        bool mute = false;
        float volume = 1.0f;
        Handle<AudioSource> source;
    };
    void DropTexture();

    std::string m_url;
    bool m_isLooping = false;
    bool m_playOnAwake = true;
    bool m_waitForFirstFrame = true;
    float m_playbackSpeed = 1.0f;
    VideoAspectRatio m_aspectRatio = VideoAspectRatio::FitVertically;
    VideoRenderMode m_renderMode = VideoRenderMode::MaterialOverride;
    VideoAudioOutputMode m_audioOutputMode = VideoAudioOutputMode::Direct;
    int m_controlledAudioTrackCount = 1;
    std::map<int, Track> m_tracks;
    bool m_isPrepared = false;
    bool m_isPreparing = false;
    bool m_isPlaying = false;
    Handle<Texture2D> m_texture;
    PlayerEvent m_prepareCompleted;
    PlayerEvent m_loopPointReached;
    ErrorEvent m_errorReceived;
};

} // namespace Ostrel
