// Controllers and override controllers: their clips and the replacement of
// clips.
#include "platform/engine/AnimatorController.h"

#include "platform/engine/AssetStore.h"
#include "platform/engine/NameHash.h"

#include <algorithm>

namespace Ostrel
{

// Resolves which clips a controller plays. A controller lists its layers' states and their clips;
// an override controller keeps only a base and a list of original-to-replacement pairs, and
// answers each clip question by asking the base first and then swapping the result. Since the base
// may itself be an override controller, lookups recurse down the chain until a plain controller
// ends it. A base must be set before replacements are, because a replacement is accepted only for
// a clip the base currently lists.
std::int32_t AnimatorControllerParameter::NameHash() const
{
    return Ostrel::NameHash(name);
}

AnimatorController::AnimatorController(std::string name, std::vector<AnimatorControllerParameter> parameters,
                                       std::vector<AnimatorLayerDefinition> layers)
    : RuntimeAnimatorController(AssetKind::AnimatorController, std::move(name)),
      m_parameters(std::move(parameters)), m_layers(std::move(layers))
{
}

AnimatorController* AnimatorController::Create(std::string name,
                                               std::vector<AnimatorControllerParameter> parameters,
                                               std::vector<AnimatorLayerDefinition> layers)
{
    return AssetStore::Instance().Adopt(
        std::make_unique<AnimatorController>(std::move(name), std::move(parameters), std::move(layers)));
}

std::vector<AnimationClip*> AnimatorController::AnimationClips() const
{
    std::vector<AnimationClip*> clips;
    // Clips come in order of first use, layer by layer, so a clip shared by several states is
    // listed once and states without a clip add nothing.
    for (const AnimatorLayerDefinition& layer : m_layers)
    {
        for (const AnimatorStateDefinition& state : layer.states)
        {
            AnimationClip* clip = state.clip.Get();
            if (clip != nullptr && std::find(clips.begin(), clips.end(), clip) == clips.end())
                clips.push_back(clip);
        }
    }
    return clips;
}

AnimatorOverrideController::AnimatorOverrideController(RuntimeAnimatorController* baseController)
    : RuntimeAnimatorController(AssetKind::AnimatorOverrideController, std::string())
{
    SetBaseController(baseController);
}

AnimatorOverrideController* AnimatorOverrideController::Create(RuntimeAnimatorController* baseController)
{
    return AssetStore::Instance().Adopt(std::make_unique<AnimatorOverrideController>(baseController));
}

// Replacements are dropped on every call, even when the same base is set again, because they are
// keyed by the clips of the base they were made for.
void AnimatorOverrideController::SetBaseController(RuntimeAnimatorController* baseController)
{
    // A base that leads back to this controller would make the lookups
    // endless: it is taken as none.
    for (RuntimeAnimatorController* c = baseController; c != nullptr;)
    {
        // For example, if A is based on B, then B.SetBaseController(A) walks A, then B, meets
        // itself and leaves B with no base.
        if (c == this)
        {
            baseController = nullptr;
            break;
        }
        auto* over = dynamic_cast<AnimatorOverrideController*>(c);
        c = over != nullptr ? over->BaseController() : nullptr;
    }
    m_base = baseController;
    m_baseHold = AssetRef(baseController);
    m_overrides.clear();
}

AnimationClip* AnimatorOverrideController::BaseClip(const AnimationClip* original) const
{
    if (original == nullptr || m_base.Get() == nullptr)
        return nullptr;
    for (AnimationClip* clip : m_base->AnimationClips())
    {
        if (clip == original)
            return clip;
    }
    return nullptr;
}

// When several clips share a name, the first in the base's order wins.
AnimationClip* AnimatorOverrideController::BaseClipNamed(const std::string& name) const
{
    if (m_base.Get() == nullptr)
        return nullptr;
    for (AnimationClip* clip : m_base->AnimationClips())
    {
        if (clip->Name() == name)
            return clip;
    }
    return nullptr;
}

AnimationClip* AnimatorOverrideController::Replacement(const AnimationClip* original) const
{
    if (original == nullptr)
        return nullptr;
    // Set keeps at most one entry per original, so the first match is the answer. A null result
    // makes the callers fall back to the original clip.
    for (const Override& o : m_overrides)
    {
        if (o.original.Get() == original)
            return static_cast<AnimationClip*>(o.replacement.Get());
    }
    return nullptr;
}

AnimationClip* AnimatorOverrideController::Get(const std::string& name) const
{
    AnimationClip* original = BaseClipNamed(name);
    AnimationClip* replacement = Replacement(original);
    return replacement != nullptr ? replacement : original;
}

AnimationClip* AnimatorOverrideController::Get(const AnimationClip* original) const
{
    AnimationClip* own = BaseClip(original);
    AnimationClip* replacement = Replacement(own);
    return replacement != nullptr ? replacement : own;
}

void AnimatorOverrideController::Set(const std::string& name, AnimationClip* replacement)
{
    Set(BaseClipNamed(name), replacement);
}

// A null replacement removes the entry, which restores the original. A clip the base doesn't list
// is ignored.
void AnimatorOverrideController::Set(const AnimationClip* original, AnimationClip* replacement)
{
    AnimationClip* own = BaseClip(original);
    if (own == nullptr)
        return;
    // Erasing before adding keeps the one entry per original that Replacement relies on.
    std::erase_if(m_overrides, [own](const Override& o) { return o.original.Get() == own; });
    if (replacement != nullptr)
        m_overrides.push_back(Override{Handle<AnimationClip>(own), AssetRef(replacement)});
}

int AnimatorOverrideController::OverridesCount() const
{
    int count = 0;
    for (const Override& o : m_overrides)
    {
        // Entries can outlive their clips, or the base can stop listing an original when its own
        // overrides change; such entries stay stored but aren't counted.
        if (o.original.Get() != nullptr && o.replacement.Get() != nullptr &&
            BaseClip(o.original.Get()) != nullptr)
            ++count;
    }
    return count;
}

// Clips without a replacement are paired with null, so passing the list to ApplyOverrides
// reproduces the same state on the same base.
void AnimatorOverrideController::GetOverrides(std::vector<ClipPair>& pairs) const
{
    pairs.clear();
    if (m_base.Get() == nullptr)
        return;
    for (AnimationClip* clip : m_base->AnimationClips())
        pairs.emplace_back(clip, Replacement(clip));
}

// Pairs are merged into the existing replacements in order: originals not mentioned keep theirs,
// and a later pair for the same original wins. The counter rises once per call, even for an empty
// list.
void AnimatorOverrideController::ApplyOverrides(const std::vector<ClipPair>& pairs)
{
    ++m_applyOverridesCount;
    for (const ClipPair& pair : pairs)
        Set(pair.first, pair.second);
}

std::vector<AnimationClip*> AnimatorOverrideController::AnimationClips() const
{
    std::vector<AnimationClip*> clips;
    if (m_base.Get() == nullptr)
        return clips;
    for (AnimationClip* clip : m_base->AnimationClips())
    {
        AnimationClip* replacement = Replacement(clip);
        AnimationClip* played = replacement != nullptr ? replacement : clip;
        // Duplicates are tested after the swap: with base clips A, B, C and A replaced by C, the
        // result is C, B.
        if (std::find(clips.begin(), clips.end(), played) == clips.end())
            clips.push_back(played);
    }
    return clips;
}

AnimatorController* AnimatorOverrideController::Definition() const
{
    return m_base.Get() != nullptr ? m_base->Definition() : nullptr;
}

// Replacements stack from the innermost base outward: if the base plays B for a state's clip A,
// and this controller replaces B with C, the state plays C. The key here is thus B, the clip the
// base plays, not A.
AnimationClip* AnimatorOverrideController::ClipOf(const AnimatorStateDefinition& state) const
{
    if (m_base.Get() == nullptr)
        return nullptr;
    AnimationClip* own = m_base->ClipOf(state);
    AnimationClip* replacement = Replacement(own);
    return replacement != nullptr ? replacement : own;
}

} // namespace Ostrel
