// LitAnimatorXml: reads a light-weight animator's machine (its source
// paths, parameters and layers with their states, transitions, conditions
// and flattened blend trees) from the XML setting that object templates
// carry. Elements and attributes take the records' field names:
//   <LitAnimator sourceAnimatorPath=".." sourceAvatorPath="..">
//     <parameters><LitAnimatorParameter type="Trigger" name="Jump"
//       defaultBool="false" defaultFloat="0" defaultInt="0"/>...</parameters>
//     <layers><LitAnimatorLayer name="Base Layer">
//       <stateMachine defaultState="0">  (an index into states; -1 none)
//         <states><LitAnimatorState name="Idle" clip="idle">
//           <transitions><LitAnimatorStateTransition destinationStateID="1"
//             hasExitTime=".." exitTime=".." hasFixedDuration=".."
//             duration=".." offset=".." interruptionSource="None"
//             canTransitionToSelf=".." isExit="..">
//             <conditions><LitAnimatorCondition mode="If" threshold="0"
//               parameter="Jump"/></conditions>
//           </LitAnimatorStateTransition></transitions>
//           <m_tree><LitBlendTreeSerialization parentTreeIDs="-1,0"
//             treeLocalIDs="0,1" clipParentID="0,0" clipLocalIDs="0,1"
//             parametersNames="Speed">
//             <childTrees><ChildTree type="Simple1D" blendParameter="Speed"
//               blendParameterY="" thresholds="0,1"/></childTrees>
//             <childClips><ChildClip clip="walk"/></childClips>
//           </LitBlendTreeSerialization></m_tree>
//         </LitAnimatorState>...</states>
//         <anyStateTransitions>...</anyStateTransitions>
//       </stateMachine></LitAnimatorLayer>...</layers>
//   </LitAnimator>
// In a list, <null/> is a null element. Enumerations are given by their
// enumerator names or their numbers; booleans as true/false or 1/0; lists of
// numbers or names joined by ",". Clips are named and resolved by the
// caller's function. Anything else (an unknown element or attribute, a
// number that does not read, an unknown enum value, a clip that the
// function does not find) is refused with std::invalid_argument.
#pragma once

#include "anim/LitAnimatorMachine.h"
#include "anim/LitAnimatorTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Ostrel
{
class AnimationClip;
}

struct LitAnimatorData
{
    std::string sourceAnimatorPath;
    std::string sourceAvatorPath;
    std::vector<std::shared_ptr<LitAnimatorLayer>> layers;
    LitAnimatorParameters parameters;
};

class LitAnimatorXml
{
public:
    // Null for a name it does not know.
    using ClipResolver = std::function<Ostrel::AnimationClip*(const std::string& name)>;

    static LitAnimatorData Read(std::string_view xml, const ClipResolver& resolveClip);
};
