// DeadLockDetector: the dead-lock watchdog. Once the scripts start it, a
// thread of its own counts ticks of a fixed interval, and the entry
// component's every frame beats it (the current tick count becomes the last
// active one). When more than the threshold's worth of ticks passes without
// a beat, it logs a warning, asks the native side to set up its Lua
// dead-lock hook and grants 4000 ms of grace; with still no beat the dead
// lock is confirmed: it crashes the process natively when configured so,
// and its thread ends. The pause state stops the counting, so time in the
// background is never a stall. Nothing stops a running watchdog (a game
// stop leaves it running with the values of its first start); its thread
// is joined at process exit.
//
// The shared fields are atomics; the threshold, interval and crash switch
// are written only by Start before the thread exists. Time comes from a
// monotonic clock and an interruptible sleep, both replaceable in tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

class EntryPoint;

class DeadLockDetector
{
public:
    // Seconds of a monotonic clock, and a sleep of whole milliseconds.
    using ClockFunc = std::function<double()>;
    using SleepFunc = std::function<void(int milliseconds)>;

    static constexpr int GraceMilliseconds = 4000;
    static constexpr float MinTickInterval = 0.01f;
    static constexpr float DefaultThreshold = 25.0f;

    // Nothing while running. Else stores the values (an interval below
    // 0.01 s, or NaN, is raised to 0.01 s; a threshold of zero, below zero
    // or NaN is taken as 25 s), zeroes both counters and starts the thread.
    static void Start(float threshhold, float interval, bool crashOnDeadLock);
    // Counting and detection on or off, whether or not the thread runs.
    static void SetActive(bool bActive);
    // The beat: the current tick count becomes the last active one.
    static void Update();
    // More than the threshold's worth of unbeaten ticks, in single
    // precision: (current - last) * interval > threshold.
    static bool IsDeadLockDetected();
    // Active and not paused.
    static bool ShouldCountTick();
    static bool IsRunning() { return running.load(); }
    static void SetApplicationPause(bool paused) { applicationPause.store(paused); }
    // Seconds of the watchdog's clock.
    static double getCurrentTime();

    // Fills the entry component's slots: the beat while running, and the
    // pause switch.
    static void Attach(EntryPoint& entry);

    // Replaces the clock and the sleep; empty ones restore the monotonic
    // clock and the interruptible sleep. Only while not running (tests).
    static void SetTimeSource(ClockFunc clock, SleepFunc sleep);
    // Ends a running thread without a crash and joins it; the counters,
    // values and switches go back to their initial state. Run at process
    // exit; tests call it between cases.
    static void Shutdown();

    // The counters, for tests that set up a stall directly.
    static std::int32_t CurrentTickCount() { return current_tick_count.load(); }
    static void SetTickCounts(std::int32_t current, std::int32_t lastActive);

private:
    static void ThreadFunc();
    static void Sleep(int milliseconds);

    static inline std::atomic<bool> running = false;
    static inline std::atomic<bool> applicationPause = false;
    static inline std::atomic<std::int32_t> current_tick_count = 0;
    static inline std::atomic<std::int32_t> last_active_tick_count = 0;
    static inline std::atomic<bool> active_flag = true;
    static inline float deadlock_threshhold = DefaultThreshold;
    static inline float tick_interval = 0.1f;
    static inline bool m_crashOnDeadLock = false;
};
