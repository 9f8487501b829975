// The font of the text benchmarks: DejaVu Sans at 16 pixels from the
// system's font folder, or null with the benchmark marked as skipped when it
// is not installed.
#pragma once

#include <benchmark/benchmark.h>

namespace Ostrel
{
class Font;
}

Ostrel::Font* LoadBenchFont(benchmark::State& state);
