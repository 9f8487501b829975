// UIVideoPlayer: a video shown in the raw image of its object, its sound
// through an audio source of its own. Play starts the video once (again only
// after Stop) with two optional Lua callbacks, held as registry reference
// numbers (NoRef for none): the prepared one, called when the first picture
// is there, and the finished one, called when a video that does not loop
// reaches its end. Each is released when it has been called or when the
// player stops; a callback that raises is logged and the player goes on. A
// player error is logged as a warning and stops the player. The video's
// address is recorded, never checked or opened here. Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

#include <cstdint>
#include <string>

namespace Ostrel
{
class AudioSource;
class VideoPlayer;
} // namespace Ostrel

namespace Ostrel::UI
{

class RawImage;

class UIVideoPlayer : public Behaviour
{
public:
    static constexpr int NoRef = -2;

    UIVideoPlayer() = default;

    // Plays without callbacks.
    void Play() { Play(NoRef, NoRef); }
    // Only while not started and active and enabled; otherwise the two
    // references are released at once. Numbers that can be no reference
    // (0 to 2, below -2) count as none.
    void Play(int preparedCallbackRef, int finishedCallbackRef);
    // Only while started: stops the video, clears the picture and releases
    // the callbacks.
    void Stop();
    bool IsStarted() const { return m_bStarted; }

    VideoPlayer* GetVideoPlayer() const { return m_videoPlayer.Get(); }
    AudioSource* GetAudioSource() const { return m_audioSource.Get(); }

    // Makes the class known to object templates ("videoName", "isLoop").
    static void RegisterTemplateType();

    std::string videoName;
    bool isLoop = false;

protected:
    void Awake() override;
    void OnDisable(DisableReason reason) override;

private:
    void OnPrepared();
    void OnEndReached();
    void OnError(const std::string& message);
    // Calls the callback ref once (released first) and sets it to NoRef.
    void CallOnce(int& ref);
    // Releases ref when held and sets it to NoRef.
    void Release(int& ref);

    Handle<RawImage> m_rawImage;
    Handle<VideoPlayer> m_videoPlayer;
    Handle<AudioSource> m_audioSource;
    int m_preparedCallbackRef = NoRef;
    int m_finishedCallbackRef = NoRef;
    // The Lua state the references were taken in: after a restart they
    // mean nothing in the new state and are forgotten unused.
    std::uint64_t m_callbackStateId = 0;
    bool m_bStarted = false;
};

} // namespace Ostrel::UI

KT_HOST_TYPE(Ostrel::UI::UIVideoPlayer);
