// The engine's text generator: lays a UTF-8 text out under generation
// settings in pixels (layout units times the scale factor) and keeps the
// result as character, line and vertex records. The text is converted to
// UTF-16 once; there is one character record per UTF-16 unit.
//
// Layout: the rich-text tags b, i, size, color, material and quad (lower
// case; a "<" that opens no tag is text; a close tag is a tag only while one
// of its kind is open) take no width. Lines break at new lines and, when
// wrapping, at the last space before the width runs out; a word longer than
// the width breaks between characters. Lines are aligned by the anchor
// within the extents placed around the pivot, spaced by the line spacing and,
// under the vertical truncate mode, dropped from the first that does not fit.
// Best fit takes the largest size between the least and the largest that
// fits the extents. Every UTF-16 unit draws one quad (four vertices:
// top-left, top-right, bottom-right, bottom-left) except spaces, tabs,
// carriage returns and the units of tags; a quad tag draws one; new lines,
// U+000C, other control characters and the low half of a surrogate pair
// draw one of zero width. Pixel sizes are held in [1, Font::kMaxPixelSize]
// and every float-to-integer conversion saturates. Once warm, a populate
// allocates nothing. Main thread only.
#pragma once

#include "platform/engine/Rect.h"
#include "platform/engine/TextGenerationSettings.h"
#include "platform/engine/UIVertex.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Ostrel
{

class Object;

struct UICharInfo
{
    // The pen at the character: x, and y at its line's top.
    Vector2 cursorPos;
    float charWidth = 0.0f;
};

struct UILineInfo
{
    int startCharIdx = 0;
    int height = 0;
    float topY = 0.0f;
    float leading = 0.0f;
};

class TextGenerator
{
public:
    TextGenerator() = default;

    bool Populate(std::string_view text, const TextGenerationSettings& settings)
    {
        return PopulateWithErrors(text, settings, nullptr);
    }
    // False, with an engine error naming the context object, without a font.
    // A size or style override on a font that is not dynamic is reported and
    // laid out at the font's own size and style. Equal text and settings
    // after a populate do nothing.
    bool PopulateWithErrors(std::string_view text, const TextGenerationSettings& settings,
                            const Object* context);
    // The widest line without wrapping, and the height of all lines wrapped
    // to the extents' width, in pixels; 0 without a font.
    float GetPreferredWidth(std::string_view text, const TextGenerationSettings& settings);
    float GetPreferredHeight(std::string_view text, const TextGenerationSettings& settings);
    void Invalidate() { m_valid = false; }

    const std::vector<UICharInfo>& Characters() const { return m_characters; }
    const std::vector<UILineInfo>& Lines() const { return m_lines; }
    const std::vector<UIVertex>& Verts() const { return m_verts; }
    int CharacterCount() const { return static_cast<int>(m_characters.size()); }
    // The characters of the lines kept.
    int CharacterCountVisible() const { return m_visibleCharacters; }
    int LineCount() const { return static_cast<int>(m_lines.size()); }
    int VertexCount() const { return static_cast<int>(m_verts.size()); }
    // The bounds of the quads drawn.
    const Rect& RectExtents() const { return m_rectExtents; }
    int FontSizeUsedForBestFit() const { return m_fontSizeUsedForBestFit; }
    // Layouts run by populates (not by the preferred sizes).
    int PopulateCount() const { return m_populateCount; }

private:
    enum class UnitKind : std::uint8_t
    {
        Glyph,
        Space,
        CarriageReturn,
        NewLine,
        ZeroWidth,
        Tag,
        Quad,
    };
    struct Unit
    {
        char32_t codePoint = 0;
        UnitKind kind = UnitKind::Glyph;
        FontStyle style = FontStyle::Normal;
        int pixelSize = 1;
        Color32 color;
        int advance = 0;
        int quadHeight = 0;
        GlyphMetrics box;
        float x = 0.0f;
    };
    struct LineRecord
    {
        int start = 0;
        int end = 0;
        float width = 0.0f;
        float left = 0.0f;
        int height = 0;
        int ascent = 0;
        // From the first line's top down to this one's.
        float offset = 0.0f;
    };
    struct TagState;

    // Cuts m_text into units at the base size (in layout units).
    void BuildUnits(Font& font, const TextGenerationSettings& settings, int baseSize);
    // The length of the tag at at (0: no tag), applied to the state; a quad
    // tag fills first.
    int ParseTag(std::size_t at, TagState& state, Unit& first);
    // Breaks the units into lines; returns the widest line.
    float BreakLines(Font& font, const TextGenerationSettings& settings, bool wrap);
    // Stacks the lines; the height of the first count of them.
    float StackLines(const TextGenerationSettings& settings);
    float HeightOf(std::size_t count) const;
    float Layout(Font& font, const TextGenerationSettings& settings, int baseSize, bool wrap, float& height);
    int BestFitSize(Font& font, const TextGenerationSettings& settings, bool wrap);
    void Emit(Font& font, const TextGenerationSettings& settings);
    // The font to lay out in, with the settings' size and style replaced for
    // one that is not dynamic; null (after the error) without a font.
    Font* Prepare(const TextGenerationSettings& settings, const Object* context,
                  TextGenerationSettings& effective, bool report);

    std::u16string m_text;
    std::vector<Unit> m_units;
    std::vector<LineRecord> m_lineRecords;
    std::vector<Color32> m_colorStack;
    std::vector<int> m_sizeStack;
    std::vector<Font::GlyphRequest> m_requests;
    int m_basePixels = 1;

    std::vector<UICharInfo> m_characters;
    std::vector<UILineInfo> m_lines;
    std::vector<UIVertex> m_verts;
    int m_visibleCharacters = 0;
    Rect m_rectExtents;
    int m_fontSizeUsedForBestFit = 0;
    int m_populateCount = 0;

    bool m_valid = false;
    bool m_lastResult = false;
    std::string m_lastText;
    TextGenerationSettings m_lastSettings;
};

} // namespace Ostrel
