// AnimationPhase: the frame's animation step. After the routines resumed
// after the updates and before the late updates, every member advances by
// the frame's game time step, in joining order. Behaviours that animate
// (the animator, clip players) join when they are enabled and leave when
// they are disabled; a member that is not active and enabled, or is marked
// for destruction, is passed over. Main thread only.
#pragma once

#include "platform/engine/Handle.h"

#include <vector>

namespace Ostrel
{

class Behaviour;

class AnimationPhase
{
public:
    using Advance = void (*)(Behaviour& member, float deltaTime);

    // A member joins once; joining again keeps its place and takes the new
    // step.
    static void Join(Behaviour& member, Advance advance);
    static void Leave(const Behaviour& member);
    static bool IsMember(const Behaviour& member);
    static int MemberCount();

private:
    friend class Engine;

    struct Member
    {
        Handle<Behaviour> behaviour;
        Advance advance;
    };

    // Members that join during the step advance from the next frame; those
    // that leave or are destroyed during it are skipped.
    static void Run(float deltaTime);
    static void Reset();
    static void Compact();
    static std::vector<Member>& Members();

    static bool s_running;
};

} // namespace Ostrel
