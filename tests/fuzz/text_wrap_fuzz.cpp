// Fuzz target for the text generator wrapper's wrapping and best fit: the
// first bytes choose the settings (huge and negative sizes and best-fit
// ranges, zero and negative boxes, scale factors from 0, rich text, the
// overflows), the rest is the text (size tags, quads, surrogates, CR, LF and
// U+000C mixes). Every input wraps and lays out; a plain text comes back
// when the soft breaks are removed (from both), and with the synthetic font
// (every glyph advances its pixel size) no line of more than one character
// is wider than the box, spaces aside.
#include "platform/base/SaturatingCast.h"
#include "platform/base/Utf8Codec.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Font.h"
#include "tests/support/FuzzSettingsReader.h"
#include "ui/TextGeneratorEx.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// Lines split at soft and hard breaks; spaces take no room (a break skips
// them) and a single character may be wider than the box.
void CheckLines(const std::string& internal, int px, std::int64_t maxWidth)
{
    std::int64_t width = 0;
    int count = 0;
    const auto check = [&]
    {
        if (count > 1 && width > maxWidth)
            std::abort();
        width = 0;
        count = 0;
    };
    for (std::size_t pos = 0; pos < internal.size();)
    {
        const char32_t c = Utf8Codec::DecodeCodePoint(internal, pos);
        if (c == U'\x0B' || c == U'\n')
        {
            check();
            continue;
        }
        if (c == U' ' || c == U'\x0C' || c == U'\r')
            continue;
        width += c >= 0x20 ? px : 0;
        ++count;
    }
    check();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Ostrel;
    static const bool quiet = (EngineLog::SetEchoToStderr(false), true);
    static Font* const font = Font::CreateSynthetic("fuzz", 16, true, 512);
    (void)quiet;
    FuzzSettingsReader input(data, size);
    TextGenerationSettings settings;
    const std::uint8_t flags = input.U8();
    settings.font = flags % 8 == 0 ? nullptr : font;
    settings.fontSize = input.I32();
    settings.fontStyle = static_cast<FontStyle>(input.U8() % 4);
    settings.generationExtents = {input.Float(), input.Float()};
    settings.scaleFactor = static_cast<float>(input.U8()) / 32.0f;
    settings.resizeTextForBestFit = (flags & 8) != 0;
    settings.resizeTextMinSize = input.I32();
    settings.resizeTextMaxSize = input.I32();
    settings.richText = (flags & 16) == 0;
    settings.horizontalOverflow = (flags & 32) != 0 ? HorizontalWrapMode::Overflow : HorizontalWrapMode::Wrap;
    settings.verticalOverflow = (flags & 64) != 0 ? VerticalWrapMode::Overflow : VerticalWrapMode::Truncate;
    const std::string text = std::string(input.Rest());

    TextGeneratorEx direct(false, false);
    TextGenerationSettings wrapped = settings;
    int fit = 0;
    const std::string internal = direct.WrapAndBestFitText(text, wrapped, fit);
    if (!settings.richText)
    {
        std::string plain = internal;
        std::erase(plain, TextGeneratorEx::SoftLineBreakChar);
        // The input's own U+000B go as well.
        std::string input = text;
        std::erase(input, TextGeneratorEx::SoftLineBreakChar);
        if (plain != input)
            std::abort();
        if (settings.font.Get() != nullptr && settings.horizontalOverflow == HorizontalWrapMode::Wrap)
        {
            // The size the breaker measures the text at: best fit ran when
            // it turned the switch off (its size may be any integer).
            const bool bestFitRan = settings.resizeTextForBestFit && !wrapped.resizeTextForBestFit;
            const int fontSize = TextGeneratorEx::CalculateResizedFontSize(
                settings.fontSize, bestFitRan ? fit : settings.fontSize, settings.fontSize,
                settings.resizeTextMaxSize);
            const int px = Font::ClampPixelSize(
                TruncateSaturating<int>(std::floor(settings.scaleFactor * static_cast<float>(fontSize))));
            const std::int64_t maxWidth = TruncateSaturating<int>(
                std::floor(settings.generationExtents.x * settings.scaleFactor + 0.01f));
            CheckLines(internal, px, maxWidth);
        }
    }
    TextGeneratorEx cached(false, true);
    cached.Populate(text, settings);
    cached.GetPreferredHeight(text, settings);
    cached.GetPreferredWidth(text, settings);
    return 0;
}
