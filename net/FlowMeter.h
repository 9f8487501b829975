// FlowMeter: counts events and gives their average rate over a short window
// and the peak of that rate over a longer one (events per second). Times are
// milliseconds since the meter was made, in steps of 5 ms; one record is
// kept per step and one peak record per half average window, so memory is
// bounded by the windows. Not thread-safe: ThreadSafeWrapper runs every
// operation under a lock.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>

class FlowMeter
{
public:
    FlowMeter() : FlowMeter(1.0f, 0.0f) {}
    FlowMeter(float avgTimeWindow, float peakTimeWindow);

    void AddEvent() { AddEvents(1); }
    void AddEvents(std::int32_t count);
    float GetAvgFlow();
    float GetPeakFlow();

    float AvgTimeWindow() const { return m_avgTimeWindow; }
    void AvgTimeWindow(float seconds) { m_avgTimeWindow = seconds; }
    float PeakTimeWindow() const { return m_peakTimeWindow; }
    void PeakTimeWindow(float seconds) { m_peakTimeWindow = seconds; }

    class ThreadSafeWrapper;

private:
    struct Event
    {
        std::int64_t msTime = 0;
        std::int32_t count = 0;
    };
    struct Record
    {
        std::int64_t msTime = 0;
        float flow = 0;
    };

    // Milliseconds since creation, rounded down to a multiple of 5.
    std::int64_t Now() const;
    float Flow(std::int32_t count) const;
    void DropExpiredEvents(std::int64_t now);
    void DropExpiredRecords(std::int64_t now);
    void RecordFlow(std::int64_t now, float flow);

    float m_avgTimeWindow;
    float m_peakTimeWindow;
    std::deque<Event> m_avgEventQueue;
    std::int32_t m_avgQueuedTotalCount = 0;
    Event m_avgLastEvent;
    std::deque<Record> m_peakRecordQueue;
    float m_peakQueuedMaxValue = 0;
    Record m_peakLastRecord;
    double m_startTime;
};

class FlowMeter::ThreadSafeWrapper
{
public:
    ThreadSafeWrapper(float avgTimeWindow, float peakTimeWindow) : self(avgTimeWindow, peakTimeWindow) {}

    void AddEvent() { AddEvents(1); }
    void AddEvents(std::int32_t count)
    {
        std::lock_guard guard(m_lock);
        self.AddEvents(count);
    }
    float GetAvgFlow()
    {
        std::lock_guard guard(m_lock);
        return self.GetAvgFlow();
    }
    float GetPeakFlow()
    {
        std::lock_guard guard(m_lock);
        return self.GetPeakFlow();
    }
    float AvgTimeWindow()
    {
        std::lock_guard guard(m_lock);
        return self.AvgTimeWindow();
    }
    void AvgTimeWindow(float seconds)
    {
        std::lock_guard guard(m_lock);
        self.AvgTimeWindow(seconds);
    }
    float PeakTimeWindow()
    {
        std::lock_guard guard(m_lock);
        return self.PeakTimeWindow();
    }
    void PeakTimeWindow(float seconds)
    {
        std::lock_guard guard(m_lock);
        self.PeakTimeWindow(seconds);
    }

private:
    std::mutex m_lock;
    FlowMeter self;
};
