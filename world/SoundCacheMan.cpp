// The sound manager, its sound types and its clips.
#include "world/SoundCacheMan.h"

#include "luabridge/AudioHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "luabridge/LuaException.h"
#include "platform/engine/Assets.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "resources/ResourceManager.h"
#include "util/StopGameCleaner.h"

namespace
{

// Turns a request for a sound, by name or by clip, into a pooled SoundOne placed under its type. A
// request passes the type's limit, finds or creates the SoundClip, takes an idle object and ends
// in SoundClip::Touch, which accepts the object or has it sent back to the pool. Touch also
// installs the life-end handler, through which an ending sound lowers the clip's user count and
// returns to the pool by itself. Housekeeping every 60 frames drops clips long unused and surplus
// idle objects. ClearStaticState is registered here with StopGameCleaner.
[[maybe_unused]] const bool s_resetRegistered = StopGameCleaner::Register(&SoundCacheMan::ClearStaticState);

// Seconds an unused clip is kept after its last sound ended.
constexpr float kClipKeepSeconds = 10.0f;

// Passing false to SetParent keeps the child's local pose instead of its world pose, so it sits at
// the parent's origin.
Ostrel::Transform* MakeChild(const std::string& name, Ostrel::Transform* parent)
{
    Ostrel::SceneObject* obj = Ostrel::SceneObject::Create(name);
    obj->GetTransform()->SetParent(parent, false);
    return obj->GetTransform();
}

} // namespace

// ---- SoundClip ----

void SoundClip::Init(const std::string& name, Ostrel::AudioClip* clip)
{
    m_name = name;
    if (clip != nullptr)
    {
        // A clip handed in by the caller has no load id, and 0 means there is nothing to release
        // later.
        manualResId = 0;
        OnLoaded(clip);
        return;
    }
    // The load can finish after this clip object was destroyed. The callback therefore captures a
    // handle and does nothing when it no longer resolves.
    Ostrel::Handle<SoundClip> self(this);
    auto done = [self](Ostrel::Object* asset)
    {
        if (SoundClip* me = self.Get())
            me->OnLoaded(asset);
    };
    // The marker may stand anywhere in the name: "music/BGM_town" gets a manual id that must be
    // released explicitly, while "sfx/click" keeps id 0.
    if (name.find("BGM_") != std::string::npos)
        manualResId = ResourceManager::AsyncLoadResourceManually(
            name, ResLoadOptions::Default(), [done](int, Ostrel::Object* asset) { done(asset); });
    else
        ResourceManager::AsyncLoadResourceWithoutCleanUp(name, ResLoadOptions::Default(), done);
}

// Ends the loading state even when the load failed. m_clip then stays null, so later touches are
// refused until housekeeping removes this clip and a new request loads the name again.
void SoundClip::OnLoaded(Ostrel::Object* asset)
{
    m_loading = false;
    if (asset != nullptr && !m_destroy)
    {
        // An asset of another type becomes null here, and the waiting sounds then run as silent
        // ones.
        m_clip = dynamic_cast<Ostrel::AudioClip*>(asset);
        for (const Ostrel::Handle<SoundOne>& waiting : m_deferGetSounds)
        {
            SoundOne* sound = waiting.Get();
            if (sound == nullptr)
                continue;
            if (Ostrel::AudioSource* audio = sound->Audio())
                audio->SetClip(m_clip.Get());
            // Only sounds already asked to play are started, with their play time back at zero.
            // The others just hold the clip until their own Play call.
            if (sound->IsPlaying())
                sound->StartPlay();
        }
    }
    m_deferGetSounds.clear();
}

bool SoundClip::Touch(SoundOne* sound)
{
    // A pooled object may still carry a clip and handler from earlier use. Both are cleared before
    // the checks, so a refused sound goes back to the pool with neither.
    if (Ostrel::AudioSource* audio = sound->Audio())
        audio->SetClip(nullptr);
    sound->SetOnLifeEnd(nullptr);
    const float now = Ostrel::Time::UnscaledTime();
    // With the default gap of 0.2, a touch at 5.0 makes one at 5.1 fail and one at 5.3 pass.
    // Refusals leave m_lastTouchTime alone, so repeated attempts don't prolong the gap. With the
    // default limit of 5, a sixth simultaneous user is refused.
    if (now - m_lastTouchTime < m_touchGap || m_usedCount >= m_maxInstanceCount)
        return false;
    // While the load runs the sound is accepted without a clip, and OnLoaded supplies it later.
    if (m_loading)
        m_deferGetSounds.emplace_back(sound);
    else if (m_clip.Get() == nullptr)
        return false;
    else if (Ostrel::AudioSource* audio = sound->Audio())
        audio->SetClip(m_clip.Get());
    sound->GetSceneObject()->SetName(m_name);
    Ostrel::Handle<SoundClip> self(this);
    // The handler holds the clip by handle because the sound can outlive it.
    sound->SetOnLifeEnd(
        [self](SoundOne* sender, bool isDestroy)
        {
            if (SoundClip* me = self.Get())
                me->OnSoundLifeEnd(sender, isDestroy);
        });
    // This count is paired with the decrement in OnSoundLifeEnd, so it must rise only on the path
    // that installed the handler.
    ++m_usedCount;
    Ostrel::Transform* t = sound->GetTransform();
    t->SetLocalPosition(Ostrel::Vector3::Zero());
    t->SetLocalRotation(Ostrel::Quaternion::Identity());
    t->SetLocalScale(Ostrel::Vector3::One());
    m_lastTouchTime = now;
    return true;
}

// Undoes what Touch set up: the user count, the waiting entry, the clip on the audio source and
// the handler.
void SoundClip::OnSoundLifeEnd(SoundOne* sender, bool isDestroy)
{
    --m_usedCount;
    // Housekeeping measures the clip's idle time from this moment.
    lastReleaseTime = Ostrel::Time::UnscaledTime();
    // A sound whose life ended waits no longer: it may be granted to another
    // clip before this one arrives.
    std::erase_if(m_deferGetSounds, [sender](const Ostrel::Handle<SoundOne>& h) { return h.Get() == sender; });
    // HasInstance is asked first so that a sound ending during teardown doesn't create a new
    // manager.
    SoundCacheMan* man = SoundCacheMan::HasInstance() ? SoundCacheMan::Instance() : nullptr;
    // The manual id passes to the manager here, which keeps it after this clip object is gone so
    // that it can still be released by name.
    if (manualResId != 0 && man != nullptr)
        man->AddClipMannualResId(m_name, manualResId);
    if (Ostrel::AudioSource* audio = sender->Audio())
        audio->SetClip(nullptr);
    // This destroys the stored handler while it is being run; SoundOne calls a copy of it for that
    // reason.
    sender->SetOnLifeEnd(nullptr);
    // A sound being destroyed must not go back into the pool.
    if (!isDestroy && man != nullptr)
        man->GiveBack(sender);
}

// ---- SoundCacheMan ----

bool SoundCacheMan::HasInstance()
{
    return s_instance.Get() != nullptr;
}

// The two roots are assigned right after the component is added, before the manager is published
// in s_instance, so callers find the pool and clip roots in place.
SoundCacheMan* SoundCacheMan::Instance()
{
    if (SoundCacheMan* man = s_instance.Get())
        return man;
    Ostrel::SceneObject* root = Ostrel::SceneObject::Create("SoundMan");
    Ostrel::Scenes::DontDestroyOnLoad(root);
    Ostrel::Transform* unused = MakeChild("unused SoundOne", root->GetTransform());
    Ostrel::Transform* clips = MakeChild("clips", root->GetTransform());
    SoundCacheMan* man = root->AddComponent<SoundCacheMan>();
    man->m_unusedRoot = unused;
    man->m_clipsRoot = clips;
    s_instance = man;
    return man;
}

void SoundCacheMan::ClearStaticState()
{
    if (SoundCacheMan* man = s_instance.Get())
    {
        goPrefab = nullptr;
        // Immediate destruction removes the whole tree at once, so a following Instance call
        // starts from a fresh one.
        Ostrel::Object::DestroyImmediate(man->GetSceneObject());
    }
    s_instance = nullptr;
}

Ostrel::AudioMixerGroup* SoundCacheMan::MixerGroupAt(int index) const
{
    // Index 0 is refused along with negative ones, so a caller can pass 0 for no group. With four
    // groups, 1 to 3 are accepted.
    if (!m_amgs || index < 1 || index >= static_cast<int>(m_amgs->size()))
        return nullptr;
    return (*m_amgs)[static_cast<std::size_t>(index)].Get();
}

SoundOne* SoundCacheMan::RequestSound(const std::string& name, const std::string& soundType, int priority,
                                      int audioMixerGroupIndex)
{
    return RequestSound(name, soundType, priority, MixerGroupAt(audioMixerGroupIndex), nullptr);
}

SoundOne* SoundCacheMan::RequestSound(Ostrel::AudioClip* clip, const std::string& soundType, int priority,
                                      int audioMixerGroupIndex)
{
    if (clip == nullptr)
        return nullptr;
    return RequestSound(clip->Name(), soundType, priority, MixerGroupAt(audioMixerGroupIndex), clip);
}

// An entry whose object has been destroyed counts as absent and is overwritten, which resets that
// type to its default mute flag and limit.
SoundType* SoundCacheMan::GetOrCreateType(const std::string& name)
{
    auto found = m_SoundTypes.find(name);
    if (found != m_SoundTypes.end() && found->second.Get() != nullptr)
        return found->second.Get();
    Ostrel::Transform* t = MakeChild(name, GetTransform());
    SoundType* type = t->GetSceneObject()->AddComponent<SoundType>();
    m_SoundTypes[name] = type;
    return type;
}

SoundType* SoundCacheMan::FindType(const std::string& name) const
{
    auto found = m_SoundTypes.find(name);
    return found != m_SoundTypes.end() ? found->second.Get() : nullptr;
}

SoundClip* SoundCacheMan::FindClip(const std::string& name) const
{
    auto found = m_SoundClips.find(name);
    return found != m_SoundClips.end() ? found->second.Get() : nullptr;
}

// Returns 0 both for an unknown name and for an id already released.
int SoundCacheMan::ManualResIdOf(const std::string& name) const
{
    auto found = manualResIds.find(name);
    return found != manualResIds.end() ? found->second : 0;
}

// Returns an active object that may still be a child of the pool, so the caller must give it
// another parent. Without an idle one it instantiates the prefab, or an empty object if there is
// none, and adds SoundOne where it is missing.
SoundOne* SoundCacheMan::TakeSoundObject()
{
    Ostrel::Transform* pool = m_unusedRoot.Get();
    Ostrel::SceneObject* obj = nullptr;
    SoundOne* sound = nullptr;
    if (pool != nullptr && pool->ChildCount() > 0)
    {
        // Objects are taken from the end of the pool, while housekeeping removes them from the
        // front.
        obj = pool->GetChild(pool->ChildCount() - 1)->GetSceneObject();
        sound = obj->GetComponent<SoundOne>();
    }
    if (sound == nullptr)
    {
        obj = goPrefab.Get() != nullptr ? Ostrel::Instantiate(goPrefab.Get()) : Ostrel::SceneObject::Create();
        if (obj == nullptr)
            obj = Ostrel::SceneObject::Create();
        obj->SetName("sound");
        sound = obj->GetComponent<SoundOne>();
        if (sound == nullptr)
            sound = obj->AddComponent<SoundOne>();
    }
    obj->SetActive(true);
    if (Ostrel::AudioSource* audio = sound->Audio())
        audio->SetEnabled(true);
    return sound;
}

SoundOne* SoundCacheMan::RequestSound(const std::string& nameIn, const std::string& soundType, int priority,
                                      Ostrel::AudioMixerGroup* group, Ostrel::AudioClip* clip)
{
    SoundType* type = GetOrCreateType(soundType);
    Ostrel::Transform* typeRoot = type->GetTransform();
    // The list is a member so that its storage is reused. It is emptied on each way out so that no
    // raw pointers remain between requests.
    activeList.clear();
    SoundOne* lowest = nullptr;
    int lowestPriority = 1000;
    for (int i = 0; i < typeRoot->ChildCount(); ++i)
    {
        SoundOne* sound = typeRoot->GetChild(i)->GetSceneObject()->GetComponent<SoundOne>();
        // A sound fading out is still a child of the type but no longer takes up a place in its
        // limit.
        if (sound == nullptr || !sound->IsPlaying())
            continue;
        activeList.push_back(sound);
        const int p = sound->Audio() != nullptr ? sound->Audio()->Priority() : 0;
        // The strict comparison keeps the first child among equal priorities. A sound without an
        // audio source counts as priority 0.
        if (p < lowestPriority)
        {
            lowestPriority = p;
            lowest = sound;
        }
    }
    if (static_cast<int>(activeList.size()) >= type->m_maxCount)
    {
        // A full type with nothing playing (a count of 0 or less) has nothing
        // to displace: it refuses.
        if (lowest == nullptr || priority < lowestPriority)
        {
            activeList.clear();
            return nullptr;
        }
        lowest->FadeOutForDisplace();
    }
    activeList.clear();

    const std::string name = clip != nullptr ? clip->Name() : nameIn;
    SoundClip* soundClip = FindClip(name);
    if (soundClip == nullptr)
    {
        Ostrel::Transform* t = MakeChild(name, m_clipsRoot.Get());
        soundClip = t->GetSceneObject()->AddComponent<SoundClip>();
        m_SoundClips[name] = soundClip;
        soundClip->Init(name, clip);
        // SoundClip has no frame work; it acts only when called by a request, a finished load or
        // an ending sound.
        t->GetSceneObject()->SetActive(false);
    }

    SoundOne* sound = TakeSoundObject();
    // The type's mute flag is applied before the sound can play, since a pooled object may keep
    // the flag of its previous type.
    sound->SetMute(type->m_mute);
    if (Ostrel::AudioSource* audio = sound->Audio())
        audio->SetPriority(priority);
    sound->SetType(soundType);
    sound->GetTransform()->SetParent(typeRoot, false);
    // With a mixer loaded, a null group is set as well, which clears the routing left from the
    // object's earlier use.
    if (m_amgs)
    {
        if (Ostrel::AudioSource* audio = sound->Audio())
            audio->SetOutputAudioMixerGroup(group);
    }
    // Touch may refuse even though the type had room, because the gap and user limit belong to the
    // clip.
    if (!soundClip->Touch(sound))
    {
        GiveBack(sound);
        return nullptr;
    }
    return sound;
}

// Asking about an unknown type creates it, unmuted and with a limit of 1.
bool SoundCacheMan::GetMute(const std::string& soundType)
{
    return GetOrCreateType(soundType)->m_mute;
}

void SoundCacheMan::SetMute(const std::string& soundType, bool bMute, bool instant)
{
    SoundType* type = GetOrCreateType(soundType);
    type->m_mute = bMute;
    // Without instant, sounds already under the type keep their state and only later requests take
    // the new flag.
    if (!instant)
        return;
    Ostrel::Transform* root = type->GetTransform();
    for (int i = 0; i < root->ChildCount(); ++i)
    {
        if (SoundOne* sound = root->GetChild(i)->GetSceneObject()->GetComponent<SoundOne>())
            sound->SetMute(bMute);
    }
}

// The limit is read at the next request; sounds already playing are not stopped by lowering it.
void SoundCacheMan::SetVolumeMaxCount(const std::string& soundType, int maxCount)
{
    GetOrCreateType(soundType)->m_maxCount = maxCount;
}

Ostrel::AudioMixer* SoundCacheMan::LoadAudioMixer(const std::string& path)
{
    bool finished = false;
    auto* mixer = dynamic_cast<Ostrel::AudioMixer*>(ResourceManager::LoadResourceAndCleanUp(path, finished));
    // On failure the groups and mixer from an earlier load stay in use.
    if (mixer == nullptr)
    {
        Ostrel::EngineLog::LogWarning("Fail to load AudioMixer");
        return nullptr;
    }
    std::vector<Ostrel::Handle<Ostrel::AudioMixerGroup>> groups;
    for (Ostrel::AudioMixerGroup* group : mixer->FindMatchingGroups("Master"))
        groups.emplace_back(group);
    m_amgs = std::move(groups);
    m_mixer = Ostrel::AssetRef(mixer);
    return mixer;
}

// The name and inactive state set here are what idle pool objects have; TakeSoundObject activates
// them again.
void SoundCacheMan::GiveBack(SoundOne* sound)
{
    Ostrel::SceneObject* obj = sound->GetSceneObject();
    obj->SetName("sound");
    obj->GetTransform()->SetParent(m_unusedRoot.Get(), false);
    obj->SetActive(false);
}

// Only the lookup entry goes. The clip object stays under the clips root and continues to serve
// its current sounds.
void SoundCacheMan::RemoveSound(const std::string& name)
{
    m_SoundClips.erase(name);
}

// Each ending sound reports its clip's id, so recording the same one again must release nothing.
// If 7 is stored and 9 arrives, 7 is released and 9 takes its place.
void SoundCacheMan::AddClipMannualResId(const std::string& name, int manualResId)
{
    auto found = manualResIds.find(name);
    if (found != manualResIds.end() && found->second != 0 && found->second != manualResId)
        ResourceManager::AsyncReleaseResourceManually(found->second);
    manualResIds[name] = manualResId;
}

void SoundCacheMan::RemoveClipMannualResId(const std::string& name)
{
    auto found = manualResIds.find(name);
    if (found == manualResIds.end() || found->second == 0)
        return;
    ResourceManager::AsyncReleaseResourceManually(found->second);
    // The entry stays with 0, which the other methods treat as no id, so a second removal releases
    // nothing.
    found->second = 0;
    // The id is gone: the clip's next sound must not record it again.
    if (SoundClip* clip = FindClip(name); clip != nullptr && clip->ManualResId() != 0)
        clip->ForgetManualResId();
}

// Zero and negative counts are ignored. A lower limit takes effect at the next housekeeping pass.
void SoundCacheMan::SetMaxUnusedSoundCount(int count)
{
    if (count > 0)
        m_maxUnusedSoundone = count;
}

void SoundCacheMan::Update()
{
    if (Ostrel::Time::FrameCount() % 60 == 0)
        Housekeep();
}

void SoundCacheMan::Housekeep()
{
    const float now = Ostrel::Time::UnscaledTime();
    if (Ostrel::Transform* clips = m_clipsRoot.Get())
    {
        for (int i = 0; i < clips->ChildCount(); ++i)
        {
            Ostrel::SceneObject* obj = clips->GetChild(i)->GetSceneObject();
            SoundClip* clip = obj->GetComponent<SoundClip>();
            // An object marked for destruction can still be listed as a child and must not be
            // handled twice.
            if (clip == nullptr || obj->IsMarkedForDestroy())
                continue;
            if (clip->UsedCount() <= 0 && now - clip->LastReleaseTime() > kClipKeepSeconds)
            {
                // The name is forgotten before the object is destroyed, so the next request for it
                // makes a new clip instead of touching this one.
                RemoveSound(clip->SoundName());
                Ostrel::Object::Destroy(obj);
                // At most one clip is removed in a pass, which spreads the cost when many expire
                // together.
                break;
            }
        }
    }
    Ostrel::Transform* pool = m_unusedRoot.Get();
    if (pool == nullptr)
        return;
    // With 13 idle objects and a limit of 10, the surplus is 3 and the first three unmarked ones
    // go.
    int surplus = pool->ChildCount() - m_maxUnusedSoundone;
    for (int i = 0; i < pool->ChildCount() && surplus > 0; ++i)
    {
        Ostrel::SceneObject* obj = pool->GetChild(i)->GetSceneObject();
        if (obj->IsMarkedForDestroy())
            continue;
        Ostrel::Object::Destroy(obj);
        --surplus;
    }
}

namespace
{

SoundCacheMan* InstanceForLua()
{
    return SoundCacheMan::Instance();
}

// Without a loaded mixer Lua gets an empty list. A group that no longer exists stays as a null
// entry, so the others keep their positions.
std::vector<Ostrel::AudioMixerGroup*> MixerGroupsForLua(const SoundCacheMan& man)
{
    std::vector<Ostrel::AudioMixerGroup*> groups;
    if (man.MixerGroups())
    {
        for (const auto& group : *man.MixerGroups())
            groups.push_back(group.Get());
    }
    return groups;
}

// This and RequestByClip give each overload its own function, since the overloaded method name
// alone would be ambiguous in the binding.
SoundOne* RequestByName(SoundCacheMan& man, const std::string& name, const std::string& soundType, int priority,
                        int audioMixerGroupIndex)
{
    return man.RequestSound(name, soundType, priority, audioMixerGroupIndex);
}

SoundOne* RequestByClip(SoundCacheMan& man, Ostrel::AudioClip* clip, const std::string& soundType, int priority,
                        int audioMixerGroupIndex)
{
    return man.RequestSound(clip, soundType, priority, audioMixerGroupIndex);
}

void GiveBackFromLua(SoundCacheMan& man, SoundOne* sound)
{
    // The manager itself is argument 1, so the sound is reported as argument 2.
    if (sound == nullptr)
        throw LuaArgError(2, "SoundOne expected, got nil");
    man.GiveBack(sound);
}

} // namespace

// Both request functions share one Lua name and differ in their first argument, a string or an
// audio clip. The core request taking a mixer group is not exposed.
KT_BIND_CLASS(SoundCacheMan, Ostrel::Behaviour, "SoundCacheMan", true,
              LuaBind::Property<&InstanceForLua, nullptr>("Instance"),
              LuaBind::Extension<&RequestByName>("RequestSound"), LuaBind::Extension<&RequestByClip>("RequestSound"),
              LuaBind::Method<&SoundCacheMan::GetMute>("GetMute"), LuaBind::Method<&SoundCacheMan::SetMute>("SetMute"),
              LuaBind::Method<&SoundCacheMan::SetVolumeMaxCount>("SetVolumeMaxCount"),
              LuaBind::Method<&SoundCacheMan::LoadAudioMixer>("LoadAudioMixer"),
              LuaBind::Extension<&GiveBackFromLua>("GiveBack"),
              LuaBind::Method<&SoundCacheMan::RemoveSound>("RemoveSound"),
              LuaBind::Method<&SoundCacheMan::AddClipMannualResId>("AddClipMannualResId"),
              LuaBind::Method<&SoundCacheMan::RemoveClipMannualResId>("RemoveClipMannualResId"),
              LuaBind::Property<&SoundCacheMan::MaxUnusedSoundCount, &SoundCacheMan::SetMaxUnusedSoundCount>(
                  "maxUnusedSoundCount"),
              LuaBind::Property<&MixerGroupsForLua, nullptr>("m_amgs"),
              LuaBind::StaticMethod<&SoundCacheMan::ClearStaticState>("ClearStaticState"));
