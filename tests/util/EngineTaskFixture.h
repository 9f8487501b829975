// Shared set-up of the task queue and hand-over tests: a freshly reset
// engine on a manual clock whose frames take no time of their own, silent
// stderr, every engine log message captured, and nothing process-wide (task
// queue, queued hand-over work, ...) left from an earlier test.
#pragma once

#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Time.h"
#include "util/MainThreadTask.h"
#include "util/StopGameCleaner.h"
#include "util/TaskQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

class EngineTaskFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Ostrel::EngineLog::SetEchoToStderr(false);
        ResetAll();
        auto clock = std::make_unique<Ostrel::ManualClock>(0.0f);
        m_clock = clock.get();
        Ostrel::Engine::Instance().SetClock(std::move(clock));
        Ostrel::EngineLog::AddHandler(
            [this](const std::string& condition, const std::string&, Ostrel::LogType type) {
                m_logs.push_back({type, condition});
            });
    }

    void TearDown() override
    {
        ResetAll();
        Ostrel::EngineLog::SetEchoToStderr(true);
    }

    // Runs one frame in which the work before the task queue's step takes
    // pre seconds of real time: the frame begins when the real time so far
    // has passed. A small bias keeps the truncation to 0.1 ms on the
    // intended side of float rounding.
    void RunFrame(float pre = 0.0f)
    {
        const double behind = m_clock->RealTimeSinceStart() - Ostrel::Time::UnscaledTimeAsDouble();
        m_clock->SetFrameDelta(static_cast<float>(std::max(0.0, behind)));
        m_clock->AdvanceRealTime(pre + 5e-6);
        Ostrel::Engine::Instance().RunFrame();
    }

    void RunFrames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            RunFrame();
        }
    }

public:
    // Work that takes seconds of real time.
    void Spend(double seconds) { m_clock->AdvanceRealTime(seconds); }

protected:
    bool Logged(Ostrel::LogType type, const std::string& text) const
    {
        return std::any_of(m_logs.begin(), m_logs.end(),
                           [&](const LoggedMessage& m)
                           { return m.type == type && m.condition.find(text) != std::string::npos; });
    }

    struct LoggedMessage
    {
        Ostrel::LogType type;
        std::string condition;
    };

    Ostrel::ManualClock* m_clock = nullptr;
    std::vector<LoggedMessage> m_logs;

private:
    // The game-stop reset of every process-wide state (the task queue, the
    // main-thread hand-over and whatever the code under test made, such as
    // the update's manager), then a fresh engine.
    static void ResetAll()
    {
        StopGameCleaner::ClearAll();
        TaskQueue::SetDisableQueue(false);
        Ostrel::Engine::Instance().Reset();
    }
};
