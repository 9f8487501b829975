// ScaleTextureBilinear of a 1920 x 1080 capture to 512 wide against the same
// bilinear arithmetic over a plain array of float colours, in one run; the
// ratio of their times is a counter (aim at most 1.2). The texture's time
// includes making the scaled texture and setting its pixels; each round's
// texture is destroyed at the end of a frame, so the engine stays the same
// size.
#include "platform/engine/Assets.h"
#include "platform/engine/Engine.h"
#include "scriptlib/ScaleTextureBilinear.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kLimit = 512;

// The baseline: the bilinear arithmetic over RGBA floats, bottom row first.
void ScaleFloats(const std::vector<float>& from, int width, int height, std::vector<float>& to, int newWidth,
                 int newHeight, float r)
{
    for (int i = 0; i < newHeight; ++i)
    {
        // r is the number of source pixels per target pixel. At 1920 to 512 it is 3.75, so target
        // row 1 samples y = 3.75: rows 3 and 4, with fy = 0.75.
        const float y = r * static_cast<float>(i);
        const int y0 = std::min(height - 1, static_cast<int>(std::floor(y)));
        // On the last source row y1 equals y0, so the edge row is blended with itself instead of
        // reading past the array.
        const int y1 = std::min(height - 1, y0 + 1);
        const float fy = y - static_cast<float>(y0);
        for (int j = 0; j < newWidth; ++j)
        {
            const float x = r * static_cast<float>(j);
            const int x0 = std::min(width - 1, static_cast<int>(std::floor(x)));
            const int x1 = std::min(width - 1, x0 + 1);
            const float fx = x - static_cast<float>(x0);
            // Points at the first of a pixel's four floats; the row offset is widened before
            // multiplying, so it cannot overflow int.
            const auto at = [&](int px, int py) {
                return from.data() +
                       (static_cast<std::size_t>(py) * static_cast<std::size_t>(width) + px) * 4;
            };
            const float* c00 = at(x0, y0);
            const float* c10 = at(x1, y0);
            const float* c01 = at(x0, y1);
            const float* c11 = at(x1, y1);
            float* out =
                to.data() + (static_cast<std::size_t>(i) * static_cast<std::size_t>(newWidth) + j) * 4;
            // The four weights sum to 1: with fx = fy = 0.75 they are 0.0625, 0.1875, 0.1875 and
            // 0.5625. Alpha is blended like the colours.
            for (int k = 0; k < 4; ++k)
                out[k] = std::clamp(c00[k] * (1.0f - fx) * (1.0f - fy) + c10[k] * fx * (1.0f - fy) +
                                        c01[k] * (1.0f - fx) * fy + c11[k] * fx * fy,
                                    0.0f, 1.0f);
        }
    }
}

void BM_ScaleTextureBilinear(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    Ostrel::Engine& engine = Ostrel::Engine::Instance();
    engine.Reset();
    std::vector<Ostrel::Color32> pixels(static_cast<std::size_t>(kWidth) * kHeight);
    std::vector<float> floats(pixels.size() * 4);
    for (std::size_t k = 0; k < pixels.size(); ++k)
    {
        // The index's low three bytes become the colour, so neighbouring pixels differ: pixel
        // 70000 gives red 112, green 17, blue 1.
        pixels[k] = Ostrel::Color32(static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k >> 8),
                                    static_cast<std::uint8_t>(k >> 16), 255);
        // Converted from the same pixels, so both sides scale the same image.
        const Ostrel::Color c = pixels[k].ToColor();
        floats[k * 4] = c.r;
        floats[k * 4 + 1] = c.g;
        floats[k * 4 + 2] = c.b;
        floats[k * 4 + 3] = c.a;
    }
    // Both sides are scaled against the width, and the baseline's buffer is sized here so that its
    // timed part allocates nothing.
    const int newWidth = ScaledSide(kWidth, kLimit, kWidth);
    const int newHeight = ScaledSide(kHeight, kLimit, kWidth);
    std::vector<float> scaledFloats(static_cast<std::size_t>(newWidth) * newHeight * 4);

    double textureTime = 0.0;
    double baselineTime = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        Ostrel::Texture2D* source =
            Ostrel::Texture2D::Create(kWidth, kHeight, Ostrel::TextureFormat::RGB24, false);
        source->SetPixels32(pixels);
        state.ResumeTiming();

        // The halves need their own clock, because the benchmark's timer yields one time covering
        // both.
        const Clock::time_point textureStart = Clock::now();
        Ostrel::Texture2D* scaled = ScaleTextureBilinear(*source, kLimit, kWidth);
        textureTime += std::chrono::duration<double>(Clock::now() - textureStart).count();
        benchmark::DoNotOptimize(scaled);

        const Clock::time_point baselineStart = Clock::now();
        // The same ratio serves both axes.
        ScaleFloats(floats, kWidth, kHeight, scaledFloats, newWidth, newHeight,
                    static_cast<float>(kWidth) / static_cast<float>(kLimit));
        baselineTime += std::chrono::duration<double>(Clock::now() - baselineStart).count();
        benchmark::DoNotOptimize(scaledFloats.data());

        // Destroy only takes effect once the frame runs, so RunFrame must follow it; both stay
        // outside the timing.
        state.PauseTiming();
        Ostrel::Object::Destroy(scaled);
        engine.RunFrame();
        state.ResumeTiming();
    }
    // A ratio of summed seconds, so the iteration count cancels out.
    state.counters["ratio_to_float_array"] = textureTime / baselineTime;
}

} // namespace

BENCHMARK(BM_ScaleTextureBilinear)->Unit(benchmark::kMillisecond);
