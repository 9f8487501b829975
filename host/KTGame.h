// KTGame: the game core, a plain object made on first use. It owns the input
// controller and the time manager and ticks them every frame, and holds the
// auto-connect countdown. Its reset, registered with StopGameCleaner, drops
// it when the game stops, so the next use makes a new one. Main thread only.
#pragma once

#include "host/KTCounter.h"
#include "host/KTTimeManager.h"
#include "ui/KTInputCtrl.h"

#include <memory>

class KTGame
{
public:
    // The game core, made on first use.
    static KTGame& Instance();

    KTGame();

    // Ticks the input controller (its failure is logged) and then the time
    // manager's cool-downs. Always true.
    bool Tick(float fDeltaTime);
    bool LateTick(float /*fDeltaTime*/) { return true; }
    bool Render() { return true; }

    // Makes the auto-connect checker loop from zero with AutoConnect as its
    // callback.
    void InitAutoConnect();
    // Counts AutoConnectTTL down by the engine time passed since the last
    // update (none on the first) and ticks the checker with it.
    void UpdateAutoConnect();
    // The checker's callback: nothing to do.
    void AutoConnect() {}

    // The registered reset: forgets the game core.
    static void ClearStaticState();

    KTInputCtrl InputCtrl;
    KTTimeManager TimeMgr;
    KTCounter AutoConnectChecker{2.0f};
    // Seconds; the game session holds game-data sends while it is above 0.
    float AutoConnectTTL = 0.0f;

private:
    static inline std::unique_ptr<KTGame> m_instance;

    float m_fLastRealtimeSinceStartup = 0.0f;
};
