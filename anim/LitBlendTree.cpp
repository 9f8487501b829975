// Assembly and weights of the animator's one-dimensional blend trees, and
// the hand-over of the weights to the clip player.
#include "anim/LitBlendTree.h"

#include "platform/engine/Animation.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/NameHash.h"

#include <algorithm>
#include <stdexcept>

using Ostrel::EngineLog;

namespace
{

// Turns the value of a float parameter into one weight per clip and hands these to the clip
// player. The nodes arrive as flat lists with parent indices; CalculateWeights links them on first
// use, goes down from node 0 to work out the weights and then collects them into clipWeights,
// parallel to GetClipNames. CrossFade and ApplyWeight hand over these stored weights, so
// CalculateWeights has to run before them. The links between nodes are raw pointers into objects
// held by the lists of LitBlendTreeSerialization, and the name lookups are built once and then
// reused.
constexpr float kMinBlendWeight = 0.01f;

// Faulty data is logged, not thrown: the caller skips the entry and goes on with the rest of the
// tree.
void LogDataError(const std::string& what, const std::string& owner)
{
    EngineLog::LogError("blend tree data error: " + what + " @ " + owner);
}

} // namespace

// Zero marks a hash not yet computed. While the clip is null the result is 0 and nothing is
// stored, so a clip set later is still picked up.
std::int32_t ChildClip::ClipNameHash()
{
    if (m_clipNameHash == 0)
    {
        if (const Ostrel::AnimationClip* c = clip.Get())
            m_clipNameHash = Ostrel::NameHash(c->Name());
    }
    return m_clipNameHash;
}

// Entry k of childTrees pairs with entry k of treeLocalIDs, so both must grow together. The local
// ID is the child's index into this node's weights, and so into its thresholds. The node does not
// own the child.
void ChildTree::AddChild(ChildTree* child, std::int32_t localID)
{
    childTrees.push_back(child);
    treeLocalIDs.push_back(localID);
}

void ChildTree::AddClip(ChildClip* clip, std::int32_t localID)
{
    childClips.push_back(clip);
    clipLocalIDs.push_back(localID);
}

// Works out this node's weights from the parameter it is named after, then goes on to the
// children. If no parameter has that name, the weights stay as the last call left them and the
// children are not visited.
void ChildTree::CalculateWeights(const LitFloatParameters& floatParameters,
                                 const std::vector<std::string>& parameterNames,
                                 const std::vector<float>& eachParamSumWeight)
{
    if (type != BlendTreeType::Simple1D)
        throw std::logic_error("blend tree type not implemented: " + std::to_string(static_cast<int>(type)));
    for (const LitAnimatorParameter* p : floatParameters)
    {
        if (p == nullptr || p->name != blendParameter)
            continue;
        if (!m_parameterNameToIDBuilt)
        {
            // emplace keeps the first index when a name occurs twice. The map is not rebuilt, so
            // later calls must pass the same names in the same order.
            for (std::size_t i = 0; i < parameterNames.size(); ++i)
                parameterNameToID.emplace(parameterNames[i], static_cast<int>(i));
            m_parameterNameToIDBuilt = true;
        }
        const auto found = parameterNameToID.find(p->name);
        if (found == parameterNameToID.end() ||
            static_cast<std::size_t>(found->second) >= eachParamSumWeight.size())
        {
            EngineLog::LogWarning("Can't find " + p->name + "   @ parameterNameToID");
            continue;
        }
        const int id = found->second;
        Calculate1DWeight(p->defaultFloat, thresholds, weights);
        // Scales the node's own split by the share its parent passed down. The root gets 1 for
        // each parameter, so its weights stay unchanged.
        for (float& w : weights)
            w *= eachParamSumWeight[static_cast<std::size_t>(id)];
        for (std::size_t k = 0; k < childTrees.size(); ++k)
        {
            // The scratch array needs one place per parameter. A child refills its own array and
            // not this one, so the values hold still while it runs.
            if (temp_sumWeights.size() != eachParamSumWeight.size())
                temp_sumWeights = std::vector<float>(eachParamSumWeight.size());
            const auto local = static_cast<std::size_t>(treeLocalIDs[k]);
            // A local ID beyond the thresholds gives weight 0 instead of reading past the end.
            const float weight = local < weights.size() ? weights[local] : 0.0f;
            for (std::size_t l = 0; l < temp_sumWeights.size(); ++l)
                temp_sumWeights[l] = eachParamSumWeight[l] * weight;
            // The child reads its own copy: this node's scratch array is
            // refilled for the next child.
            childTrees[k]->CalculateWeights(floatParameters, parameterNames, temp_sumWeights);
        }
    }
}

// Splits a total of 1 between the two thresholds around the value, which must be in ascending
// order. With thresholds 0, 1, 2 and value 1.25, the weights are 0, 0.75 and 0.25. A value outside
// the range gives the whole weight to the nearest end, and an empty list gives no weights.
void ChildTree::Calculate1DWeight(float value, const std::vector<float>& thresholds,
                                  std::vector<float>& weights)
{
    const std::size_t n = thresholds.size();
    if (weights.size() != n)
        weights = std::vector<float>(n);
    std::fill(weights.begin(), weights.end(), 0.0f);
    if (n == 0)
        return;
    if (n == 1 || value < thresholds[0])
    {
        weights[0] = 1.0f;
        return;
    }
    if (value > thresholds[n - 1])
    {
        weights[n - 1] = 1.0f;
        return;
    }
    for (std::size_t i = 0; i + 1 < n; ++i)
    {
        const float a = thresholds[i];
        const float b = thresholds[i + 1];
        if (a <= value && value <= b)
        {
            // Equal neighbours would divide by zero, so the first of them takes the full weight.
            const float w = a == b ? 1.0f : 1.0f - (value - a) / (b - a);
            weights[i] = w;
            weights[i + 1] = 1.0f - w;
            return;
        }
    }
    // Once the value lies between the first and last threshold, some neighbouring pair encloses
    // it, so only a NaN gets this far. The weights are then all 0.
    EngineLog::LogError("err, should not here");
}

// Needs the weights of CalculateWeights. Clips are matched by the hash of their name to a place in
// clipNames, which is also their place in clipWeights.
void ChildTree::CollectWeights(const std::vector<std::string>& clipNames, std::vector<float>& clipWeights)
{
    if (!childClips.empty())
    {
        if (!m_clipNameToClipNamesBuilt)
        {
            for (std::size_t i = 0; i < clipNames.size(); ++i)
                clipNameToClipNames.emplace(Ostrel::NameHash(clipNames[i]), static_cast<int>(i));
            m_clipNameToClipNamesBuilt = true;
        }
        for (std::size_t i = 0; i < childClips.size(); ++i)
        {
            const std::int32_t hash = childClips[i]->ClipNameHash();
            const auto found = clipNameToClipNames.find(hash);
            if (found == clipNameToClipNames.end())
            {
                EngineLog::LogWarning("can't find nameHash i: " + std::to_string(i) + "  " +
                                      std::to_string(hash) + " @clipNameToClipNames");
                continue;
            }
            const auto local = static_cast<std::size_t>(clipLocalIDs[i]);
            const auto index = static_cast<std::size_t>(found->second);
            if (index < clipWeights.size())
                clipWeights[index] = local < weights.size() ? weights[local] : 0.0f;
        }
    }
    for (ChildTree* child : childTrees)
        child->CollectWeights(clipNames, clipWeights);
}

// A root with at least one child or clip counts as assembled. This guards AssembleTrees, which
// appends and would double the links if it ran again.
bool LitBlendTreeSerialization::IsAssembled() const
{
    if (childTrees.empty() || childTrees[0] == nullptr)
        return false;
    return !childTrees[0]->childTrees.empty() || !childTrees[0]->childClips.empty();
}

// Links the flat lists into a tree. When the lists differ in length this is logged and only the
// part they have in common is used.
void LitBlendTreeSerialization::AssembleTrees()
{
    const std::size_t nodes = childTrees.size();
    if (parentTreeIDs.size() != nodes || treeLocalIDs.size() != nodes)
        LogDataError("node arrays of unequal length", m_ownerName);
    for (std::size_t i = 0; i < nodes && i < parentTreeIDs.size() && i < treeLocalIDs.size(); ++i)
    {
        const std::int32_t parent = parentTreeIDs[i];
        // A node with parent -1 is linked to nothing; weights are worked out from node 0 only.
        if (parent == -1)
            continue;
        // A parent at or after the node itself could make a cycle.
        if (parent < 0 || static_cast<std::size_t>(parent) >= i || childTrees[i] == nullptr ||
            childTrees[static_cast<std::size_t>(parent)] == nullptr || treeLocalIDs[i] < 0)
        {
            LogDataError("node " + std::to_string(i) + " has no valid parent", m_ownerName);
            continue;
        }
        childTrees[static_cast<std::size_t>(parent)]->AddChild(childTrees[i].get(), treeLocalIDs[i]);
    }
    const std::size_t clips = childClips.size();
    if (clipParentID.size() != clips || clipLocalIDs.size() != clips)
        LogDataError("clip arrays of unequal length", m_ownerName);
    for (std::size_t i = 0; i < clips && i < clipParentID.size() && i < clipLocalIDs.size(); ++i)
    {
        const std::int32_t parent = clipParentID[i];
        // Here the parent may be any existing node, whatever its position: a clip has no children
        // and cannot close a cycle.
        if (parent < 0 || static_cast<std::size_t>(parent) >= nodes || childClips[i] == nullptr ||
            childTrees[static_cast<std::size_t>(parent)] == nullptr || clipLocalIDs[i] < 0)
        {
            LogDataError("clip " + std::to_string(i) + " has no valid parent", m_ownerName);
            continue;
        }
        childTrees[static_cast<std::size_t>(parent)]->AddClip(childClips[i].get(), clipLocalIDs[i]);
    }
}

// Gives each clip name once, in the order of first use; this order fixes the places in
// clipWeights. The list is built on the first call, so clips that are null then stay out of it.
const std::vector<std::string>& LitBlendTreeSerialization::GetClipNames()
{
    if (!m_clipNamesBuilt)
    {
        for (const auto& child : childClips)
        {
            const Ostrel::AnimationClip* clip = child != nullptr ? child->clip.Get() : nullptr;
            if (clip == nullptr)
                continue;
            if (std::find(m_clipNames.begin(), m_clipNames.end(), clip->Name()) == m_clipNames.end())
                m_clipNames.push_back(clip->Name());
        }
        m_clipNamesBuilt = true;
    }
    return m_clipNames;
}

void LitBlendTreeSerialization::CalculateWeights(const LitFloatParameters* floatParameters)
{
    if (floatParameters == nullptr)
    {
        EngineLog::LogError("parameter null");
        return;
    }
    if (!IsAssembled())
        AssembleTrees();
    if (parametersWeights.size() != parametersNames.size())
        parametersWeights = std::vector<float>(parametersNames.size());
    // Reset on each call, since the root starts with the full share of 1 for each parameter.
    std::fill(parametersWeights.begin(), parametersWeights.end(), 1.0f);
    if (childTrees.empty() || childTrees[0] == nullptr)
    {
        EngineLog::LogError("rootTree missing");
        return;
    }
    const std::vector<std::string>& names = GetClipNames();
    if (clipWeights.size() != names.size())
        clipWeights = std::vector<float>(names.size());
    // The order matters: the first call fills the weights in the nodes, and the second copies them
    // out to the clips.
    childTrees[0]->CalculateWeights(*floatParameters, parametersNames, parametersWeights);
    childTrees[0]->CollectWeights(names, clipWeights);
}

// Common part of CrossFade and ApplyWeight. Only a cross-fade records lastClipName, which
// GetNormalizedTime reads.
void LitBlendTreeSerialization::HandWeights(Ostrel::Animation& clipPlayer, float fadeLength, bool crossFade)
{
    const std::vector<std::string>& names = GetClipNames();
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        const std::string& name = names[i];
        const float weight = i < clipWeights.size() ? clipWeights[i] : 0.0f;
        if (Ostrel::AnimationState* state = clipPlayer.GetState(name))
        {
            state->SetBlendMode(Ostrel::AnimationBlendMode::Blend);
            state->SetWeight(weight);
        }
        else
            EngineLog::Log("Can't Find clip: " + name);
        if (crossFade)
            clipPlayer.SyncLayer(0);
        // A weight of exactly 0.01 still blends. Below that, a clip that is playing is stopped
        // rather than kept running unseen.
        if (weight >= kMinBlendWeight)
        {
            clipPlayer.Blend(name, weight, fadeLength);
            if (crossFade)
                lastClipName = name;
        }
        else if (clipPlayer.IsPlaying(name))
            clipPlayer.Stop(name);
    }
}

void LitBlendTreeSerialization::CrossFade(Ostrel::Animation& clipPlayer, float fadeLength)
{
    HandWeights(clipPlayer, fadeLength, true);
}

void LitBlendTreeSerialization::ApplyWeight(Ostrel::Animation& clipPlayer)
{
    HandWeights(clipPlayer, 0.0f, false);
}

// Blends each clip towards 0 over fadeLength instead of cutting it off.
void LitBlendTreeSerialization::Stop(Ostrel::Animation& clipPlayer, float fadeLength)
{
    for (const std::string& name : GetClipNames())
        clipPlayer.Blend(name, 0.0f, fadeLength);
}

// Before the first cross-fade, or when the player has no such state, the answer is 1, as for a
// clip that has reached its end.
float LitBlendTreeSerialization::GetNormalizedTime(const Ostrel::Animation& clipPlayer) const
{
    if (lastClipName.empty())
        return 1.0f;
    const Ostrel::AnimationState* state = clipPlayer.GetState(lastClipName);
    return state != nullptr ? state->NormalizedTime() : 1.0f;
}

// Sets clips of weight 0 as well, so they are in step when their weight rises.
void LitBlendTreeSerialization::SetNormalizedTime(Ostrel::Animation& clipPlayer, float time)
{
    for (const std::string& name : GetClipNames())
    {
        if (Ostrel::AnimationState* state = clipPlayer.GetState(name))
            state->SetNormalizedTime(time);
        else
            EngineLog::Log("Can't Find clip: " + name);
    }
}

void LitBlendTreeSerialization::SetSpeed(Ostrel::Animation& clipPlayer, float speed)
{
    for (const std::string& name : GetClipNames())
    {
        if (Ostrel::AnimationState* state = clipPlayer.GetState(name))
            state->SetSpeed(speed);
        else
            EngineLog::LogWarning("missing clip: " + name + "  ");
    }
}

// Leaves out repeats by pointer, not by name, so two different clips of the same name are both
// returned.
std::vector<Ostrel::AnimationClip*> LitBlendTreeSerialization::GetClips() const
{
    std::vector<Ostrel::AnimationClip*> clips;
    for (const auto& child : childClips)
    {
        Ostrel::AnimationClip* clip = child != nullptr ? child->clip.Get() : nullptr;
        if (clip != nullptr && std::find(clips.begin(), clips.end(), clip) == clips.end())
            clips.push_back(clip);
    }
    return clips;
}

// Skips null clips and repeats; the thresholds paired with the clips play no part here.
std::vector<Ostrel::AnimationClip*> LitAnimatorBlendTree::GetClips() const
{
    std::vector<Ostrel::AnimationClip*> clips;
    for (const auto& [handle, threshold] : childClips)
    {
        Ostrel::AnimationClip* clip = handle.Get();
        if (clip != nullptr && std::find(clips.begin(), clips.end(), clip) == clips.end())
            clips.push_back(clip);
    }
    return clips;
}

// Follows the order of GetClips, so names[i] belongs to clip i. A name can occur twice if two
// clips share it.
std::vector<std::string> LitAnimatorBlendTree::GetClipNames() const
{
    std::vector<std::string> names;
    for (const Ostrel::AnimationClip* clip : GetClips())
        names.push_back(clip->Name());
    return names;
}
