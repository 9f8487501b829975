// Text: the UI package's stock text component. It keeps its font data (font,
// size, style, best fit and its sizes, alignment, align by geometry, rich
// text, overflows, line spacing), builds the generation settings for an
// extent, lays its text out with two cached generators (one for drawing, one
// for the preferred sizes) at the canvas's pixels per unit and fills its mesh
// from the generator's vertices in layout units, at most
// 4 x MaxVisibleCharacters of them when that is above 0. Every change marks
// it dirty; it lays out again when its font's atlas is rebuilt. Main thread
// only.
#pragma once

#include "platform/canvas/Graphic.h"
#include "platform/engine/Font.h"
#include "platform/engine/TextGenerator.h"

#include <string>

namespace Ostrel::UI
{

// The font settings of a text.
struct FontData
{
    Handle<Font> m_Font;
    int m_FontSize = 14;
    FontStyle m_FontStyle = FontStyle::Normal;
    bool m_BestFit = false;
    int m_MinSize = 10;
    int m_MaxSize = 40;
    TextAnchor m_Alignment = TextAnchor::TopLeft;
    bool m_AlignByGeometry = false;
    bool m_RichText = true;
    HorizontalWrapMode m_HorizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode m_VerticalOverflow = VerticalWrapMode::Truncate;
    float m_LineSpacing = 1.0f;
};

class Text : public MaskableGraphic
{
public:
    Text() = default;

    const std::string& GetText() const { return m_Text; }
    void SetText(std::string text);
    Font* GetFont() const { return m_FontData.m_Font.Get(); }
    void SetFont(Font* font);
    int FontSize() const { return m_FontData.m_FontSize; }
    void SetFontSize(int size);
    FontStyle GetFontStyle() const { return m_FontData.m_FontStyle; }
    void SetFontStyle(FontStyle style);
    bool ResizeTextForBestFit() const { return m_FontData.m_BestFit; }
    void SetResizeTextForBestFit(bool value);
    int ResizeTextMinSize() const { return m_FontData.m_MinSize; }
    void SetResizeTextMinSize(int size);
    int ResizeTextMaxSize() const { return m_FontData.m_MaxSize; }
    void SetResizeTextMaxSize(int size);
    TextAnchor Alignment() const { return m_FontData.m_Alignment; }
    void SetAlignment(TextAnchor anchor);
    bool AlignByGeometry() const { return m_FontData.m_AlignByGeometry; }
    void SetAlignByGeometry(bool value);
    bool SupportRichText() const { return m_FontData.m_RichText; }
    void SetSupportRichText(bool value);
    HorizontalWrapMode HorizontalOverflow() const { return m_FontData.m_HorizontalOverflow; }
    void SetHorizontalOverflow(HorizontalWrapMode mode);
    VerticalWrapMode VerticalOverflow() const { return m_FontData.m_VerticalOverflow; }
    void SetVerticalOverflow(VerticalWrapMode mode);
    float LineSpacing() const { return m_FontData.m_LineSpacing; }
    void SetLineSpacing(float spacing);
    // Quads drawn at most (4 vertices each); 0 or less draws all.
    int MaxVisibleCharacters() const { return m_maxVisibleCharacters; }
    void SetMaxVisibleCharacters(int count);
    const FontData& GetFontData() const { return m_FontData; }

    // The settings the text lays out under in a box of extents (layout
    // units); a font that is not dynamic takes its own size and style.
    TextGenerationSettings GetGenerationSettings(const Vector2& extents) const;
    // The canvas's scale factor (1 without a canvas); for a font that is not
    // dynamic, its own size over the text's.
    float PixelsPerUnit() const;
    float PreferredWidth();
    float PreferredHeight();
    TextGenerator& CachedTextGenerator() { return m_TextCache; }
    TextGenerator& CachedTextGeneratorForLayout() { return m_TextCacheForLayout; }

    // Run by the font-texture-rebuilt notification for its font.
    void FontTextureChanged();

protected:
    void OnEnable() override;
    void OnDisable(DisableReason reason) override;
    void OnPopulateMesh(std::vector<UIVertex>& vertices) override;

private:
    void Changed();

    std::string m_Text;
    FontData m_FontData;
    int m_maxVisibleCharacters = -1;
    TextGenerator m_TextCache;
    TextGenerator m_TextCacheForLayout;
    bool m_DisableFontTextureRebuiltCallback = false;
};

} // namespace Ostrel::UI
