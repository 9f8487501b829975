// 10,000 UI clicks (a press and a release at a button, through the event
// system's ray casts and dispatch) with the client's execute-event hook
// installed and no listener on the execute event, against the same clicks
// with no hook, in one run; the two halves alternate within every
// iteration and the ratio is reported as a counter. Both count the same
// button clicks, which the run checks.
#include "platform/canvas/Canvas.h"
#include "platform/canvas/EventHandlers.h"
#include "platform/canvas/EventSystem.h"
#include "platform/canvas/Graphic.h"
#include "platform/canvas/GraphicRaycaster.h"
#include "platform/canvas/Selectable.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"
#include "ui/ExecuteEventHook.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{

constexpr int kClicks = 10000;

// A button three levels below an overlay canvas that covers the screen.
Ostrel::UI::Button* MakeButton()
{
    using namespace Ostrel;
    Screen::SetSize(200, 100);
    SceneObject* parent = SceneObject::Create("Root", TransformKind::RectLayout);
    parent->AddComponent<Canvas>();
    parent->AddComponent<UI::GraphicRaycaster>();
    for (const char* name : {"Panel", "Group", "Button"})
    {
        SceneObject* obj = SceneObject::Create(name, TransformKind::RectLayout);
        obj->GetTransform()->SetParent(parent->GetTransform(), false);
        auto* rect = dynamic_cast<RectLayoutTransform*>(obj->GetTransform());
        rect->SetAnchorMin({0.0f, 0.0f});
        rect->SetAnchorMax({1.0f, 1.0f});
        rect->SetOffsetMin({});
        rect->SetOffsetMax({});
        obj->AddComponent<UI::Image>();
        parent = obj;
    }
    SceneObject* events = SceneObject::Create("EventSystem");
    events->AddComponent<Events::EventSystem>();
    events->AddComponent<Events::StandaloneInputModule>();
    return parent->AddComponent<UI::Button>();
}

double TimeClicks(Ostrel::Events::ExecuteEvents::ExecuteHook hook)
{
    using Clock = std::chrono::steady_clock;
    Ostrel::Events::ExecuteEvents::SetExecuteHook(hook);
    Ostrel::Events::EventSystem* system = Ostrel::Events::EventSystem::Current();
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kClicks; ++i)
        benchmark::DoNotOptimize(system->Click({100.0f, 50.0f}));
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_UIClicksWithHookAgainstNoHook(benchmark::State& state)
{
    Ostrel::EngineLog::SetEchoToStderr(false);
    Ostrel::Engine::Instance().Reset();
    Ostrel::UI::Button* button = MakeButton();
    Ostrel::Engine::Instance().RunFrame();
    int clicks = 0;
    button->OnClick().AddListener([&clicks] { ++clicks; });
    // The installed hook, with the execute event made and no listener on it.
    ExecuteEventHook::Install();
    ExecuteEventHook::OnExecuteEvent();
    const Ostrel::Events::ExecuteEvents::ExecuteHook hook = Ostrel::Events::ExecuteEvents::GetExecuteHook();

    double hookTime = 0.0;
    double plainTime = 0.0;
    int hookClicks = 0;
    int plainClicks = 0;
    for (auto _ : state)
    {
        clicks = 0;
        hookTime += TimeClicks(hook);
        hookClicks += clicks;
        clicks = 0;
        plainTime += TimeClicks(nullptr);
        plainClicks += clicks;
    }
    Ostrel::Events::ExecuteEvents::SetExecuteHook(hook);
    if (hookClicks != plainClicks || hookClicks != kClicks * static_cast<int>(state.iterations()))
        state.SkipWithError("the two halves clicked the button a different number of times");
    state.counters["hook_ms"] = hookTime * 1e3 / static_cast<double>(state.iterations());
    state.counters["no_hook_ms"] = plainTime * 1e3 / static_cast<double>(state.iterations());
    state.counters["ratio_hook_to_no_hook"] = hookTime / plainTime;
    Ostrel::Engine::Instance().Reset();
}

} // namespace

BENCHMARK(BM_UIClicksWithHookAgainstNoHook)->Unit(benchmark::kMillisecond);
