// The video player of the UI: its engine player, its callbacks and its
// bound class with the hand-written PlayWithCallbacks.
#include "ui/UIVideoPlayer.h"

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "luabridge/LuaCFunction.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaRegistryRef.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "platform/canvas/Graphic.h"
#include "platform/engine/Application.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/TemplateComponents.h"
#include "platform/engine/VideoPlayer.h"

#include <stdexcept>

namespace Ostrel::UI
{

namespace
{

// The Lua state of the host, when it is the one with that identity.
lua_State* StateWithIdentity(std::uint64_t stateId)
{
    lua_State* L = wLua::Current();
    // Identity 0 is what Play records when there was no Lua state, so it matches none.
    if (L == nullptr || stateId == 0 || LuaRegistryRef::StateIdentity(L) != stateId)
        return nullptr;
    return L;
}

// A number that can be no callback reference (the registry's own slots, the
// free list) counts as none, so that releasing it cannot harm the registry.
int CallbackRefOrNone(int ref)
{
    // LUA_REFNIL (-1) stays, as does 3 and above; 2, for example, becomes NoRef.
    return ref == LUA_REFNIL || ref > LUA_RIDX_LAST ? ref : UIVideoPlayer::NoRef;
}

// L may be null and ref may be NoRef; both leave the registry untouched.
void ReleaseIn(lua_State* L, int ref)
{
    if (L != nullptr && ref != UIVideoPlayer::NoRef)
        LuaDLL::luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

} // namespace

// Builds the chain the other methods rely on: the player decodes, the audio source sounds, the raw
// image shows. An existing raw image is reused, while the audio source and the player are added
// anew. The player's three events are routed to OnPrepared, OnEndReached and OnError.
void UIVideoPlayer::Awake()
{
    SceneObject& obj = *GetSceneObject();
    m_rawImage = Handle<RawImage>(obj.GetComponent<RawImage>());
    if (m_rawImage.Get() == nullptr)
        m_rawImage = Handle<RawImage>(obj.AddComponent<RawImage>());
    m_audioSource = Handle<AudioSource>(obj.AddComponent<AudioSource>());
    VideoPlayer* player = obj.AddComponent<VideoPlayer>();
    m_videoPlayer = Handle<VideoPlayer>(player);
    player->SetAudioOutputMode(VideoAudioOutputMode::AudioSource);
    player->SetAspectRatio(VideoAspectRatio::FitInside);
    player->SetPlayOnAwake(false);
    player->SetWaitForFirstFrame(false);
    player->SetPlaybackSpeed(1.0f);
    // With APIOnly the player draws nothing itself; the picture appears only because OnPrepared
    // hands its texture to the raw image.
    player->SetRenderMode(VideoRenderMode::APIOnly);
    // The listeners outlive neither the player nor this component.
    const Handle<UIVideoPlayer> self(this);
    player->PrepareCompleted().AddListener(
        [self]
        {
            if (UIVideoPlayer* p = self.Get())
                p->OnPrepared();
        });
    player->LoopPointReached().AddListener(
        [self]
        {
            if (UIVideoPlayer* p = self.Get())
                p->OnEndReached();
        });
    player->ErrorReceived().AddListener(
        [self](const std::string& message)
        {
            if (UIVideoPlayer* p = self.Get())
                p->OnError(message);
        });
}

// Takes over both references whatever the outcome: they are either stored for CallOnce and Release
// or released at once. A caller must not release them afterwards.
void UIVideoPlayer::Play(int preparedCallbackRef, int finishedCallbackRef)
{
    preparedCallbackRef = CallbackRefOrNone(preparedCallbackRef);
    finishedCallbackRef = CallbackRefOrNone(finishedCallbackRef);
    VideoPlayer* player = m_videoPlayer.Get();
    if (m_bStarted || !IsActiveAndEnabled() || player == nullptr)
    {
        // Refused: the references are dropped, not leaked.
        lua_State* L = wLua::Current();
        ReleaseIn(L, preparedCallbackRef);
        ReleaseIn(L, finishedCallbackRef);
        return;
    }
    // Only "logo.mp4" is looked for under the streaming assets folder; any other name goes to the
    // player as the full address.
    player->SetUrl(videoName == "logo.mp4" ? Application::StreamingAssetsPath() + "/" + videoName
                                           : videoName);
    // One track is controlled, so index 0 is the only one enabled and routed to the audio source.
    player->SetControlledAudioTrackCount(1);
    player->EnableAudioTrack(0, true);
    player->SetTargetAudioSource(0, m_audioSource.Get());
    player->SetDirectAudioMute(0, false);
    player->SetDirectAudioVolume(0, 1.0f);
    // References and state identity are stored before the player starts, so that an event raised
    // from then on finds them.
    m_preparedCallbackRef = preparedCallbackRef;
    m_finishedCallbackRef = finishedCallbackRef;
    lua_State* L = wLua::Current();
    m_callbackStateId = L != nullptr ? LuaRegistryRef::StateIdentity(L) : 0;
    player->SetIsLooping(isLoop);
    player->Play();
    m_bStarted = true;
}

// The m_bStarted guard makes repeated calls harmless, which matters because OnDisable, OnError and
// OnEndReached all end here. Callbacks not yet called are released without being called; one that
// has run is already NoRef and is skipped.
void UIVideoPlayer::Stop()
{
    if (!m_bStarted)
        return;
    if (VideoPlayer* player = m_videoPlayer.Get())
        player->Stop();
    if (RawImage* image = m_rawImage.Get())
        image->SetTexture(nullptr);
    Release(m_preparedCallbackRef);
    Release(m_finishedCallbackRef);
    m_bStarted = false;
}

// Disabling ends playback for good: enabling again does not resume it, and the finished callback
// is not called.
void UIVideoPlayer::OnDisable(DisableReason /*reason*/)
{
    Stop();
}

void UIVideoPlayer::OnPrepared()
{
    // The texture is set first, so the prepared callback runs with the picture already in place.
    if (RawImage* image = m_rawImage.Get())
        image->SetTexture(m_videoPlayer.Get() != nullptr ? m_videoPlayer->Texture() : nullptr);
    CallOnce(m_preparedCallbackRef);
}

void UIVideoPlayer::OnEndReached()
{
    // A looping video neither stops nor calls the finished callback here; that reference stays
    // held until Stop releases it.
    if (isLoop)
        return;
    const Handle<UIVideoPlayer> self(this);
    // m_bStarted is still true during this call, so a Play made directly from the callback is
    // refused and its references are released.
    CallOnce(m_finishedCallbackRef);
    // The callback may have destroyed this component.
    if (self.Get() != nullptr)
        Stop();
}

// The message is built before Stop. A script gets no callback for an error; both references are
// merely released.
void UIVideoPlayer::OnError(const std::string& message)
{
    const VideoPlayer* player = m_videoPlayer.Get();
    EngineLog::LogWarning("UIVideoPlayer error: " + message +
                          "\nWhen playing video: " + (player != nullptr ? player->Url() : std::string()));
    Stop();
}

// ref names a member of this component, which the callback may destroy, so everything needed is
// read beforehand and no member is touched after the call.
void UIVideoPlayer::CallOnce(int& ref)
{
    if (ref == NoRef)
        return;
    const int held = ref;
    // Cleared before the call, so that a callback which calls Stop does not release the same
    // reference twice.
    ref = NoRef;
    lua_State* L = StateWithIdentity(m_callbackStateId);
    // The reference belongs to a state that is gone; releasing its number in the new state could
    // free someone else's slot.
    if (L == nullptr)
        return;
    // Once pushed, the function is kept alive by the stack, so its registry slot can be freed
    // before it runs.
    LuaDLL::lua_rawgeti(L, LUA_REGISTRYINDEX, held);
    LuaDLL::luaL_unref(L, LUA_REGISTRYINDEX, held);
    LuaState::Call(L, 0, 0);
}

void UIVideoPlayer::Release(int& ref)
{
    if (ref == NoRef)
        return;
    // StateWithIdentity gives null after a state change, and ReleaseIn then does nothing; the
    // number is forgotten either way.
    ReleaseIn(StateWithIdentity(m_callbackStateId), ref);
    ref = NoRef;
}

namespace
{

// The cast relies on RegisterTemplateType pairing this function with UIVideoPlayer alone. Settings
// are applied in the order they come, so those before an unknown key have already taken effect
// when it throws.
void ConfigureVideoPlayer(Component& component, const TemplateComponents::Properties& properties)
{
    auto& player = static_cast<UIVideoPlayer&>(component);
    for (const auto& [key, value] : properties)
    {
        if (key == "videoName")
            player.videoName = value;
        else if (key == "isLoop")
            player.isLoop = TemplateComponents::ToBool(key, value);
        else if (key == "enabled")
            player.SetEnabled(TemplateComponents::ToBool(key, value));
        else
            throw std::invalid_argument("unknown UIVideoPlayer setting " + key);
    }
}

} // namespace

void UIVideoPlayer::RegisterTemplateType()
{
    TemplateComponents::Register("UIVideoPlayer", ComponentType::Of<UIVideoPlayer>(), &ConfigureVideoPlayer);
}

} // namespace Ostrel::UI

namespace
{

using Ostrel::UI::UIVideoPlayer;

// PlayWithCallbacks(player, onPrepared, onFinished): a registry reference
// to each of the two values, whatever they are (nil refers to nil).
int PlayWithCallbacksBody(lua_State* L)
{
    // Checked before any reference is taken, so an argument error leaves nothing behind in the
    // registry.
    UIVideoPlayer& player = LuaStatic::CheckRequiredObj<UIVideoPlayer>(L, 1);
    // Fills missing callbacks with nil and drops surplus arguments, so slots 2 and 3 exist below.
    LuaDLL::lua_settop(L, 3);
    LuaDLL::lua_pushvalue(L, 2);
    const int prepared = LuaDLL::luaL_ref(L, LUA_REGISTRYINDEX);
    LuaDLL::lua_pushvalue(L, 3);
    const int finished = LuaDLL::luaL_ref(L, LUA_REGISTRYINDEX);
    player.Play(prepared, finished);
    return 0;
}

} // namespace

// The two Play overloads share one script name; the casts pick out each of them for the binding.
KT_BIND_CLASS(Ostrel::UI::UIVideoPlayer, Ostrel::Behaviour, "Ostrel.UI.UIVideoPlayer", true,
              LuaBind::Field<&UIVideoPlayer::videoName>("videoName"),
              LuaBind::Field<&UIVideoPlayer::isLoop>("isLoop"),
              LuaBind::Method<static_cast<void (UIVideoPlayer::*)()>(&UIVideoPlayer::Play)>("Play"),
              LuaBind::Method<static_cast<void (UIVideoPlayer::*)(int, int)>(&UIVideoPlayer::Play)>("Play"),
              LuaBind::Method<&UIVideoPlayer::Stop>("Stop"),
              LuaBind::Function("PlayWithCallbacks", &LuaCFunction<&PlayWithCallbacksBody>));
