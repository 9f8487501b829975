// Sliding time-window average of event counts: AddEvents(n) records n at the
// current time, GetAverage() is the mean count per recorded event over the
// last AvgTimeWindow seconds (not a rate per second). Times are whole
// milliseconds since the meter's creation, rounded down to a multiple of 5.
// The clock is a steady one unless a time source is given. Not locked: one
// thread at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

class AverageMeter
{
public:
    // Seconds from any fixed origin, never going back.
    using TimeSource = std::function<double()>;

    AverageMeter();
    explicit AverageMeter(float avgTimeWindow);
    AverageMeter(float avgTimeWindow, TimeSource timeSource);

    float AvgTimeWindow() const { return m_avgTimeWindow; }
    void SetAvgTimeWindow(float seconds) { m_avgTimeWindow = seconds; }

    void AddEvent() { AddEvents(1); }
    void AddEvents(int count);
    // 0 when no event lies inside the window.
    float GetAverage();

private:
    struct Event
    {
        std::int64_t msTime = 0;
        int count = 0;
    };

    std::int64_t GetMsTime() const;
    void RemoveAvgExpiredEvents(std::int64_t currentTime);

    float m_avgTimeWindow;
    std::deque<Event> m_avgEventQueue;
    std::int64_t m_avgQueuedTotalCount = 0;
    TimeSource m_timeSource;
    double m_startTime;
};
