// The member list of the animation step and the step itself.
#include "platform/engine/AnimationPhase.h"

#include "platform/engine/Behaviour.h"
#include "platform/engine/Lifecycle.h"

#include <algorithm>
#include <cstddef>

namespace Ostrel
{

// Keeps the behaviours that animate in one list and calls each one's step function once per run.
// The flag is true while Run walks the list by index, and entries must not be erased then: Leave
// empties a handle in place, and Compact drops the empty ones afterwards.
bool AnimationPhase::s_running = false;

std::vector<AnimationPhase::Member>& AnimationPhase::Members()
{
    static std::vector<Member> s_members;
    return s_members;
}

// A member that left during the running step no longer matches its emptied entry, so joining again
// puts it at the end.
void AnimationPhase::Join(Behaviour& member, Advance advance)
{
    std::vector<Member>& members = Members();
    for (Member& m : members)
    {
        if (m.behaviour.Get() == &member)
        {
            m.advance = advance;
            return;
        }
    }
    members.push_back(Member{Handle<Behaviour>(&member), advance});
}

void AnimationPhase::Leave(const Behaviour& member)
{
    // Only cleared here: the step may be walking the list.
    for (Member& m : Members())
    {
        if (m.behaviour.Get() == &member)
            m.behaviour = Handle<Behaviour>();
    }
    if (!s_running)
        Compact();
}

void AnimationPhase::Compact()
{
    std::erase_if(Members(), [](const Member& m) { return m.behaviour.Get() == nullptr; });
}

bool AnimationPhase::IsMember(const Behaviour& member)
{
    const std::vector<Member>& members = Members();
    return std::any_of(members.begin(), members.end(),
                       [&member](const Member& m) { return m.behaviour.Get() == &member; });
}

// Emptied entries may still be in the list, so its size would count too many.
int AnimationPhase::MemberCount()
{
    const std::vector<Member>& members = Members();
    return static_cast<int>(std::count_if(members.begin(), members.end(),
                                          [](const Member& m) { return m.behaviour.Get() != nullptr; }));
}

void AnimationPhase::Run(float deltaTime)
{
    // By index over the members at the start: a step may make members join
    // (appended) or leave (cleared in place).
    s_running = true;
    const std::size_t count = Members().size();
    for (std::size_t i = 0; i < count; ++i)
    {
        // Copied, because a member joining during the call may reallocate the vector.
        const Member m = Members()[i];
        Behaviour* b = m.behaviour.Get();
        if (b == nullptr || !Lifecycle::IsFrameCallable(b))
            continue;
        try
        {
            m.advance(*b, deltaTime);
        }
        catch (...)
        {
            // Caught per member, so that one failing step neither skips the others nor leaves
            // s_running set.
            Lifecycle::LogCallbackException(std::current_exception());
        }
    }
    s_running = false;
    Compact();
}

void AnimationPhase::Reset()
{
    Members().clear();
}

} // namespace Ostrel
