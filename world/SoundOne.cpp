// A pooled sound: play, fades, play time and the end of its life.
#include "world/SoundOne.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "luabridge/LuaStatic.h"
#include "luabridge/LuaRegistryRef.h"
#include "luabridge/LuaState.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"

#include <algorithm>

// Plays one sound on its object's audio source, which is added if missing, and follows it until
// its life ends. Play sets a current volume, a destination and a speed, and Update moves the
// volume and counts the play time. Stopping, a finished fade-out and elapsed time all lead to
// OnLifeEnd, which runs the owner's handler and then the Lua callback.
void SoundOne::Awake()
{
    Ostrel::AudioSource* audio = GetSceneObject()->GetComponent<Ostrel::AudioSource>();
    if (audio == nullptr)
        audio = GetSceneObject()->AddComponent<Ostrel::AudioSource>();
    m_audio = audio;
}

void SoundOne::ReleaseCallback()
{
    if (!m_cbref)
        return;
    // A reference can be freed only in the Lua state that made it; when that state is gone or
    // replaced, it is abandoned.
    lua_State* L = wLua::Current();
    if (L != nullptr && m_cbref->BelongsTo(L))
        m_cbref->Unref(L);
    else
        m_cbref->Abandon();
    m_cbref.reset();
}

void SoundOne::Play(float fadeTime, bool loop, std::shared_ptr<LuaRegistryRef> cbref)
{
    // A callback left from an earlier Play is dropped without being called.
    ReleaseCallback();
    m_playing = true;
    m_loop = loop;
    if (Ostrel::AudioSource* audio = m_audio.Get())
    {
        audio->SetLoop(loop);
        audio->SetMinDistance(m_minDistance);
        audio->SetMaxDistance(m_maxDistance);
    }
    if (fadeTime > 0.0f)
    {
        m_currentVolume = 0.0f;
        m_fadeDestVolume = m_volume;
        // Speed is volume per second: a volume of 0.8 with a fade of 2 seconds gives 0.4.
        m_volumeSpeed = m_volume / fadeTime;
    }
    else
    {
        m_currentVolume = m_volume;
        m_fadeDestVolume = m_volume;
        // No fade is pending here, but the speed must be positive for OnApplicationPause to ramp
        // the volume after a resume.
        m_volumeSpeed = 1.0f;
    }
    ApplyVolume();
    m_cbref = std::move(cbref);
    // A loop has no end of play time to report, so the callback is dropped while the sound still
    // starts.
    if (loop && m_cbref && m_cbref->hasNonNilRef())
    {
        Ostrel::EngineLog::LogError("Loop sound should not be set over callback!");
        ReleaseCallback();
    }
    StartPlay();
}

// Also called by SoundClip when a late clip arrives, which restarts the time. Without a clip the
// sound counts as playing for one second, so a non-looping one still ends.
void SoundOne::StartPlay()
{
    Ostrel::AudioSource* audio = m_audio.Get();
    if (audio != nullptr && audio->Clip() != nullptr)
    {
        audio->Play();
        m_duration = audio->Clip()->Length();
    }
    else
    {
        m_playing = true;
        m_duration = 1.0f;
    }
    m_playingTime = 0.0f;
}

void SoundOne::Stop(float fadeTime)
{
    if (!m_playing)
        return;
    // Cleared before the fade, so a second Stop changes nothing and the end is reported as not
    // over.
    m_playing = false;
    if (fadeTime <= 0.0f)
    {
        OnLifeEnd(false);
        return;
    }
    m_fadeDestVolume = 0.0f;
    m_volumeSpeed = m_currentVolume / fadeTime;
}

void SoundOne::FadeOutForDisplace()
{
    m_playing = false;
    m_fadeDestVolume = 0.0f;
    // A speed equal to the current volume makes the fade last one second at any loudness.
    m_volumeSpeed = m_currentVolume;
}

void SoundOne::SetCurrentVolume(float volume)
{
    m_currentVolume = volume;
    ApplyVolume();
}

// Muting leaves m_currentVolume alone, so fades go on silently and unmuting resumes at the right
// level.
void SoundOne::SetMute(bool mute)
{
    m_mute = mute;
    ApplyVolume();
}

void SoundOne::ApplyVolume()
{
    if (Ostrel::AudioSource* audio = m_audio.Get())
        audio->SetVolume(m_mute ? 0.0f : m_currentVolume);
}

void SoundOne::Update()
{
    const float dt = Ostrel::Time::UnscaledDeltaTime();
    if (m_volumeSpeed > 0.0f && m_currentVolume != m_fadeDestVolume)
    {
        const float step = m_volumeSpeed * dt;
        // Clamping makes the volume land exactly on its destination, which the exact comparisons
        // with zero below rely on.
        if (m_currentVolume < m_fadeDestVolume)
            m_currentVolume = std::min(m_currentVolume + step, m_fadeDestVolume);
        else
            m_currentVolume = std::max(m_currentVolume - step, m_fadeDestVolume);
        ApplyVolume();
    }
    if (!m_playing && m_fadeDestVolume == 0.0f && m_currentVolume == 0.0f)
    {
        OnLifeEnd(false);
        return;
    }
    if (!m_loop)
    {
        m_playingTime += dt;
        // If the time runs out during a fade-out, m_playing is already false and the callback
        // receives false.
        if (m_playingTime >= m_duration)
            OnLifeEnd(m_playing);
    }
}

void SoundOne::OnLifeEnd(bool isOver)
{
    m_playing = false;
    // The handler may give this object back (deactivating it): take what
    // is needed afterwards first.
    std::shared_ptr<LuaRegistryRef> cbref = std::move(m_cbref);
    m_cbref.reset();
    if (m_OnLifeEnd)
    {
        // The handler is copied because it may clear m_OnLifeEnd while running.
        SoundEventHandler handler = m_OnLifeEnd;
        handler(this, false);
    }
    if (Ostrel::AudioSource* audio = m_audio.Get())
        audio->Stop();
    if (!cbref)
        return;
    lua_State* L = wLua::Current();
    if (cbref->hasNonNilRef() && L != nullptr && cbref->BelongsTo(L))
    {
        cbref->PushValue(L);
        // The function stays alive on the Lua stack after its reference is freed. Freeing first
        // means an error in the callback can't leak it.
        cbref->Unref(L);
        LuaDLL::lua_pushboolean(L, isOver);
        LuaState::Call(L, 1, 0);
    }
    else if (L != nullptr && cbref->BelongsTo(L))
        cbref->Unref(L);
    else
        cbref->Abandon();
}

void SoundOne::OnApplicationPause(bool paused)
{
    if (paused || !(m_volumeSpeed > 0.0f))
        return;
    // After a resume the volume starts at 0.1 and moves back to its destination at the current
    // speed.
    m_currentVolume = 0.1f;
    ApplyVolume();
}

void SoundOne::OnApplicationQuit()
{
    m_isQuiting = true;
}

void SoundOne::OnDestroy()
{
    ReleaseCallback();
    // While quitting, or once playing has ended, the owner is not notified.
    if (m_isQuiting || !m_playing)
        return;
    m_playing = false;
    if (m_OnLifeEnd)
    {
        SoundEventHandler handler = m_OnLifeEnd;
        handler(this, true);
    }
}

namespace
{

// Play(fadeTime, loop, callback): the callback is a function or nil.
int PlayFromLua(lua_State* L)
{
    SoundOne& sound = LuaStatic::CheckRequiredObj<SoundOne>(L, 1);
    const float fadeTime = static_cast<float>(LuaDLL::luaL_checknumber(L, 2));
    const bool loop = LuaDLL::lua_toboolean(L, 3);
    std::shared_ptr<LuaRegistryRef> cbref;
    if (!LuaDLL::lua_isnoneornil(L, 4))
    {
        LuaDLL::luaL_checktype(L, 4, LUA_TFUNCTION);
        // The callback is copied to the top of the stack, where CreateRef takes it.
        LuaDLL::lua_pushvalue(L, 4);
        cbref = LuaRegistryRef::CreateRef(L);
    }
    sound.Play(fadeTime, loop, std::move(cbref));
    return 0;
}

} // namespace

KT_BIND_CLASS(SoundOne, Ostrel::Behaviour, "SoundOne", true, LuaBind::Function("Play", &LuaCFunction<&PlayFromLua>),
              LuaBind::Method<&SoundOne::Stop>("Stop"),
              LuaBind::Property<&SoundOne::IsPlaying, nullptr>("IsPlaying"),
              LuaBind::Property<&SoundOne::Volume, &SoundOne::SetVolume>("volume"),
              LuaBind::Property<&SoundOne::CurrentVolume, &SoundOne::SetCurrentVolume>("currentVolume"),
              LuaBind::Property<&SoundOne::Mute, &SoundOne::SetMute>("mute"),
              LuaBind::Property<&SoundOne::MinDistance, &SoundOne::SetMinDistance>("minDistance"),
              LuaBind::Property<&SoundOne::MaxDistance, &SoundOne::SetMaxDistance>("maxDistance"),
              LuaBind::Property<&SoundOne::Audio, nullptr>("m_audio"),
              LuaBind::Property<&SoundOne::IsPlaying, nullptr>("m_playing"),
              LuaBind::Property<&SoundOne::Type, nullptr>("m_type"));
