// AnimatorStateLogger: a state-machine behaviour that reports, as warnings,
// the states of the hero's animator as they are entered and left. Only the
// animator whose scene object's parent is named "HostPlayer" is reported.
#pragma once

#include "platform/engine/StateMachineBehaviour.h"

#include <string>

class AnimatorStateLogger : public Ostrel::StateMachineBehaviour
{
public:
    // The text shown for the state.
    std::string ShowName;

    void OnStateEnter(Ostrel::Animator& animator, const Ostrel::AnimatorStateInfo& stateInfo,
                      int layerIndex) override;
    void OnStateExit(Ostrel::Animator& animator, const Ostrel::AnimatorStateInfo& stateInfo,
                     int layerIndex) override;

private:
    void Report(const char* what, Ostrel::Animator& animator, const Ostrel::AnimatorStateInfo& stateInfo,
                int layerIndex) const;
};
