// The clip table's maps, lookups and empty-clip report, and its Lua
// description.
#include "anim/AnimationClipList.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"
#include "util/ArgumentErrors.h"
#include "util/StopGameCleaner.h"
#include "util/StringCacheByChars.h"
#include "util/StringUtility.h"

namespace OstrelAssist
{

// Finds a model's clips and clip paths by name through two maps, each filled from its array on
// first use. The lookups go through ClipsByName or PathsByName, which return the same map once it
// is built, so entries added to the arrays later are not seen. ConvertClipInfoToMap forces both
// builds and empties the arrays, and CopyClip hands the arrays and the path map to another list.
// The wrappers at the end adapt output parameters and the copy source for Lua.
bool AnimationClipList::isSuppressLog = false;
bool AnimationClipList::LogEmptyClip = false;

namespace
{
// Runs during static initialisation, so the reset is registered without any list having been
// created.
const bool s_registered = StopGameCleaner::Register(&AnimationClipList::ClearStaticState);
} // namespace

AnimationClipList::AnimationClipList()
{
    (void)s_registered;
    moveSpeedConfig.walkSpeed = 1.2f;
    moveSpeedConfig.runSpeed = 3.2f;
}

std::string AnimationClipList::ObjectName() const
{
    const Ostrel::SceneObject* object = GetSceneObject();
    // A component without a scene object yields an empty name, so the warnings can still be
    // written.
    return object != nullptr ? object->Name() : std::string();
}

AnimationClipList::ClipMap& AnimationClipList::ClipsByName()
{
    // A null pointer means not built yet. An empty map counts as built and is not filled again.
    if (m_clipMap != nullptr)
        return *m_clipMap;
    m_clipMap = std::make_unique<ClipMap>();
    for (const OneAnimationClip& entry : m_Clips)
    {
        // An empty handle is skipped, because the key comes from the clip's own name.
        Ostrel::AnimationClip* clip = entry.clip.Get();
        if (clip == nullptr)
            continue;
        // The key is the name after UnifyPath. Find compares its argument as given, so a name in
        // another form misses.
        const KTString key =
            StringCacheByChars::AddUniqueString(MakeKTString(StringUtility::UnifyPath(clip->Name())));
        // emplace leaves an existing key alone and reports false, which is how the first clip of a
        // name wins and the later one is only logged.
        if (!m_clipMap->emplace(*key, entry.clip).second)
            Ostrel::EngineLog::LogWarning("duplicated clip name '" + *key +
                                          "' in AnimationClip on: " + ObjectName());
    }
    return *m_clipMap;
}

AnimationClipList::PathMap& AnimationClipList::PathsByName()
{
    if (m_clipPathInfoMap != nullptr)
        return *m_clipPathInfoMap;
    m_clipPathInfoMap = std::make_shared<PathMap>();
    // Paths are keyed by the name exactly as written, without UnifyPath. The whole entry is copied
    // into the map, so the array may be cleared afterwards.
    for (const OneAnimationPath& entry : m_ClipPaths)
        if (!m_clipPathInfoMap->emplace(entry.name, entry).second)
            Ostrel::EngineLog::LogWarning("duplicated clip path with name '" + entry.name +
                                          "' in AnimationClip on: " + ObjectName());
    return *m_clipPathInfoMap;
}

Ostrel::AnimationClip* AnimationClipList::Find(const std::string& clipName)
{
    const ClipMap& clips = ClipsByName();
    const auto found = clips.find(clipName);
    // The map holds handles and resolves them at each lookup, so null can also come back for a
    // known name whose handle no longer gives a clip.
    return found != clips.end() ? found->second.Get() : nullptr;
}

std::string AnimationClipList::FindPath(const std::string& clipName)
{
    const PathMap& paths = PathsByName();
    const auto found = paths.find(clipName);
    return found != paths.end() ? found->second.path : std::string();
}

void AnimationClipList::FindClipOrPath(const std::string& clipName, Ostrel::AnimationClip*& clip,
                                       std::string& clipPath)
{
    clip = Find(clipName);
    // A held clip takes precedence, and the path map is neither searched nor built when one is
    // found.
    clipPath = clip != nullptr ? std::string() : FindPath(clipName);
}

bool AnimationClipList::FindPathInfo(const std::string& clipName, std::string& path, float& length,
                                     bool& bLoop)
{
    const PathMap& paths = PathsByName();
    const auto found = paths.find(clipName);
    // An entry with an empty path counts as missing. The outputs are cleared so that no value from
    // an earlier call remains in them.
    if (found == paths.end() || found->second.path.empty())
    {
        path.clear();
        length = 0.0f;
        bLoop = false;
        return false;
    }
    path = found->second.path;
    length = found->second.length;
    bLoop = found->second.isLoop;
    return true;
}

void AnimationClipList::ConvertClipInfoToMap()
{
    // Both maps must be built before the arrays are cleared, since a map built afterwards would be
    // empty and stay so.
    ClipsByName();
    PathsByName();
    m_Clips.clear();
    m_ClipPaths.clear();
}

void AnimationClipList::CopyClip(const AnimationClipList& source)
{
    m_Clips = source.m_Clips;
    m_ClipPaths = source.m_ClipPaths;
    // The map is shared, not copied. If the source has not built one, this list's old map is
    // dropped and the next path lookup builds a new one from the copied array.
    m_clipPathInfoMap = source.m_clipPathInfoMap;
}

void AnimationClipList::Message_EmptyClip(const std::string& name)
{
    if (!LogEmptyClip || loggedEmptyClipSet.contains(name))
        return;
    if (!isSuppressLog)
        Ostrel::EngineLog::LogWarning("Empty AnimationClip: " + name + "  @ " + ObjectName());
    // The name is recorded even while the warning is suppressed, so lifting the suppression later
    // does not bring it back for this list.
    loggedEmptyClipSet.insert(name);
}

} // namespace OstrelAssist

namespace
{

using OstrelAssist::AnimationClipList;

Ostrel::AnimationClip* FindClipOrPathOut(AnimationClipList& list, const std::string& clipName,
                                         LuaOut<std::string>& clipPath)
{
    // The clip becomes the return value and the path goes out through LuaOut, as a Lua caller
    // cannot pass a C++ reference to be filled.
    Ostrel::AnimationClip* clip = nullptr;
    list.FindClipOrPath(clipName, clip, clipPath.value);
    return clip;
}

bool FindPathInfoOut(AnimationClipList& list, const std::string& clipName, LuaOut<std::string>& path,
                     LuaOut<float>& length, LuaOut<bool>& bLoop)
{
    return list.FindPathInfo(clipName, path.value, length.value, bLoop.value);
}

void CopyClipFrom(AnimationClipList& list, AnimationClipList* source)
{
    // CopyClip takes a reference, so null has to be caught before the dereference. A destroyed
    // component is treated like null.
    if (source == nullptr || source->IsDestroyed())
        throw ArgumentNullException("source");
    list.CopyClip(*source);
}

} // namespace

// Methods with output parameters, and CopyClip, are bound through the wrappers above and the rest
// directly. The two log switches are static, so a script that sets one changes it for all lists.
KT_BIND_CLASS(AnimationClipList, Ostrel::Behaviour, "OstrelAssist.AnimationClipList", true,
              LuaBind::Method<&AnimationClipList::Find>("Find"),
              LuaBind::Method<&AnimationClipList::FindInEditor>("FindInEditor"),
              LuaBind::Method<&AnimationClipList::FindPath>("FindPath"),
              LuaBind::Extension<&FindClipOrPathOut>("FindClipOrPath"),
              LuaBind::Extension<&FindPathInfoOut>("FindPathInfo"),
              LuaBind::Method<&AnimationClipList::ConvertClipInfoToMap>("ConvertClipInfoToMap"),
              LuaBind::Extension<&CopyClipFrom>("CopyClip"),
              LuaBind::Method<&AnimationClipList::Message_EmptyClip>("Message_EmptyClip"),
              LuaBind::StaticMethod<&AnimationClipList::ClearStaticState>("ClearStaticState"),
              LuaBind::Field<&AnimationClipList::isSuppressLog>("isSuppressLog"),
              LuaBind::Field<&AnimationClipList::LogEmptyClip>("LogEmptyClip"),
              LuaBind::Field<&AnimationClipList::animationClipCacheKey>("animationClipCacheKey"));
