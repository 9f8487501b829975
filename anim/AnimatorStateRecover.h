// AnimatorStateRecover: keeps the engine animator of its scene object going
// across a disable and enable (a hidden object shown again): on disable it
// saves the listed parameters and each layer's state (the next one during a
// transition, or the state a script began by name this frame), on enable
// it writes them back and plays the saved states at once. A saved record is
// used once. Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/AnimatorController.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Ostrel
{
class Animator;
}

namespace OstrelAssist
{

struct ControllerParameters
{
    ControllerParameters() = default;
    // The parameter's type, name, hash and defaults.
    explicit ControllerParameters(const Ostrel::AnimatorControllerParameter& parameter);

    Ostrel::AnimatorControllerParameterType type = Ostrel::AnimatorControllerParameterType::Float;
    bool savedBool = false;
    float savedFloat = 0.0f;
    int savedInt = 0;
    std::string name;
    std::int32_t nameHash = 0;
};

struct MyAnimatorStateInfo
{
    // Frame of the record; 0: never.
    int savedFrame = 0;
    std::int32_t fullPathHash = 0;
    // Set only by OnBeginPlay.
    std::string name;
    float normalizedTime = 0.0f;
};

class AnimatorStateRecover : public Ostrel::Behaviour
{
public:
    std::vector<ControllerParameters> parameters;
    // State names, for the debugger's name table.
    std::vector<std::string> StateNames;

    void EnableRecover(bool enable);
    void OnBeginPlay(int layerIndex, const std::string& stateName, float normalizedStartTime);

    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name);
    void SetFloat(const std::string& name, float value);
    float GetFloat(const std::string& name);
    void SetInteger(const std::string& name, int value);
    int GetInteger(const std::string& name);

    const std::vector<MyAnimatorStateInfo>& LayerInfos() const { return m_layerInfos; }
    bool HasSavedValue() const { return m_hasSavedValue; }

protected:
    void OnEnable() override;
    void OnDisable(Ostrel::DisableReason reason) override;

private:
    Ostrel::Animator* FindAnimator();
    // The animator when it is initialised, else null.
    Ostrel::Animator* InitializedAnimator();
    // The listed parameter with that hash (the first of equal hashes), or
    // null.
    ControllerParameters* FindParameter(std::int32_t nameHash);
    void Save();
    void Recover();

    Ostrel::Handle<Ostrel::Animator> m_animator;
    std::unordered_map<std::int32_t, std::size_t> m_parameterSearchMap;
    bool m_parameterSearchMapBuilt = false;
    std::vector<MyAnimatorStateInfo> m_layerInfos;
    bool m_hasSavedValue = false;
    bool m_enableRecover = true;
};

} // namespace OstrelAssist

KT_HOST_TYPE(OstrelAssist::AnimatorStateRecover);
