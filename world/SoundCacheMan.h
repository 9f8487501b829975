// The sound manager: per-type limits and mute flags, one loaded clip per
// name kept while used and for a while after, a pool of sound objects and
// the audio mixer groups that sounds are routed to. It lives on the
// persistent scene object "SoundMan":
//   "unused SoundOne"  idle sound objects, inactive, each named "sound";
//   "clips"            one inactive object per clip, with its SoundClip;
//   one object per sound type with its SoundType; its children are the
//   type's playing or fading sounds, named after their clips.
// Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/AudioClip.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "world/SoundOne.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel
{
class ObjectTemplate;
class SceneObject;
class Transform;
} // namespace Ostrel

// The settings of one sound type.
class SoundType : public Ostrel::Behaviour
{
public:
    bool m_mute = false;
    int m_maxCount = 1;
};

// One clip of the manager: its load, its users and how often it may sound.
class SoundClip : public Ostrel::Behaviour
{
public:
    // With a clip: done at once. Without: loads name as a resource path,
    // under a manual id when the name contains "BGM_".
    void Init(const std::string& name, Ostrel::AudioClip* clip);
    // Takes sound as a user; false when refused (too soon after the last
    // touch, too many users, no clip).
    bool Touch(SoundOne* sound);

    const std::string& SoundName() const { return m_name; }
    Ostrel::AudioClip* Clip() const { return m_clip.Get(); }
    bool Loading() const { return m_loading; }
    int UsedCount() const { return m_usedCount; }
    float LastReleaseTime() const { return lastReleaseTime; }
    int ManualResId() const { return manualResId; }
    void ForgetManualResId() { manualResId = 0; }
    int WaitingCount() const { return static_cast<int>(m_deferGetSounds.size()); }

    float m_touchGap = 0.2f;
    int m_maxInstanceCount = 5;

protected:
    void OnDestroy() override { m_destroy = true; }

private:
    void OnLoaded(Ostrel::Object* asset);
    void OnSoundLifeEnd(SoundOne* sender, bool isDestroy);

    std::string m_name;
    Ostrel::Handle<Ostrel::AudioClip> m_clip;
    bool m_loading = true;
    bool m_destroy = false;
    float m_lastTouchTime = -1.0f;
    std::vector<Ostrel::Handle<SoundOne>> m_deferGetSounds;
    int m_usedCount = 0;
    float lastReleaseTime = 0.0f;
    int manualResId = 0;
};

class SoundCacheMan : public Ostrel::Behaviour
{
public:
    // The singleton, made with its scene objects on first use.
    static SoundCacheMan* Instance();
    // Whether the singleton exists now (nothing is made).
    static bool HasInstance();

    // The index-th group of the loaded mixer (at least 1 and inside them),
    // else none.
    SoundOne* RequestSound(const std::string& name, const std::string& soundType, int priority,
                           int audioMixerGroupIndex);
    SoundOne* RequestSound(Ostrel::AudioClip* clip, const std::string& soundType, int priority,
                           int audioMixerGroupIndex);
    // The core request; a given clip's name is the name.
    SoundOne* RequestSound(const std::string& name, const std::string& soundType, int priority,
                           Ostrel::AudioMixerGroup* group, Ostrel::AudioClip* clip);

    bool GetMute(const std::string& soundType);
    void SetMute(const std::string& soundType, bool bMute, bool instant);
    void SetVolumeMaxCount(const std::string& soundType, int maxCount);
    // Loads the mixer and keeps its groups under "Master"; null after the
    // warning "Fail to load AudioMixer".
    Ostrel::AudioMixer* LoadAudioMixer(const std::string& path);

    void GiveBack(SoundOne* sound);
    void RemoveSound(const std::string& name);
    void AddClipMannualResId(const std::string& name, int manualResId);
    void RemoveClipMannualResId(const std::string& name);

    int MaxUnusedSoundCount() const { return m_maxUnusedSoundone; }
    void SetMaxUnusedSoundCount(int count);
    // The loaded mixer groups, or none.
    const std::optional<std::vector<Ostrel::Handle<Ostrel::AudioMixerGroup>>>& MixerGroups() const
    {
        return m_amgs;
    }
    // The group at index, null outside them or without a loaded mixer.
    Ostrel::AudioMixerGroup* MixerGroupAt(int index) const;

    SoundClip* FindClip(const std::string& name) const;
    SoundType* FindType(const std::string& name) const;
    int ManualResIdOf(const std::string& name) const;
    Ostrel::Transform* UnusedRoot() const { return m_unusedRoot.Get(); }
    Ostrel::Transform* ClipsRoot() const { return m_clipsRoot.Get(); }

    static Ostrel::ObjectTemplate* GoPrefab() { return goPrefab.Get(); }
    static void SetGoPrefab(Ostrel::ObjectTemplate* prefab) { goPrefab = prefab; }
    static void ClearStaticState();

protected:
    void Update() override;

private:
    SoundType* GetOrCreateType(const std::string& name);
    SoundOne* TakeSoundObject();
    void Housekeep();

    std::map<std::string, Ostrel::Handle<SoundClip>> m_SoundClips;
    std::map<std::string, Ostrel::Handle<SoundType>> m_SoundTypes;
    std::map<std::string, int> manualResIds;
    Ostrel::Handle<Ostrel::Transform> m_unusedRoot;
    Ostrel::Handle<Ostrel::Transform> m_clipsRoot;
    int m_maxUnusedSoundone = 10;
    std::optional<std::vector<Ostrel::Handle<Ostrel::AudioMixerGroup>>> m_amgs;
    Ostrel::AssetRef m_mixer;
    std::vector<SoundOne*> activeList;

    static inline Ostrel::Handle<SoundCacheMan> s_instance;
    static inline Ostrel::Handle<Ostrel::ObjectTemplate> goPrefab;
};

KT_HOST_TYPE(SoundCacheMan);
