// AnimatorDebugger: shows, each frame, what every layer of the engine
// animator on its scene object plays (layer, weight, state, clips, time),
// naming states by the names an AnimatorStateRecover beside it lists, and
// with EnableStateLog logs each change of a layer's state. Main thread only.
#pragma once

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

struct showInfo
{
    std::string LayerName;
    std::string LayerWeight;
    std::string StateName;
    float length = 0.0f;
    float normalizedTime = 0.0f;
    std::vector<std::string> ClipNames;
};

class AnimatorDebugger : public Ostrel::Behaviour
{
public:
    bool EnableStateLog = false;
    std::vector<showInfo> showInfos;
    // State short-name hash -> name.
    std::unordered_map<std::int32_t, std::string> HashToStringDict;

protected:
    void Start() override;
    void Update() override;

private:
    Ostrel::Handle<Ostrel::Animator> m_animator;
};

} // namespace OstrelAssist
