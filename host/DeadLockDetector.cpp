// The dead-lock watchdog's thread, its beat and its process-exit join.
#include "host/DeadLockDetector.h"

#include "host/ANativeRuntime.h"
#include "host/EntryPoint.h"
#include "platform/base/SaturatingCast.h"
#include "platform/engine/EngineLog.h"
#include "platform/services/NativeRuntimeExports.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace
{

// The thread and what ends it early; joined when the process exits.
struct WatchdogThread
{
    // Guards stop alone. The clock and sleep are read without it, so they may be replaced only
    // while no thread runs.
    std::mutex lock;
    std::condition_variable wake;
    bool stop = false;
    std::thread thread;
    DeadLockDetector::ClockFunc clock;
    DeadLockDetector::SleepFunc sleep;

    ~WatchdogThread() { DeadLockDetector::Shutdown(); }
};

WatchdogThread& Watchdog()
{
    // Built on first use and destroyed at process exit, which is what runs the joining destructor.
    static WatchdogThread s_watchdog;
    return s_watchdog;
}

bool StopRequested()
{
    WatchdogThread& watchdog = Watchdog();
    std::lock_guard<std::mutex> guard(watchdog.lock);
    return watchdog.stop;
}

} // namespace

void DeadLockDetector::Start(float threshhold, float interval, bool crashOnDeadLock)
{
    if (running.load())
        return;
    WatchdogThread& watchdog = Watchdog();
    // Assigning to a std::thread that is still joinable would terminate the process, so the old
    // one is joined first.
    if (watchdog.thread.joinable())
        watchdog.thread.join(); // a thread that has ended after a confirmed dead lock
    running.store(true);
    // NaN is tested by itself because every comparison with it is false and would let it through.
    deadlock_threshhold = std::isnan(threshhold) || threshhold <= 0.0f ? DefaultThreshold : threshhold;
    tick_interval = std::isnan(interval) || interval < MinTickInterval ? MinTickInterval : interval;
    m_crashOnDeadLock = crashOnDeadLock;
    current_tick_count.store(0);
    last_active_tick_count.store(current_tick_count.load());
    {
        // A Shutdown leaves stop set, and the new thread would then end at its first check.
        std::lock_guard<std::mutex> guard(watchdog.lock);
        watchdog.stop = false;
    }
    watchdog.thread = std::thread(&DeadLockDetector::ThreadFunc);
}

void DeadLockDetector::SetActive(bool bActive)
{
    active_flag.store(bActive);
}

void DeadLockDetector::Update()
{
    // The beat copies the counter instead of clearing it, so the watchdog thread stays the one
    // that advances it.
    last_active_tick_count.store(current_tick_count.load());
}

bool DeadLockDetector::IsDeadLockDetected()
{
    // The difference wraps instead of overflowing.
    const auto unbeaten =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(current_tick_count.load()) -
                                  static_cast<std::uint32_t>(last_active_tick_count.load()));
    // With 25 s and 0.1 s, 250 unbeaten ticks give 25.0, which is not above the threshold; the
    // 251st tick is the first to report a dead lock.
    return static_cast<float>(unbeaten) * tick_interval > deadlock_threshhold;
}

bool DeadLockDetector::ShouldCountTick()
{
    return active_flag.load() && !applicationPause.load();
}

double DeadLockDetector::getCurrentTime()
{
    const ClockFunc& clock = Watchdog().clock;
    if (clock)
        return clock();
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count()) /
           1000.0;
}

void DeadLockDetector::Sleep(int milliseconds)
{
    WatchdogThread& watchdog = Watchdog();
    // A replaced sleep gets no wake-up from Shutdown, so a stop is noticed only once it returns.
    if (watchdog.sleep)
    {
        watchdog.sleep(milliseconds);
        return;
    }
    std::unique_lock<std::mutex> guard(watchdog.lock);
    // The predicate makes a stop set before the wait end it at once, and keeps a spurious wake-up
    // from shortening it.
    watchdog.wake.wait_for(guard, std::chrono::milliseconds(milliseconds),
                           [&watchdog] { return watchdog.stop; });
}

void DeadLockDetector::ThreadFunc()
{
    for (;;)
    {
        if (StopRequested())
        {
            running.store(false);
            return;
        }
        if (active_flag.load() && IsDeadLockDetected())
        {
            Ostrel::EngineLog::LogWarning("DeadLockDetector, dead lock detected");
            ::lua_setup_hook_deadlock();
            // No ticks are counted during the grace, so the second check can change only through a
            // beat, which brings the difference back to zero and lets the loop go on.
            Sleep(GraceMilliseconds);
            // Goes back to the check at the top, which clears running and leaves without reaching
            // the crash.
            if (StopRequested())
                continue;
            if (IsDeadLockDetected())
                break;
        }
        const float interval = tick_interval;
        const double t0 = getCurrentTime();
        Sleep(TruncateSaturating<int>(interval * 1000.0f));
        const double t1 = getCurrentTime();
        // A sleep cut short does not count: at 0.1 s at least 0.05 s must have passed. An overlong
        // sleep still adds a single tick, so one long gap in this thread is not taken for a stall.
        if (t1 - t0 >= static_cast<double>(interval * 0.5f) && ShouldCountTick())
            current_tick_count.store(current_tick_count.load() + 1);
    }
    if (m_crashOnDeadLock)
    {
        Ostrel::EngineLog::LogError("DeadLockDetector, crash!");
        ANativeRuntime::exp_crash();
    }
    // Lets a later Start begin again; the ended thread stays joinable until that Start or Shutdown
    // joins it.
    running.store(false);
}

void DeadLockDetector::Attach(EntryPoint& entry)
{
    entry.m_onBeatDeadLockWatchdog = []
    {
        if (running.load())
            Update();
    };
    // Forwarded even while no watchdog runs, so one started during a pause already knows of it.
    entry.m_onPauseDeadLockWatchdog = [](bool paused) { SetApplicationPause(paused); };
}

void DeadLockDetector::SetTimeSource(ClockFunc clock, SleepFunc sleep)
{
    WatchdogThread& watchdog = Watchdog();
    watchdog.clock = std::move(clock);
    watchdog.sleep = std::move(sleep);
}

void DeadLockDetector::Shutdown()
{
    WatchdogThread& watchdog = Watchdog();
    {
        // Set under the lock so that Sleep cannot miss it between testing the predicate and
        // starting to wait.
        std::lock_guard<std::mutex> guard(watchdog.lock);
        watchdog.stop = true;
    }
    watchdog.wake.notify_all();
    // The join comes before the resets because the thread reads the threshold, interval and crash
    // switch without a lock.
    if (watchdog.thread.joinable())
        watchdog.thread.join();
    running.store(false);
    applicationPause.store(false);
    active_flag.store(true);
    current_tick_count.store(0);
    last_active_tick_count.store(0);
    deadlock_threshhold = DefaultThreshold;
    tick_interval = 0.1f;
    m_crashOnDeadLock = false;
}

void DeadLockDetector::SetTickCounts(std::int32_t current, std::int32_t lastActive)
{
    current_tick_count.store(current);
    last_active_tick_count.store(lastActive);
}
