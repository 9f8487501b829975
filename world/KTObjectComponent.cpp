// The timer part of the world-object component.
#include "world/KTObjectComponent.h"

#include "luabridge/LuaBind.h"
#include "platform/engine/EngineLog.h"
#include "util/StopGameCleaner.h"

#include <exception>

namespace
{
const bool s_registeredReset = StopGameCleaner::Register(&KTObjectComponent::ClearStaticState);
} // namespace

int KTObjectComponent::AddTimer(float ttl, bool bOnce, int cb, int cbparam)
{
    return KTTimerList::ForOwner(m_TimerList, GetSceneObject()).AddTimer(ttl, bOnce, cb, cbparam, false);
}

void KTObjectComponent::RemoveTimer(int id)
{
    if (m_TimerList)
        m_TimerList->RemoveTimer(id);
}

void KTObjectComponent::ResetTimer(int id)
{
    if (m_TimerList)
        m_TimerList->ResetTimer(id);
}

void KTObjectComponent::Update()
{
    KTTimerList::TickLogged(m_TimerList.get());
}

void KTObjectComponent::OnDestroy()
{
    (void)s_registeredReset;
    if (m_isQuiting || !m_TimerList)
        return;
    try
    {
        m_TimerList->Clear();
        KTTimerList::UnregisterTimerList(m_TimerList.get());
    }
    catch (const std::exception& e)
    {
        Ostrel::EngineLog::LogException(e.what());
    }
}

KT_BIND_CLASS(KTObjectComponent, Ostrel::Behaviour, "KTObjectComponent", true,
              LuaBind::Method<&KTObjectComponent::AddTimer>("AddTimer"),
              LuaBind::Method<&KTObjectComponent::RemoveTimer>("RemoveTimer"),
              LuaBind::Method<&KTObjectComponent::ResetTimer>("ResetTimer"),
              LuaBind::StaticMethod<&KTObjectComponent::ClearStaticState>("ClearStaticState"));
