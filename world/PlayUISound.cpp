// Playing a UI clip through the sound manager or on an own audio source.
#include "world/PlayUISound.h"

#include "luabridge/AudioHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/TemplateComponents.h"
#include "world/SoundCacheMan.h"

#include <stdexcept>

namespace
{

// Plays a UI clip along two paths. Play and Start ask the sound manager for a sound and keep it in
// Sound, which Stop acts on; PlayByAudioSource and PlayOneShot drive an audio source of the
// component's own object and leave Sound alone. PlayOnClient called directly returns its sound
// without storing it, so Stop does not reach that one. Template properties fill the fields through
// a parser that RegisterTemplateComponent hands to the template registry.
void ConfigurePlayUISound(Ostrel::Component& component, const Ostrel::TemplateComponents::Properties& properties,
                          const Ostrel::TemplateContext& context)
{
    auto& play = static_cast<PlayUISound&>(component);
    using Ostrel::TemplateComponents;
    for (const auto& [key, value] : properties)
    {
        // Keys match exactly and an unknown one throws, with the settings before it already
        // stored. A clipName given here lasts until PlayOnClient replaces it.
        if (key == "clip")
            play.clip = static_cast<Ostrel::AudioClip*>(context.AssetNamed(key, value, Ostrel::AssetKind::AudioClip));
        else if (key == "clipName")
            play.clipName = value;
        else if (key == "soundType")
            play.soundType = value;
        else if (key == "priority")
            play.priority = TemplateComponents::ToInt(key, value);
        else if (key == "loop")
            play.loop = TemplateComponents::ToBool(key, value);
        else if (key == "fadeTime")
            play.fadeTime = TemplateComponents::ToFloat(key, value);
        else if (key == "audioMixerGroupIndex")
            play.audioMixerGroupIndex = TemplateComponents::ToInt(key, value);
        else if (key == "playOnAwake")
            play.playOnAwake = TemplateComponents::ToBool(key, value);
        else
            throw std::invalid_argument("unknown PlayUISound setting " + key);
    }
}

} // namespace

void PlayUISound::RegisterTemplateComponent()
{
    Ostrel::TemplateComponents::Register("PlayUISound", Ostrel::ComponentType::Of<PlayUISound>(),
                                         &ConfigurePlayUISound);
}

void PlayUISound::Start()
{
    // Goes through PlayOnClient and stores the result as Play does, so Stop also reaches a sound
    // started here.
    if (playOnAwake)
        Sound = PlayOnClient();
}

SoundOne* PlayUISound::PlayOnClient()
{
    Ostrel::AudioClip* audioClip = clip.Get();
    if (audioClip == nullptr)
    {
        Ostrel::EngineLog::Log("clip is empty");
        return nullptr;
    }
    // A clip named "click" gives "Sound/sfx/ui/click.wav.rzbext". The request below passes the
    // clip itself, so this path just records what was asked for, even if the manager then refuses.
    clipName = "Sound/sfx/ui/" + audioClip->Name() + ".wav.rzbext";
    SoundCacheMan* man = SoundCacheMan::Instance();
    SoundOne* sound = man->RequestSound(audioClip, soundType, priority, audioMixerGroupIndex);
    if (sound == nullptr)
    {
        Ostrel::EngineLog::Log("soundOne is null");
        return nullptr;
    }
    // The mute state of the sound type is applied before the start, so a muted type is not heard
    // at the first moment.
    sound->SetMute(man->GetMute(soundType));
    sound->Play(fadeTime, loop, nullptr);
    return sound;
}

void PlayUISound::Stop(int stopFadeTime)
{
    // Sound keeps its value after the stop. The fade time comes in as an int, so fractions cannot
    // be asked for here.
    if (SoundOne* sound = Sound.Get())
        sound->Stop(static_cast<float>(stopFadeTime));
}

Ostrel::AudioSource* PlayUISound::OwnAudioSource()
{
    // Tries the cached source, then one already on the object, then adds one; the result is
    // cached, so later calls skip the search.
    Ostrel::AudioSource* audio = audioSource.Get();
    if (audio == nullptr)
        audio = GetSceneObject()->GetComponent<Ostrel::AudioSource>();
    if (audio == nullptr)
        audio = GetSceneObject()->AddComponent<Ostrel::AudioSource>();
    audioSource = audio;
    return audio;
}

void PlayUISound::PlayByAudioSource(Ostrel::AudioMixerGroup* group)
{
    Ostrel::AudioSource* audio = OwnAudioSource();
    // The source is started by the explicit Play below, after the group and the clip are in place,
    // so that it begins with both.
    audio->SetPlayOnAwake(false);
    audio->SetOutputAudioMixerGroup(group);
    audio->SetClip(clip.Get());
    audio->Play();
}

void PlayUISound::PlayByAudioSource()
{
    PlayByAudioSource(SoundCacheMan::Instance()->MixerGroupAt(audioMixerGroupIndex));
}

void PlayUISound::PlayOneShot()
{
    // The clip goes straight to the call: the source's own clip and output group stay as they
    // were, for example as the last PlayByAudioSource left them.
    OwnAudioSource()->PlayOneShot(clip.Get());
}

namespace
{

// Wraps the overload without arguments in a free function, the form in which it is bound as an
// extension.
void PlayByOwnGroup(PlayUISound& play)
{
    play.PlayByAudioSource();
}

} // namespace

// The cast picks the overload that takes a group; the extension adds the one without, so Lua sees
// both under the same name.
KT_BIND_CLASS(PlayUISound, Ostrel::Behaviour, "PlayUISound", true, LuaBind::Method<&PlayUISound::Play>("Play"),
              LuaBind::Method<&PlayUISound::PlayOnClient>("PlayOnClient"),
              LuaBind::Method<&PlayUISound::Stop>("Stop"),
              LuaBind::Method<static_cast<void (PlayUISound::*)(Ostrel::AudioMixerGroup*)>(
                  &PlayUISound::PlayByAudioSource)>("PlayByAudioSource"),
              LuaBind::Extension<&PlayByOwnGroup>("PlayByAudioSource"),
              LuaBind::Method<&PlayUISound::PlayOneShot>("PlayOneShot"),
              LuaBind::Field<&PlayUISound::clipName>("clipName"), LuaBind::Field<&PlayUISound::clip>("clip"),
              LuaBind::Field<&PlayUISound::soundType>("soundType"),
              LuaBind::Field<&PlayUISound::priority>("priority"), LuaBind::Field<&PlayUISound::loop>("loop"),
              LuaBind::Field<&PlayUISound::fadeTime>("fadeTime"),
              LuaBind::Field<&PlayUISound::audioMixerGroupIndex>("audioMixerGroupIndex"),
              LuaBind::Field<&PlayUISound::playOnAwake>("playOnAwake"), LuaBind::Field<&PlayUISound::Sound>("Sound"),
              LuaBind::Field<&PlayUISound::audioSource>("audioSource"));
