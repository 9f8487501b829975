// The engine animator's state saver and its Lua description.
#include "anim/AnimatorStateRecover.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/engine/Animator.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"

#include <algorithm>

namespace OstrelAssist
{

using Ostrel::AnimatorControllerParameterType;

// Carries an animator's parameters and layer states over a disable and enable, in two stores: the
// parameters list and one record per layer. OnDisable fills them through Save, and OnEnable
// replays them through Recover, which then clears the saved mark. The setters write to the
// initialised animator and to the listed parameter, and the getters fall back on the list when no
// initialised animator is there. OnBeginPlay writes a layer's record by state name, and a Save in
// the same frame leaves that record alone.
ControllerParameters::ControllerParameters(const Ostrel::AnimatorControllerParameter& parameter)
    : type(parameter.type), savedBool(parameter.defaultBool), savedFloat(parameter.defaultFloat),
      savedInt(parameter.defaultInt), name(parameter.name), nameHash(parameter.NameHash())
{
}

Ostrel::Animator* AnimatorStateRecover::FindAnimator()
{
    // Searched again whenever the handle is empty, so an animator added late, or one that takes
    // the place of a destroyed one, is still found.
    if (m_animator.Get() == nullptr && GetSceneObject() != nullptr)
        m_animator = GetSceneObject()->GetComponent<Ostrel::Animator>();
    return m_animator.Get();
}

Ostrel::Animator* AnimatorStateRecover::InitializedAnimator()
{
    Ostrel::Animator* animator = FindAnimator();
    return animator != nullptr && animator->IsInitialized() ? animator : nullptr;
}

ControllerParameters* AnimatorStateRecover::FindParameter(std::int32_t nameHash)
{
    // The map is built at the first lookup and not rebuilt, so the list's hashes and order must be
    // settled by then. It holds positions, not pointers, so a reallocation of the vector does no
    // harm; the range check below covers a list that has shrunk since.
    if (!m_parameterSearchMapBuilt)
    {
        for (std::size_t i = 0; i < parameters.size(); ++i)
            m_parameterSearchMap.emplace(parameters[i].nameHash, i);
        m_parameterSearchMapBuilt = true;
    }
    const auto found = m_parameterSearchMap.find(nameHash);
    return found != m_parameterSearchMap.end() && found->second < parameters.size()
               ? &parameters[found->second]
               : nullptr;
}

void AnimatorStateRecover::OnDisable(Ostrel::DisableReason /*reason*/)
{
    if (m_enableRecover)
        Save();
}

void AnimatorStateRecover::OnEnable()
{
    if (m_enableRecover)
        Recover();
}

void AnimatorStateRecover::Save()
{
    Ostrel::Animator* animator = InitializedAnimator();
    // Leaving here changes nothing: an earlier record and its saved mark stay as they were.
    if (animator == nullptr || animator->GetRuntimeAnimatorController() == nullptr)
        return;
    for (ControllerParameters& parameter : parameters)
    {
        switch (parameter.type)
        {
        case AnimatorControllerParameterType::Float:
            parameter.savedFloat = animator->GetFloat(parameter.nameHash);
            break;
        case AnimatorControllerParameterType::Int:
            parameter.savedInt = animator->GetInteger(parameter.nameHash);
            break;
        case AnimatorControllerParameterType::Bool:
            parameter.savedBool = animator->GetBool(parameter.nameHash);
            break;
        // There is no saved field for triggers, so neither Save nor Recover handles them.
        case AnimatorControllerParameterType::Trigger:
            break;
        }
    }
    const int layerCount = animator->LayerCount();
    // A changed layer count discards the old records, names from OnBeginPlay included, because
    // assign replaces every element.
    if (static_cast<int>(m_layerInfos.size()) != layerCount)
        m_layerInfos.assign(static_cast<std::size_t>(layerCount), MyAnimatorStateInfo{});
    // At frame 100 a record stamped 100 is kept and one stamped 99 is overwritten. A stamp of 0 is
    // tested apart, so an unused record is filled even at frame 0.
    const int frame = Ostrel::Time::FrameCount();
    for (int layer = 0; layer < layerCount; ++layer)
    {
        MyAnimatorStateInfo& info = m_layerInfos[static_cast<std::size_t>(layer)];
        // A record of this frame (a state begun by name) stands.
        if (info.savedFrame != 0 && info.savedFrame >= frame)
            continue;
        // A zero hash is taken to mean that no transition is running. Otherwise the target is
        // recorded, so that recovery lands in the state being entered and not in the one being
        // left.
        const Ostrel::AnimatorStateInfo next = animator->GetNextAnimatorStateInfo(layer);
        const Ostrel::AnimatorStateInfo state =
            next.fullPathHash != 0 ? next : animator->GetCurrentAnimatorStateInfo(layer);
        info.savedFrame = frame;
        info.fullPathHash = state.fullPathHash;
        info.normalizedTime = state.normalizedTime;
        // Recover prefers a name to a hash, so a name left by an earlier OnBeginPlay would
        // displace the state just recorded.
        info.name.clear();
    }
    m_hasSavedValue = true;
}

void AnimatorStateRecover::Recover()
{
    Ostrel::Animator* animator = InitializedAnimator();
    if (animator == nullptr || animator->GetRuntimeAnimatorController() == nullptr || !m_hasSavedValue)
        return;
    // Save reads by nameHash but this loop writes by name, so the two fields of an entry must
    // agree.
    for (const ControllerParameters& parameter : parameters)
    {
        switch (parameter.type)
        {
        case AnimatorControllerParameterType::Float:
            animator->SetFloat(parameter.name, parameter.savedFloat);
            break;
        case AnimatorControllerParameterType::Int:
            animator->SetInteger(parameter.name, parameter.savedInt);
            break;
        case AnimatorControllerParameterType::Bool:
            animator->SetBool(parameter.name, parameter.savedBool);
            break;
        case AnimatorControllerParameterType::Trigger:
            break;
        }
    }
    const int layerCount = animator->LayerCount();
    if (static_cast<int>(m_layerInfos.size()) != layerCount)
        Ostrel::EngineLog::LogWarning(
            "LoadState layer count dismatch, animator.layerCount: " + std::to_string(layerCount) +
            ", m_layerInfos.Length: " + std::to_string(m_layerInfos.size()) +
            ", on SceneObject: " + GetSceneObject()->Name());
    // After the warning, the layers both sides have are still restored: with 3 layers and 2
    // records, layers 0 and 1 are played and layer 2 is left as it is.
    const int common = std::min(layerCount, static_cast<int>(m_layerInfos.size()));
    for (int layer = 0; layer < common; ++layer)
    {
        const MyAnimatorStateInfo& info = m_layerInfos[static_cast<std::size_t>(layer)];
        // A record with neither name nor hash, such as one added by the resize in OnBeginPlay,
        // plays nothing.
        if (!info.name.empty())
            animator->Play(info.name, layer, info.normalizedTime);
        else if (info.fullPathHash != 0)
            animator->Play(info.fullPathHash, layer, info.normalizedTime);
    }
    // Without a new save, the next enable restores nothing. The layer records themselves remain,
    // with their frame stamps.
    m_hasSavedValue = false;
    // A step of zero seconds lets the animator take up the written values and states now, without
    // moving their time on; it has to follow both loops.
    animator->Update(0.0f);
}

// Only notes the state; it plays nothing and does not set the saved mark. The record is used if
// Save runs in this same frame, or if a save is already pending, whose state for this layer it
// then replaces.
void AnimatorStateRecover::OnBeginPlay(int layerIndex, const std::string& stateName,
                                       float normalizedStartTime)
{
    if (Ostrel::Animator* animator = InitializedAnimator())
    {
        const int layerCount = animator->LayerCount();
        // Unlike the assign in Save, resize keeps the records of the other layers. Without an
        // initialised animator the present size decides which layers are accepted.
        if (static_cast<int>(m_layerInfos.size()) != layerCount)
            m_layerInfos.resize(static_cast<std::size_t>(layerCount));
    }
    if (layerIndex < 0 || layerIndex >= static_cast<int>(m_layerInfos.size()))
        return;
    MyAnimatorStateInfo& info = m_layerInfos[static_cast<std::size_t>(layerIndex)];
    info.savedFrame = Ostrel::Time::FrameCount();
    info.fullPathHash = 0;
    info.name = stateName;
    info.normalizedTime = normalizedStartTime;
}

void AnimatorStateRecover::EnableRecover(bool enable)
{
    m_enableRecover = enable;
    // A pending save is dropped too, so switching recovery off and on again before the next enable
    // does not bring it back.
    if (!enable)
        m_hasSavedValue = false;
}

// The animator is written only when initialised, the list only when it has the name. A value set
// without an initialised animator thus waits in the list, where the getter finds it and a Recover
// with a pending save applies it.
void AnimatorStateRecover::SetBool(const std::string& name, bool value)
{
    const std::int32_t hash = Ostrel::Animator::StringToHash(name);
    if (Ostrel::Animator* animator = InitializedAnimator())
        animator->SetBool(hash, value);
    if (ControllerParameters* parameter = FindParameter(hash))
        parameter->savedBool = value;
}

// An initialised animator has the last word. Without one the answer is the listed value, which
// starts as the parameter's default when the entry was built from one; an unlisted name gives
// false.
bool AnimatorStateRecover::GetBool(const std::string& name)
{
    const std::int32_t hash = Ostrel::Animator::StringToHash(name);
    if (Ostrel::Animator* animator = InitializedAnimator())
        return animator->GetBool(hash);
    const ControllerParameters* parameter = FindParameter(hash);
    return parameter != nullptr && parameter->savedBool;
}

void AnimatorStateRecover::SetFloat(const std::string& name, float value)
{
    const std::int32_t hash = Ostrel::Animator::StringToHash(name);
    if (Ostrel::Animator* animator = InitializedAnimator())
        animator->SetFloat(hash, value);
    // The parameter's type is not compared: on an entry that is not a Float this fills a field
    // that Save and Recover pass over.
    if (ControllerParameters* parameter = FindParameter(hash))
        parameter->savedFloat = value;
}

float AnimatorStateRecover::GetFloat(const std::string& name)
{
    const std::int32_t hash = Ostrel::Animator::StringToHash(name);
    if (Ostrel::Animator* animator = InitializedAnimator())
        return animator->GetFloat(hash);
    const ControllerParameters* parameter = FindParameter(hash);
    // Here 0 can mean a stored zero or an unlisted name.
    return parameter != nullptr ? parameter->savedFloat : 0.0f;
}

void AnimatorStateRecover::SetInteger(const std::string& name, int value)
{
    const std::int32_t hash = Ostrel::Animator::StringToHash(name);
    if (Ostrel::Animator* animator = InitializedAnimator())
        animator->SetInteger(hash, value);
    if (ControllerParameters* parameter = FindParameter(hash))
        parameter->savedInt = value;
}

int AnimatorStateRecover::GetInteger(const std::string& name)
{
    const std::int32_t hash = Ostrel::Animator::StringToHash(name);
    if (Ostrel::Animator* animator = InitializedAnimator())
        return animator->GetInteger(hash);
    const ControllerParameters* parameter = FindParameter(hash);
    return parameter != nullptr ? parameter->savedInt : 0;
}

} // namespace OstrelAssist

using OstrelAssist::AnimatorStateRecover;

// Save and Recover are not bound, so scripts steer them only through EnableRecover, OnBeginPlay
// and the values they set.
KT_BIND_CLASS(AnimatorStateRecover, Ostrel::Behaviour, "OstrelAssist.AnimatorStateRecover", true,
              LuaBind::Method<&AnimatorStateRecover::EnableRecover>("EnableRecover"),
              LuaBind::Method<&AnimatorStateRecover::OnBeginPlay>("OnBeginPlay"),
              LuaBind::Method<&AnimatorStateRecover::SetBool>("SetBool"),
              LuaBind::Method<&AnimatorStateRecover::GetBool>("GetBool"),
              LuaBind::Method<&AnimatorStateRecover::SetFloat>("SetFloat"),
              LuaBind::Method<&AnimatorStateRecover::GetFloat>("GetFloat"),
              LuaBind::Method<&AnimatorStateRecover::SetInteger>("SetInteger"),
              LuaBind::Method<&AnimatorStateRecover::GetInteger>("GetInteger"));
