// The game core's construction, frame step, auto-connect and reset.
#include "host/KTGame.h"

#include "host/StopGameCleaner.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Time.h"

#include <algorithm>

namespace
{
[[maybe_unused]] const bool s_resetRegistered = StopGameCleaner::Register(&KTGame::ClearStaticState);
} // namespace

KTGame& KTGame::Instance()
{
    if (!m_instance)
        m_instance = std::make_unique<KTGame>();
    return *m_instance;
}

KTGame::KTGame() = default;

bool KTGame::Tick(float fDeltaTime)
{
    if (!InputCtrl.Tick(fDeltaTime))
        Ostrel::EngineLog::Log("Failed to tick input control");
    TimeMgr.Tick(fDeltaTime);
    return true;
}

void KTGame::InitAutoConnect()
{
    AutoConnectChecker.EventTrigger = [this] { AutoConnect(); };
    AutoConnectChecker.Restart();
    AutoConnectChecker.SetLoop(true);
}

void KTGame::UpdateAutoConnect()
{
    const float now = Ostrel::Time::RealtimeSinceStartup();
    const float dt = m_fLastRealtimeSinceStartup == 0.0f ? 0.0f : now - m_fLastRealtimeSinceStartup;
    AutoConnectTTL = std::max(AutoConnectTTL - dt, 0.0f);
    AutoConnectChecker.Tick(dt);
    m_fLastRealtimeSinceStartup = now;
}

void KTGame::ClearStaticState()
{
    m_instance.reset();
}
