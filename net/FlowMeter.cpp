// The flow meter's event and peak records.
#include "net/FlowMeter.h"

#include "util/KTUtility.h"

#include <algorithm>
#include <cmath>

// Measures an event rate over sliding windows without storing single events. AddEvents adds to the
// newest 5 ms step; when a new step opens, the previous one moves to the queue and its count joins
// a running total, so an average needs no pass over the queue. With a peak window set, that
// average then goes to RecordFlow. Reads expire old entries first, so they change state too.
FlowMeter::FlowMeter(float avgTimeWindow, float peakTimeWindow)
    : m_avgTimeWindow(avgTimeWindow), m_peakTimeWindow(peakTimeWindow), m_startTime(KTUtility::GetTime())
{
}

std::int64_t FlowMeter::Now() const
{
    const auto ms = static_cast<std::int64_t>((KTUtility::GetTime() - m_startTime) * 1000.0);
    // For example, 1.234 s after the start gives 1234 ms, rounded down to 1230.
    return ms - ms % 5;
}

float FlowMeter::Flow(std::int32_t count) const
{
    return m_avgTimeWindow > 0 ? static_cast<float>(count) / m_avgTimeWindow : 0.0f;
}

void FlowMeter::DropExpiredEvents(std::int64_t now)
{
    const std::int64_t limit = now - static_cast<std::int64_t>(m_avgTimeWindow * 1000.0f);
    while (!m_avgEventQueue.empty() && m_avgEventQueue.front().msTime < limit)
    {
        m_avgQueuedTotalCount -= m_avgEventQueue.front().count;
        m_avgEventQueue.pop_front();
    }
    if (m_avgLastEvent.msTime < limit)
        m_avgLastEvent = {};
}

void FlowMeter::DropExpiredRecords(std::int64_t now)
{
    const std::int64_t limit = now - static_cast<std::int64_t>(m_peakTimeWindow * 1000.0f);
    bool dropped = false;
    while (!m_peakRecordQueue.empty() && m_peakRecordQueue.front().msTime < limit)
    {
        m_peakRecordQueue.pop_front();
        dropped = true;
    }
    // A maximum cannot be reduced by subtraction as the event total can, so it is rebuilt from the
    // surviving records, but only after one was dropped.
    if (dropped)
    {
        m_peakQueuedMaxValue = 0;
        for (const Record& record : m_peakRecordQueue)
            m_peakQueuedMaxValue = std::max(m_peakQueuedMaxValue, record.flow);
    }
    if (m_peakLastRecord.msTime < limit)
        m_peakLastRecord = {};
}

void FlowMeter::RecordFlow(std::int64_t now, float flow)
{
    const auto width = static_cast<std::int64_t>(m_avgTimeWindow * 0.5f * 1000.0f);
    // With an average window of 0.5 s the width is 250, so a flow at 1130 ms belongs to bucket
    // 1000. A zero width puts everything in bucket 0.
    const std::int64_t bucket = width > 0 ? now - now % width : 0;
    if (bucket == m_peakLastRecord.msTime)
    {
        m_peakLastRecord.flow = std::max(m_peakLastRecord.flow, flow);
        return;
    }
    DropExpiredRecords(now);
    m_peakRecordQueue.push_back(m_peakLastRecord);
    m_peakQueuedMaxValue = std::max(m_peakQueuedMaxValue, m_peakLastRecord.flow);
    m_peakLastRecord = {bucket, flow};
}

void FlowMeter::AddEvents(std::int32_t count)
{
    const std::int64_t now = Now();
    if (now == m_avgLastEvent.msTime)
    {
        m_avgLastEvent.count += count;
        return;
    }
    DropExpiredEvents(now);
    m_avgEventQueue.push_back(m_avgLastEvent);
    m_avgQueuedTotalCount += m_avgLastEvent.count;
    m_avgLastEvent = {now, count};
    if (m_peakTimeWindow > 0)
        RecordFlow(now, Flow(m_avgQueuedTotalCount + count));
}

float FlowMeter::GetAvgFlow()
{
    DropExpiredEvents(Now());
    return Flow(m_avgQueuedTotalCount + m_avgLastEvent.count);
}

float FlowMeter::GetPeakFlow()
{
    DropExpiredRecords(Now());
    return std::max(m_peakQueuedMaxValue, m_peakLastRecord.flow);
}
