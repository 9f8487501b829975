// Sliding time-window average of event counts.
#include "util/AverageMeter.h"

#include <chrono>
#include <utility>

namespace
{

// Keeps timed event counts in a queue, oldest first, beside their running total. Adding and
// averaging both drop expired entries first, subtracting them from the total, so the average needs
// no walk over the queue.
double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

AverageMeter::AverageMeter() : AverageMeter(1.0f) {}

AverageMeter::AverageMeter(float avgTimeWindow) : AverageMeter(avgTimeWindow, &SteadySeconds) {}

// The time source is declared before m_startTime, so it is already in place when called here.
AverageMeter::AverageMeter(float avgTimeWindow, TimeSource timeSource)
    : m_avgTimeWindow(avgTimeWindow), m_timeSource(std::move(timeSource)), m_startTime(m_timeSource())
{
}

std::int64_t AverageMeter::GetMsTime() const
{
    const auto ms = static_cast<std::int64_t>((m_timeSource() - m_startTime) * 1000.0);
    // Integer division rounds down: 1013 ms becomes 1010.
    return ms / 5 * 5;
}

void AverageMeter::RemoveAvgExpiredEvents(std::int64_t currentTime)
{
    const std::int64_t oldest = currentTime - static_cast<int>(m_avgTimeWindow * 1000.0f);
    // An event exactly on the edge stays: with a 1 s window at 3000 ms, one from 2000 still
    // counts.
    while (!m_avgEventQueue.empty() && m_avgEventQueue.front().msTime < oldest)
    {
        m_avgQueuedTotalCount -= m_avgEventQueue.front().count;
        m_avgEventQueue.pop_front();
    }
}

void AverageMeter::AddEvents(int count)
{
    const std::int64_t now = GetMsTime();
    RemoveAvgExpiredEvents(now);
    m_avgQueuedTotalCount += count;
    m_avgEventQueue.push_back(Event{now, count});
}

float AverageMeter::GetAverage()
{
    RemoveAvgExpiredEvents(GetMsTime());
    if (m_avgEventQueue.empty())
    {
        return 0.0f;
    }
    // Two calls adding 3 and 5 average 4, whatever time lies between them.
    return static_cast<float>(m_avgQueuedTotalCount) / static_cast<float>(m_avgEventQueue.size());
}
