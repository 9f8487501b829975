// The visibility pass of a virtualised list over 10,000 placeholder rows with
// 20 in view, against 10,000 bare screen-rectangle overlap tests of the same
// rows with the viewport, in one run; the ratio (aim 2) is a counter. A
// second benchmark scrolls the list a row at a time, each step showing one
// row and hiding another with their contents recycled, and counts the
// allocations per step after a warm-up (aim 0).
#include "platform/canvas/Canvas.h"
#include "platform/canvas/LayoutElement.h"
#include "platform/canvas/RectLayoutUtility.h"
#include "platform/canvas/ScrollRect.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"
#include "support/AllocationCounter.h"
#include "ui/ScrollLayoutElement.h"
#include "ui/ScrollRectController.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{

using namespace Ostrel;

constexpr int kRows = 10000;
constexpr float kRowHeight = 40.0f;
constexpr float kViewHeight = 800.0f;

RectLayoutTransform* Rect(SceneObject* obj)
{
    return static_cast<RectLayoutTransform*>(obj->GetTransform());
}

SceneObject* MakeRect(const char* name, Transform* parent, Vector2 anchorMin, Vector2 anchorMax,
                      Vector2 pivot, Vector2 sizeDelta)
{
    SceneObject* obj = SceneObject::Create(name, TransformKind::RectLayout);
    if (parent != nullptr)
        obj->GetTransform()->SetParent(parent, false);
    RectLayoutTransform* rect = Rect(obj);
    rect->SetAnchorMin(anchorMin);
    rect->SetAnchorMax(anchorMax);
    rect->SetPivot(pivot);
    rect->SetSizeDelta(sizeDelta);
    return obj;
}

// A canvas over a 400 x 1000 screen with a list view of 200 x 800 whose
// content holds the rows one below the other; each row's content is a
// 120 x 40 cell.
struct List
{
    List()
    {
        EngineLog::SetEchoToStderr(false);
        Engine::Instance().Reset();
        Screen::SetSize(400, 1000);
        SceneObject* root = SceneObject::Create("Root", TransformKind::RectLayout);
        root->AddComponent<Canvas>();
        SceneObject* view = MakeRect("List", root->GetTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f},
                                     {200.0f, kViewHeight});
        SceneObject* viewport =
            MakeRect("Viewport", view->GetTransform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
        SceneObject* content = MakeRect("Content", viewport->GetTransform(), {0, 1}, {1, 1}, {0, 1},
                                        {0, kRowHeight * static_cast<float>(kRows)});
        cell = MakeRect("Cell", view->GetTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {120, 40});
        cell->SetActive(false);
        scroll = view->AddComponent<UI::ScrollRect>();
        scroll->SetHorizontal(false);
        scroll->SetViewport(Rect(viewport));
        scroll->SetContent(Rect(content));
        controller = view->AddComponent<ScrollRectController>();
        for (int i = 0; i < kRows; ++i)
        {
            SceneObject* row =
                MakeRect("Row", content->GetTransform(), {0, 1}, {0, 1}, {0, 1}, {200, kRowHeight});
            Rect(row)->SetAnchoredPosition({0.0f, -kRowHeight * static_cast<float>(i)});
            row->SetActive(false);
            row->AddComponent<UI::LayoutElement>();
            auto* element = row->AddComponent<ScrollLayoutElement>();
            element->m_template = cell;
            element->m_scrollRectController = controller;
            row->SetActive(true);
        }
        viewRect = Rect(viewport);
        controller->UpdateScrollElementVisibility();
    }

    ~List()
    {
        Engine::Instance().Reset();
        EngineLog::SetEchoToStderr(true);
    }

    SceneObject* cell = nullptr;
    UI::ScrollRect* scroll = nullptr;
    ScrollRectController* controller = nullptr;
    RectLayoutTransform* viewRect = nullptr;
};

void BM_VisibilityPass(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    List list;
    if (list.controller->RegisteredCount() != kRows || list.controller->VisibleCount() != 20)
    {
        state.SkipWithError("the list is not 10,000 rows with 20 in view");
        return;
    }
    const Clock::time_point passStart = Clock::now();
    for (auto _ : state)
        list.controller->UpdateScrollElementVisibility();
    const double passTime = std::chrono::duration<double>(Clock::now() - passStart).count();

    // The bare tests: each row's screen rectangle from its content's (found
    // once) and its overlap with the viewport's, nothing else.
    std::vector<const RectLayoutTransform*> rows;
    for (ScrollLayoutElement* element : list.controller->m_scrollElementList)
        rows.push_back(static_cast<const RectLayoutTransform*>(element->GetTransform()));
    const auto* content = static_cast<const RectLayoutTransform*>(rows.front()->Parent());
    const float scale = RectLayoutUtility::ScreenScale(*content);
    const Clock::time_point bareStart = Clock::now();
    for (benchmark::IterationCount n = 0; n < state.iterations(); ++n)
    {
        const Ostrel::Rect view = RectLayoutUtility::ScreenRect(*list.viewRect);
        const Ostrel::Rect parent = RectLayoutUtility::ScreenRect(*content);
        int overlapping = 0;
        for (const RectLayoutTransform* row : rows)
            overlapping += RectLayoutUtility::ChildScreenRect(parent, *row, scale).Overlaps(view) ? 1 : 0;
        benchmark::DoNotOptimize(overlapping);
    }
    const double bareTime = std::chrono::duration<double>(Clock::now() - bareStart).count();
    state.counters["ratio_to_bare_overlaps"] = passTime / bareTime;
}

void BM_ScrollStep(benchmark::State& state)
{
    List list;
    // One row's height of the hidden length, as a normalised step.
    const float hidden = kRowHeight * static_cast<float>(kRows) - kViewHeight;
    const float step = kRowHeight / hidden;
    int row = 0;
    auto scrollOneRow = [&]
    {
        // Down the first half of the list, then back up.
        row = (row + 1) % 400;
        const int at = row < 200 ? row : 400 - row;
        list.scroll->SetVerticalNormalizedPosition(1.0f - step * static_cast<float>(at));
    };
    for (int i = 0; i < 800; ++i)
        scrollOneRow();
    std::size_t allocations = 0;
    std::size_t steps = 0;
    for (auto _ : state)
    {
        const std::size_t before = AllocationCounter::ThreadCount();
        scrollOneRow();
        allocations += AllocationCounter::ThreadCount() - before;
        ++steps;
    }
    if (list.controller->VisibleCount() < 20 || list.controller->VisibleCount() > 21)
        state.SkipWithError("the view does not show 20 rows");
    state.counters["allocations_per_step"] = static_cast<double>(allocations) / static_cast<double>(steps);
}

} // namespace

BENCHMARK(BM_VisibilityPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMicrosecond);
