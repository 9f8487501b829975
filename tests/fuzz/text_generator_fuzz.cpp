// Fuzz target for the engine's text generator: the first bytes choose the
// settings (sizes up to huge ones, zero and negative extents, scale factors
// from 0, best fit, anchors, overflows, rich text), the rest is the text.
// Every input lays out or fails for want of a font, and every quad has its
// four vertices.
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/TextGenerator.h"
#include "tests/support/FuzzSettingsReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Ostrel;
    static const bool quiet = (EngineLog::SetEchoToStderr(false), true);
    static Font* const font = Font::CreateSynthetic("fuzz", 16, true, 512);
    static Font* const fixed = Font::CreateSynthetic("fixed", 12, false, 64);
    (void)quiet;
    FuzzSettingsReader input(data, size);
    TextGenerationSettings settings;
    const std::uint8_t flags = input.U8();
    settings.font = flags % 8 == 0 ? nullptr : flags % 8 == 1 ? fixed : font;
    settings.fontSize = input.I32();
    settings.fontStyle = static_cast<FontStyle>(input.U8() % 4);
    settings.textAnchor = static_cast<TextAnchor>(input.U8() % 9);
    settings.generationExtents = {input.Float(), input.Float()};
    settings.scaleFactor = static_cast<float>(input.U8()) / 32.0f;
    settings.lineSpacing = input.Float() / 64.0f;
    settings.pivot = {static_cast<float>(input.U8()) / 255.0f, static_cast<float>(input.U8()) / 255.0f};
    settings.resizeTextForBestFit = (flags & 8) != 0;
    settings.resizeTextMinSize = input.I32();
    settings.resizeTextMaxSize = input.I32();
    settings.richText = (flags & 16) == 0;
    settings.horizontalOverflow = (flags & 32) != 0 ? HorizontalWrapMode::Overflow : HorizontalWrapMode::Wrap;
    settings.verticalOverflow = (flags & 64) != 0 ? VerticalWrapMode::Overflow : VerticalWrapMode::Truncate;
    settings.alignByGeometry = (flags & 128) != 0;

    TextGenerator generator;
    const std::string_view text = input.Rest();
    const bool laidOut = generator.Populate(text, settings);
    if (laidOut != (settings.font.Get() != nullptr) || generator.VertexCount() % 4 != 0 ||
        generator.VertexCount() / 4 > generator.CharacterCount())
        std::abort();
    generator.GetPreferredWidth(text, settings);
    generator.GetPreferredHeight(text, settings);
    return 0;
}
