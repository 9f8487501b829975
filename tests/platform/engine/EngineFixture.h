// Shared set-up of the engine tests: a freshly reset engine with a manual
// clock of 0.25 s frames, silent stderr, every log message captured, and a
// behaviour that records its callbacks as "<object>.<callback>".
#pragma once

#include "platform/engine/Application.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace EngineTesting
{

// Gives the engine tests two records to check against: log messages, which a handler registered in
// SetUp appends to the fixture's list, and behaviour callbacks, which recorders append to one
// process-wide list. A test makes recorders, runs frames and then takes the callbacks, which
// empties that list for the next check. SetUp resets the engine before it installs the clock and
// the handler. TearDown resets it again, so nothing carries over to the next test.
struct LoggedMessage
{
    Ostrel::LogType type;
    std::string condition;
};

// The callbacks of every Recorder, in call order.
inline std::vector<std::string>& Events()
{
    // A static inside an inline function is one object for the whole program, so the recorders and
    // the fixture share this list even across source files.
    static std::vector<std::string> s_events;
    return s_events;
}

class Recorder : public Ostrel::Behaviour
{
public:
    // Hooks let a test act from inside a callback. Each runs after its callback is recorded, so
    // the entry is there even when the hook throws; an unset hook is skipped.
    std::function<void(Recorder&)> onStart;
    std::function<void(Recorder&)> onUpdate;
    std::function<void(Recorder&)> onLateUpdate;
    std::function<void(Recorder&)> onDestroy;

protected:
    void Awake() override { Record("Awake"); }
    void OnEnable() override { Record("OnEnable"); }
    void Start() override
    {
        Record("Start");
        Run(onStart);
    }
    void Update() override
    {
        Record("Update");
        Run(onUpdate);
    }
    void LateUpdate() override
    {
        Record("LateUpdate");
        Run(onLateUpdate);
    }
    void OnDisable(Ostrel::DisableReason reason) override
    {
        // Indexed by the number of the reason, so the order here must match the enum, and a new
        // reason needs an entry or the read goes past the end.
        static const char* const names[] = {"ComponentDisabled", "ObjectDeactivated", "Destroyed"};
        Record(std::string("OnDisable(") + names[static_cast<int>(reason)] + ")");
    }
    void OnDestroy() override
    {
        Record(Ostrel::Application::IsQuitting() ? "OnDestroy(quitting)" : "OnDestroy");
        Run(onDestroy);
    }
    void OnApplicationPause(bool paused) override { Record(paused ? "Pause(true)" : "Pause(false)"); }
    void OnApplicationQuit() override { Record("Quit"); }
    void OnTransformParentChanged() override { Record("ParentChanged"); }
    void OnTransformChildrenChanged() override { Record("ChildrenChanged"); }
    void OnRectTransformDimensionsChange() override { Record("DimensionsChanged"); }

    void Record(const std::string& what) { Events().push_back(Name() + "." + what); }

private:
    void Run(const std::function<void(Recorder&)>& hook)
    {
        // Calling an empty std::function throws std::bad_function_call, which would show up as a
        // callback failure in every test that leaves a hook unset.
        if (hook)
        {
            hook(*this);
        }
    }
};

// The order is part of the type, so each value makes a component type of its own; lower numbers
// run earlier, as -100 before 0 before 100.
template <int Order> class OrderedRecorder : public Recorder
{
public:
    int ExecutionOrder() const override { return Order; }
};

class EngineFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Ostrel::EngineLog::SetEchoToStderr(false);
        Ostrel::Engine::Instance().Reset();
        auto clock = std::make_unique<Ostrel::ManualClock>(0.25f);
        // Taken before the move, which leaves the unique_ptr null. This pointer does not own the
        // clock and holds good only while the engine keeps this one.
        m_clock = clock.get();
        Ostrel::Engine::Instance().SetClock(std::move(clock));
        // The handler captures the fixture, so it must not be called once the fixture is gone. The
        // stack trace is dropped; a test that needs it adds its own handler.
        Ostrel::EngineLog::AddHandler(
            [this](const std::string& condition, const std::string&, Ostrel::LogType type) {
                m_logs.push_back({type, condition});
            });
        Events().clear();
    }

    void TearDown() override
    {
        Ostrel::Engine::Instance().Reset();
        Events().clear();
        Ostrel::EngineLog::SetEchoToStderr(true);
    }

    static void RunFrames(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            Ostrel::Engine::Instance().RunFrame();
        }
    }

    // Events recorded since the last call.
    static std::vector<std::string> TakeEvents() { return std::exchange(Events(), {}); }

    // Awake and OnEnable are recorded as soon as the component is added, so tests that check a
    // frame call TakeEvents first.
    static Recorder* MakeRecorder(const std::string& name)
    {
        return Ostrel::SceneObject::Create(name)->AddComponent<Recorder>();
    }

    // The messages of one type logged so far, in order.
    std::vector<std::string> Messages(Ostrel::LogType type) const
    {
        std::vector<std::string> lines;
        for (const LoggedMessage& m : m_logs)
        {
            if (m.type == type)
                lines.push_back(m.condition);
        }
        return lines;
    }

    Ostrel::ManualClock* m_clock = nullptr;
    std::vector<LoggedMessage> m_logs;
};

} // namespace EngineTesting
