// Blend trees of the light-weight animator. LitBlendTreeSerialization is one
// blend-tree state's tree stored flattened (nodes and clip leaves with their
// parents' indices and their local positions), assembled into a node tree on
// its first weight calculation; its one-dimensional nodes turn the float
// parameters into one weight per distinct clip name, which it hands to the
// legacy clip player. LitAnimatorBlendTree is the unflattened form kept for
// tools. Arrays are checked where they would be read out of bounds: such an
// entry is logged as an error naming the owning scene object and skipped.
// Main thread only.
#pragma once

#include "anim/LitAnimatorTypes.h"
#include "platform/engine/Handle.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Ostrel
{
class Animation;
class AnimationClip;
} // namespace Ostrel

enum class BlendTreeType : std::int32_t
{
    Simple1D = 0,
};

// The list of parameters that trees read (all of the animator's, of every
// type).
using LitFloatParameters = std::vector<LitAnimatorParameter*>;

class ChildClip
{
public:
    Ostrel::Handle<Ostrel::AnimationClip> clip;
    // The engine name hash of the clip's name; stays 0 while clip is null.
    std::int32_t m_clipNameHash = 0;

    std::int32_t ClipNameHash();
};

class ChildTree
{
public:
    BlendTreeType type = BlendTreeType::Simple1D;
    std::string blendParameter;
    // Carried, not read.
    std::string blendParameterY;
    std::vector<float> thresholds;
    std::vector<float> weights;
    std::vector<ChildTree*> childTrees;
    std::vector<std::int32_t> treeLocalIDs;
    std::vector<ChildClip*> childClips;
    std::vector<std::int32_t> clipLocalIDs;
    std::vector<float> temp_sumWeights;
    std::unordered_map<std::string, int> parameterNameToID;
    bool m_parameterNameToIDBuilt = false;
    std::unordered_map<std::int32_t, int> clipNameToClipNames;
    bool m_clipNameToClipNamesBuilt = false;

    void AddChild(ChildTree* child, std::int32_t localID);
    void AddClip(ChildClip* clip, std::int32_t localID);
    // Throws std::logic_error for a node type other than Simple1D.
    void CalculateWeights(const LitFloatParameters& floatParameters,
                          const std::vector<std::string>& parameterNames,
                          const std::vector<float>& eachParamSumWeight);
    static void Calculate1DWeight(float value, const std::vector<float>& thresholds,
                                  std::vector<float>& weights);
    void CollectWeights(const std::vector<std::string>& clipNames, std::vector<float>& clipWeights);
};

// A node position; it carries no behaviour.
struct PosInTree
{
    std::int32_t treeIndex = 0;
    std::int32_t localIndex = 0;
};

class LitBlendTreeSerialization
{
public:
    std::vector<std::shared_ptr<ChildTree>> childTrees;
    std::vector<std::int32_t> parentTreeIDs;
    std::vector<std::int32_t> treeLocalIDs;
    std::vector<std::shared_ptr<ChildClip>> childClips;
    std::vector<std::int32_t> clipParentID;
    std::vector<std::int32_t> clipLocalIDs;
    std::vector<float> clipWeights;
    std::vector<std::string> parametersNames;
    std::vector<float> parametersWeights;
    std::vector<std::string> m_clipNames;
    bool m_clipNamesBuilt = false;
    std::string lastClipName;
    // The scene object named in data errors.
    std::string m_ownerName;

    // A null list logs "parameter null".
    void CalculateWeights(const LitFloatParameters* floatParameters);
    void CrossFade(Ostrel::Animation& clipPlayer, float fadeLength);
    void ApplyWeight(Ostrel::Animation& clipPlayer);
    void Stop(Ostrel::Animation& clipPlayer, float fadeLength);
    float GetNormalizedTime(const Ostrel::Animation& clipPlayer) const;
    void SetNormalizedTime(Ostrel::Animation& clipPlayer, float time);
    std::vector<Ostrel::AnimationClip*> GetClips() const;
    const std::vector<std::string>& GetClipNames();
    const std::vector<std::string>& clipNames() { return GetClipNames(); }
    bool IsAssembled() const;
    void AssembleTrees();
    // Each clip of the tree's clip states set to speed (Part of the speed
    // property); a missing clip state is logged.
    void SetSpeed(Ostrel::Animation& clipPlayer, float speed);

private:
    void HandWeights(Ostrel::Animation& clipPlayer, float fadeLength, bool crossFade);
};

// The tools' form of a tree; nothing evaluates it at run time.
class LitAnimatorBlendTree
{
public:
    std::string blendParameter;
    std::string blendParameterY;
    BlendTreeType blendType = BlendTreeType::Simple1D;
    std::vector<std::pair<Ostrel::Handle<Ostrel::AnimationClip>, float>> childClips;
    std::vector<std::int32_t> clipParentID;
    std::vector<std::pair<std::shared_ptr<LitAnimatorBlendTree>, float>> childTrees;
    std::int32_t parentTreeID = -1;
    float normalizedTime = 0.0f;
    bool isTopBlendTree = false;
    std::vector<std::string> clipNames;
    std::vector<float> clipWeights;

    std::vector<Ostrel::AnimationClip*> GetClips() const;
    std::vector<std::string> GetClipNames() const;
};
