// The animator's per-layer display and its state-change log.
#include "anim/AnimatorDebugger.h"

#include "anim/AnimatorStateRecover.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Assets.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"

#include <charconv>

namespace OstrelAssist
{

namespace
{

// The shortest text that reads back as value ("1", "0.25").
std::string FloatText(float value)
{
    // The shortest form of a float fits easily in 32 characters, so the error code is not looked
    // at. to_chars writes no terminator, hence the string is built from the two pointers.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace

// Fills the name table once, from the names listed at this moment. Names added later are not
// picked up, and Update shows such states by their hash.
void AnimatorDebugger::Start()
{
    Ostrel::SceneObject* object = GetSceneObject();
    m_animator = object->GetComponent<Ostrel::Animator>();
    // Update looks up short-name hashes, so a listed name must be the bare state name; a full path
    // would not match. Of two names with equal hashes, emplace keeps the first.
    if (const AnimatorStateRecover* recover = object->GetComponent<AnimatorStateRecover>())
        for (const std::string& name : recover->StateNames)
            HashToStringDict.emplace(Ostrel::Animator::StringToHash(name), name);
}

void AnimatorDebugger::Update()
{
    const Ostrel::Animator* animator = m_animator.Get();
    if (animator == nullptr)
        return;
    const int layerCount = animator->LayerCount();
    // Entries are reused between frames: until the loop overwrites it, StateName still holds the
    // state seen last time, which the change test below relies on.
    showInfos.resize(static_cast<std::size_t>(layerCount));
    for (int layer = 0; layer < layerCount; ++layer)
    {
        showInfo& info = showInfos[static_cast<std::size_t>(layer)];
        info.LayerName = animator->GetLayerName(layer);
        info.LayerWeight = FloatText(animator->GetLayerWeight(layer));
        const Ostrel::AnimatorStateInfo state = animator->GetCurrentAnimatorStateInfo(layer);
        const auto named = HashToStringDict.find(state.shortNameHash);
        std::string stateName =
            named != HashToStringDict.end() ? named->second : std::to_string(state.shortNameHash);
        info.ClipNames.clear();
        for (const Ostrel::AnimatorClipInfo& clip : animator->GetCurrentAnimatorClipInfo(layer))
            if (clip.clip != nullptr)
                info.ClipNames.push_back(clip.clip->Name());
        info.normalizedTime = state.normalizedTime;
        info.length = state.length;
        if (EnableStateLog && !info.StateName.empty() && info.StateName != stateName)
        {
            // Built step by step: GCC 12 misjudges a literal joined to a
            // temporary string as an overlapping copy.
            std::string line = "#";
            line += std::to_string(Ostrel::Time::FrameCount());
            line += '@';
            line += FloatText(Ostrel::Time::RealtimeSinceStartup());
            line += ": layer#";
            line += std::to_string(layer);
            line += " state ";
            line += info.StateName;
            line += " => ";
            line += stateName;
            Ostrel::EngineLog::Log(line);
        }
        // Stored after the comparison, which needs the old name, and also with the log off, so
        // that switching it on later does not report an outdated change.
        info.StateName = std::move(stateName);
    }
}

} // namespace OstrelAssist
