// Enabling and routine control of behaviours.
#include "platform/engine/Behaviour.h"

#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Lifecycle.h"
#include "platform/engine/SceneObject.h"

namespace Ostrel
{

// Stores the enabled flag and passes routine requests to the engine's routine list with this
// behaviour as their owner. SetEnabled changes the flag before Lifecycle::Sync runs, and skips
// both when the value is the same.
void Behaviour::SetEnabled(bool enabled)
{
    if (m_enabled == enabled)
    {
        return;
    }
    m_enabled = enabled;
    Lifecycle::Sync(this);
}

bool Behaviour::IsActiveAndEnabled() const
{
    // Without a scene object the null test ends the expression with false.
    return m_enabled && GetSceneObject() != nullptr && GetSceneObject()->ActiveInHierarchy();
}

RoutineHandle Behaviour::StartRoutine(Routine routine)
{
    // The destruction tests come first, so the scene object is asked only for a behaviour not
    // being torn down.
    if (IsDestroyed() || IsBeingDestroyed() || !GetSceneObject()->ActiveInHierarchy())
    {
        EngineLog::LogError("Routine couldn't be started because the scene object '" + Name() +
                            "' is inactive");
        return {};
    }
    return Engine::Instance().m_routines.Start(this, std::move(routine));
}

void Behaviour::StopRoutine(const RoutineHandle& handle)
{
    Engine::Instance().m_routines.Stop(this, handle);
}

void Behaviour::StopAllRoutines()
{
    Engine::Instance().m_routines.StopAll(this);
}

} // namespace Ostrel
