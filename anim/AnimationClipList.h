// AnimationClipList: a model's clip table, which object templates carry and
// scripts search by name: clips held by the template, and paths of clips
// loaded on demand with their length and loop flag. Both maps are built on
// first use from their arrays, the first of a repeated name kept (the
// others warned about). Main thread only.
#pragma once

#include "anim/MoveSpeedConfig.h"
#include "luabridge/HostType.h"
#include "platform/engine/Assets.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace OstrelAssist
{

struct OneAnimationClip
{
    Ostrel::Handle<Ostrel::AnimationClip> clip;
};

struct OneAnimationPath
{
    std::string name;
    // Resource path of the clip.
    std::string path;
    // Seconds.
    float length = 0.0f;
    bool isLoop = false;
};

class AnimationClipList : public Ostrel::Behaviour
{
public:
    AnimationClipList();

    // Whether the empty-clip warning is kept quiet; false again at the game
    // stop.
    static bool isSuppressLog;
    // Whether empty clips are reported at all (not reset).
    static bool LogEmptyClip;

    MoveSpeedConfig moveSpeedConfig;
    // A key of the scripts; not read here.
    int animationClipCacheKey = -1;
    std::vector<OneAnimationClip> m_Clips;
    std::vector<OneAnimationPath> m_ClipPaths;

    // The clip named clipName (a normalised name), or null.
    Ostrel::AnimationClip* Find(const std::string& clipName);
    Ostrel::AnimationClip* FindInEditor(const std::string& clipName) { return Find(clipName); }
    // The path of the entry named clipName, or the empty string.
    std::string FindPath(const std::string& clipName);
    // The clip when there is one (clipPath empty), else the path.
    void FindClipOrPath(const std::string& clipName, Ostrel::AnimationClip*& clip, std::string& clipPath);
    // False (with "", 0 and false) unless an entry with a non-empty path has
    // that name.
    bool FindPathInfo(const std::string& clipName, std::string& path, float& length, bool& bLoop);
    // Builds both maps, then drops both arrays.
    void ConvertClipInfoToMap();
    // Takes the source's arrays and path map; a clip map built here already
    // stays as it is.
    void CopyClip(const AnimationClipList& source);
    // Reports an empty clip once per name, when LogEmptyClip is set.
    void Message_EmptyClip(const std::string& name);

    static void ClearStaticState() { isSuppressLog = false; }

    // Whether the map is built (for tests and copies).
    bool HasClipMap() const { return m_clipMap != nullptr; }

private:
    using ClipMap = std::map<std::string, Ostrel::Handle<Ostrel::AnimationClip>, std::less<>>;
    using PathMap = std::map<std::string, OneAnimationPath, std::less<>>;

    ClipMap& ClipsByName();
    PathMap& PathsByName();
    std::string ObjectName() const;

    std::unique_ptr<ClipMap> m_clipMap;
    std::shared_ptr<PathMap> m_clipPathInfoMap;
    std::set<std::string> loggedEmptyClipSet;
};

} // namespace OstrelAssist

KT_HOST_TYPE(OstrelAssist::AnimationClipList);
