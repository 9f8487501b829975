// LitAnimatorState: one state of a light-weight animator's machine: a clip,
// a blend tree (Part of the state when its tree array holds a first tree) or
// neither, its outgoing transitions and its normalised time this frame and
// last frame. Held with shared ownership (Lua holds states too).
#pragma once

#include "anim/LitAnimatorTypes.h"
#include "anim/LitBlendTree.h"
#include "luabridge/HostObject.h"
#include "platform/engine/Assets.h"
#include "platform/engine/Handle.h"

#include <memory>
#include <string>
#include <vector>

namespace Ostrel
{
class Animation;
}

class LitAnimatorState : public HostObject, public std::enable_shared_from_this<LitAnimatorState>
{
public:
    LitAnimatorState() = default;
    LitAnimatorState(Ostrel::AnimationClip* clip, std::string name);
    LitAnimatorState(std::shared_ptr<LitBlendTreeSerialization> tree, std::string name);

    const HostType& GetHostType() const override;

    std::vector<std::shared_ptr<LitBlendTreeSerialization>> m_tree;
    Ostrel::Handle<Ostrel::AnimationClip> clip;
    std::string name;
    std::vector<std::shared_ptr<LitAnimatorStateTransition>> transitions;
    float normalizedTime = 0.0f;
    float lastNormalizeTime = 0.0f;

    bool isBlendTree() const;
    LitBlendTreeSerialization* blendTree() const;
    // Null removes the tree array; a tree makes a one-element array or
    // replaces the first element.
    void SetBlendTree(std::shared_ptr<LitBlendTreeSerialization> tree);

    // animation may be null (no clip player): nothing is read then.
    void Update(Ostrel::Animation* animation);
    void Enter(Ostrel::Animation* animation);
    bool IsCrossed(float threshold) const;
    void SetNormalizedTime(Ostrel::Animation* animation, float time);
    // The clip's length, 0 without clip.
    float length() const;

private:
    // The normalised time read from the tree or the clip state; false when
    // the state has neither.
    bool ReadNormalizedTime(Ostrel::Animation* animation, float& time) const;
};

KT_HOST_TYPE(LitAnimatorState);
