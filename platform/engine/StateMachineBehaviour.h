// StateMachineBehaviour: a callback object attached to states of an animator
// controller. The animator that plays the controller calls OnStateEnter when
// one of those states becomes the current state of a layer (at the
// evaluation that makes it current, the default states at the first
// evaluation after initialisation) and OnStateExit when it stops being
// current. The callbacks may change the animator, disable it or destroy it.
// Main thread only.
#pragma once

namespace Ostrel
{

class Animator;
struct AnimatorStateInfo;

class StateMachineBehaviour
{
public:
    virtual ~StateMachineBehaviour() = default;

    virtual void OnStateEnter(Animator& /*animator*/, const AnimatorStateInfo& /*stateInfo*/,
                              int /*layerIndex*/)
    {
    }
    virtual void OnStateExit(Animator& /*animator*/, const AnimatorStateInfo& /*stateInfo*/,
                             int /*layerIndex*/)
    {
    }
};

} // namespace Ostrel
