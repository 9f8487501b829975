// Animator controllers: the assets an animator plays. An AnimatorController
// holds the parameters (with their defaults) and the layers, each a list of
// states (name, tag, own length, loop flag, speed, an optional speed
// parameter, an optional clip and state-machine behaviours); a layer's first state is its default.
// An AnimatorOverrideController plays the states of a base controller with
// some of the base's clips replaced: the overrides are keyed by the base's
// own clips, the replacement none meaning "the base's own clip".
// Controllers made at run time belong to the engine like other assets; an
// animator holds its controller strongly. Main thread only.
#pragma once

#include "platform/engine/Assets.h"
#include "platform/engine/Handle.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Ostrel
{

class StateMachineBehaviour;

// The engine's values.
enum class AnimatorControllerParameterType : std::int32_t
{
    Float = 1,
    Int = 3,
    Bool = 4,
    Trigger = 9,
};

struct AnimatorControllerParameter
{
    std::string name;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float defaultFloat = 0.0f;
    int defaultInt = 0;
    bool defaultBool = false;

    std::int32_t NameHash() const;
};

struct AnimatorStateDefinition
{
    std::string name;
    std::string tag;
    // Used when the state has no clip; with a clip the (overridden) clip's
    // length counts.
    float length = 0.0f;
    bool loop = false;
    float speed = 1.0f;
    // A float parameter that multiplies the speed; empty for none.
    std::string speedParameter;
    Handle<AnimationClip> clip;
    // Told when the state becomes current and when it stops being current.
    std::vector<std::shared_ptr<StateMachineBehaviour>> behaviours;
};

struct AnimatorLayerDefinition
{
    std::string name;
    float defaultWeight = 1.0f;
    std::vector<AnimatorStateDefinition> states;
};

class AnimatorController;

class RuntimeAnimatorController : public Asset
{
public:
    // Every clip the controller plays, once each, in state order (with an
    // override controller: the replacements where there are some).
    virtual std::vector<AnimationClip*> AnimationClips() const = 0;
    // The controller whose states are played: itself, or an override
    // controller's base all the way down; null when a base is missing.
    virtual AnimatorController* Definition() const = 0;
    // The clip a state of Definition() plays here (null for none).
    virtual AnimationClip* ClipOf(const AnimatorStateDefinition& state) const = 0;

protected:
    RuntimeAnimatorController(AssetKind kind, std::string name) : Asset(kind, std::move(name)) {}
};

class AnimatorController : public RuntimeAnimatorController
{
public:
    AnimatorController(std::string name, std::vector<AnimatorControllerParameter> parameters,
                       std::vector<AnimatorLayerDefinition> layers);
    // A new engine-owned controller.
    static AnimatorController* Create(std::string name, std::vector<AnimatorControllerParameter> parameters,
                                      std::vector<AnimatorLayerDefinition> layers);

    const std::vector<AnimatorControllerParameter>& Parameters() const { return m_parameters; }
    const std::vector<AnimatorLayerDefinition>& Layers() const { return m_layers; }

    std::vector<AnimationClip*> AnimationClips() const override;
    AnimatorController* Definition() const override { return const_cast<AnimatorController*>(this); }
    AnimationClip* ClipOf(const AnimatorStateDefinition& state) const override { return state.clip.Get(); }

private:
    std::vector<AnimatorControllerParameter> m_parameters;
    std::vector<AnimatorLayerDefinition> m_layers;
};

class AnimatorOverrideController : public RuntimeAnimatorController
{
public:
    // (the base's clip, its replacement or null)
    using ClipPair = std::pair<AnimationClip*, AnimationClip*>;

    explicit AnimatorOverrideController(RuntimeAnimatorController* baseController = nullptr);
    // A new engine-owned override controller over baseController (may be
    // null).
    static AnimatorOverrideController* Create(RuntimeAnimatorController* baseController);

    RuntimeAnimatorController* BaseController() const { return m_base.Get(); }
    // A new base drops the overrides.
    void SetBaseController(RuntimeAnimatorController* baseController);

    // The replacement of the base's clip named name, or the base's own clip
    // when none replaces it; null when the base has no clip of that name.
    AnimationClip* Get(const std::string& name) const;
    AnimationClip* Get(const AnimationClip* original) const;
    // Sets the replacement of the base's clip named name (or of original);
    // null restores the base's own clip. A clip the base does not have is
    // ignored.
    void Set(const std::string& name, AnimationClip* replacement);
    void Set(const AnimationClip* original, AnimationClip* replacement);
    // Base clips that have a replacement.
    int OverridesCount() const;

    // Fills pairs with every clip of the base and its replacement (null for
    // none), in the base's clip order.
    void GetOverrides(std::vector<ClipPair>& pairs) const;
    // Applies each pair whose first clip is one of the base's, in one batch.
    void ApplyOverrides(const std::vector<ClipPair>& pairs);
    // How many batches were applied (for tests).
    int ApplyOverridesCount() const { return m_applyOverridesCount; }

    std::vector<AnimationClip*> AnimationClips() const override;
    AnimatorController* Definition() const override;
    AnimationClip* ClipOf(const AnimatorStateDefinition& state) const override;

private:
    AnimationClip* BaseClip(const AnimationClip* original) const;
    AnimationClip* BaseClipNamed(const std::string& name) const;
    AnimationClip* Replacement(const AnimationClip* original) const;

    Handle<RuntimeAnimatorController> m_base;
    AssetRef m_baseHold;
    struct Override
    {
        Handle<AnimationClip> original;
        AssetRef replacement;
    };

    // Keyed by the base's clip; replacements are held strongly.
    std::vector<Override> m_overrides;
    int m_applyOverridesCount = 0;
};

} // namespace Ostrel
