// The text benchmarks' font, read from the system's font folder.
#include "bench/support/BenchFont.h"

#include "platform/base/WholeFile.h"
#include "platform/engine/Font.h"

#include <vector>

// Builds the font from a copy of the file's bytes. When the file cannot be read the state is
// already marked as skipped, so a caller only has to return on null.
Ostrel::Font* LoadBenchFont(benchmark::State& state)
{
    const auto file = TryReadWholeFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (!file)
    {
        state.SkipWithError("DejaVu Sans is not installed");
        return nullptr;
    }
    return Ostrel::Font::CreateFromFile("DejaVuSans", 16,
                                        std::vector<std::uint8_t>(file->begin(), file->end()));
}
