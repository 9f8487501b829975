// Two chat lines, each with two links and an image, set in turn on the
// hyper-text component (its loads completing at once) and laid out, against
// the same lines' rewritten texts set in turn on the stock text component and
// laid out, in one run; the ratio is the hyper text's time over the stock
// one's (aim 3 or less).
#include "bench/support/BenchFont.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/Text.h"
#include "platform/engine/Engine.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/SceneObject.h"
#include "ui/HyperText.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace
{

using namespace Ostrel;

template <class T> T* MakeText(Transform* parent, Font* font)
{
    SceneObject* obj = SceneObject::Create("Line", TransformKind::RectLayout);
    obj->GetTransform()->SetParent(parent, false);
    static_cast<RectLayoutTransform*>(obj->GetTransform())->SetSizeDelta({600.0f, 200.0f});
    T* text = obj->AddComponent<T>();
    text->SetFont(font);
    text->SetFontSize(16);
    return text;
}

void BM_ChatLines(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    Engine::Instance().Reset();
    Font* font = LoadBenchFont(state);
    if (font == nullptr)
        return;
    HyperText::ResetStatics();
    SceneObject* root = SceneObject::Create("Canvas", TransformKind::RectLayout);
    root->AddComponent<Canvas>();
    HyperText* hyper = MakeText<HyperText>(root->GetTransform(), font);
    UI::Text* stock = MakeText<UI::Text>(root->GetTransform(), font);
    const std::string lines[2] = {
        "[World] Aria: selling <a href=\"item:1042\">Moonlit Blade</a> and <a href=\"item:77\">Ember "
        "Ring</a> "
        "<image path=\"ui/icons/gold\" width=18 height=18 color=#ffd700 /> 120 each, whisper me!",
        "[Guild] Bren: raid at <a href=\"map:12,40\">Frost Gate</a> tonight, bring <a "
        "href=\"item:9\">potions</a> "
        "<image path=\"ui/icons/potion\" width=16 height=16 color=#ff4040 /> and be on time",
    };
    std::string visible[2];
    for (int i = 0; i < 2; ++i)
    {
        hyper->setHyperText(lines[i]);
        visible[i] = hyper->GetText();
    }
    for (int i = 0; i < 4; ++i)
    {
        hyper->setHyperText(lines[i % 2]);
        stock->SetText(visible[i % 2]);
        Canvas::ForceUpdateCanvases();
    }
    Clock::duration hyperTime{};
    Clock::duration stockTime{};
    std::size_t rounds = 0;
    for (auto _ : state)
    {
        const std::size_t k = rounds % 2;
        const auto t0 = Clock::now();
        stock->SetText(visible[k]);
        Canvas::ForceUpdateCanvases();
        const auto t1 = Clock::now();
        hyper->setHyperText(lines[k]);
        Canvas::ForceUpdateCanvases();
        const auto t2 = Clock::now();
        stockTime += t1 - t0;
        hyperTime += t2 - t1;
        ++rounds;
    }
    const double n = static_cast<double>(rounds);
    const double stockNs = std::chrono::duration<double, std::nano>(stockTime).count() / n;
    const double hyperNs = std::chrono::duration<double, std::nano>(hyperTime).count() / n;
    state.counters["stock_ns"] = stockNs;
    state.counters["hyper_ns"] = hyperNs;
    state.counters["ratio"] = hyperNs / stockNs;
    Engine::Instance().Reset();
}
BENCHMARK(BM_ChatLines)->Unit(benchmark::kMicrosecond);

} // namespace
