// The text component: settings, layout, mesh fill and the tracking of the
// fonts' atlas rebuilds.
#include "platform/canvas/Text.h"

#include "platform/canvas/Canvas.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/SceneObject.h"

#include <algorithm>

namespace Ostrel::UI
{

namespace
{

// The enabled texts, told when their font's atlas is rebuilt.
class FontUpdateTracker
{
public:
    // Appends without looking for an entry the text already has, so a caller that may be tracked
    // already has to call Untrack first, as SetFont does.
    static void Track(Text* text)
    {
        // Zero means no handler is registered yet. The first tracked text registers the one
        // handler that serves all later texts, whatever their font.
        if (s_handler == 0)
            s_handler = Font::AddTextureRebuiltHandler(&FontUpdateTracker::Rebuilt);
        // Entries of destroyed texts are dropped here, so the list does not keep growing when
        // texts go away without being untracked.
        std::erase_if(s_texts, [](const Handle<Text>& handle) { return handle.Get() == nullptr; });
        s_texts.emplace_back(text);
    }
    static void Untrack(Text* text)
    {
        std::erase_if(s_texts, [text](const Handle<Text>& handle)
                      { return handle.Get() == nullptr || handle.Get() == text; });
    }

private:
    // The list is not split by font, so a rebuild walks all tracked texts and picks those whose
    // present font is the rebuilt one.
    static void Rebuilt(Font* font)
    {
        // The loop runs over a copy, so a text that is tracked or untracked during a notification
        // cannot invalidate the iteration. Resolving the handle inside the loop still skips a text
        // destroyed meanwhile.
        const std::vector<Handle<Text>> texts = s_texts;
        for (const Handle<Text>& handle : texts)
        {
            if (Text* text = handle.Get(); text != nullptr && text->GetFont() == font)
                text->FontTextureChanged();
        }
    }

    static inline std::vector<Handle<Text>> s_texts;
    static inline int s_handler = 0;
};

} // namespace

// The lighter mark for changes to the text or its settings. SetFont and FontTextureChanged call
// SetAllDirty instead, since there the font or its texture is a different one.
void Text::Changed()
{
    SetVerticesDirty();
    SetLayoutDirty();
}

void Text::SetText(std::string text)
{
    // Setting the same string again costs neither a new layout nor a new mesh.
    if (text == m_Text)
        return;
    m_Text = std::move(text);
    Changed();
}

void Text::SetFont(Font* font)
{
    if (font == m_FontData.m_Font.Get())
        return;
    m_FontData.m_Font = font;
    if (IsActive())
    {
        // Untrack goes first because Track appends blindly; without it the text would be listed
        // twice and notified twice for one rebuild. An inactive text is left out and gets tracked
        // in OnEnable.
        FontUpdateTracker::Untrack(this);
        FontUpdateTracker::Track(this);
    }
    SetAllDirty();
}

// Makes a setter that returns early on an equal value and otherwise stores it in m_FontData and
// calls Changed. SetFont is written by hand because it must also renew the tracking.
#define KT_TEXT_SETTER(Setter, Type, field)                                                                  \
    void Text::Setter(Type value)                                                                            \
    {                                                                                                        \
        if (m_FontData.field == value)                                                                       \
            return;                                                                                          \
        m_FontData.field = value;                                                                            \
        Changed();                                                                                           \
    }
KT_TEXT_SETTER(SetFontSize, int, m_FontSize)
KT_TEXT_SETTER(SetFontStyle, FontStyle, m_FontStyle)
KT_TEXT_SETTER(SetResizeTextForBestFit, bool, m_BestFit)
KT_TEXT_SETTER(SetResizeTextMinSize, int, m_MinSize)
KT_TEXT_SETTER(SetResizeTextMaxSize, int, m_MaxSize)
KT_TEXT_SETTER(SetAlignment, TextAnchor, m_Alignment)
KT_TEXT_SETTER(SetAlignByGeometry, bool, m_AlignByGeometry)
KT_TEXT_SETTER(SetSupportRichText, bool, m_RichText)
KT_TEXT_SETTER(SetHorizontalOverflow, HorizontalWrapMode, m_HorizontalOverflow)
KT_TEXT_SETTER(SetVerticalOverflow, VerticalWrapMode, m_VerticalOverflow)
KT_TEXT_SETTER(SetLineSpacing, float, m_LineSpacing)
#undef KT_TEXT_SETTER

void Text::SetMaxVisibleCharacters(int count)
{
    // Stored without comparing, so setting the same count again still marks the text dirty.
    m_maxVisibleCharacters = count;
    Changed();
}

TextGenerationSettings Text::GetGenerationSettings(const Vector2& extents) const
{
    TextGenerationSettings settings;
    settings.generationExtents = extents;
    const Font* font = m_FontData.m_Font.Get();
    // For a font that is not dynamic, or for no font, the size, best-fit limits and style keep the
    // defaults of TextGenerationSettings. The wanted size then takes effect through PixelsPerUnit.
    if (font != nullptr && font->Dynamic())
    {
        settings.fontSize = m_FontData.m_FontSize;
        settings.resizeTextMinSize = m_FontData.m_MinSize;
        settings.resizeTextMaxSize = m_FontData.m_MaxSize;
        settings.fontStyle = m_FontData.m_FontStyle;
    }
    settings.textAnchor = m_FontData.m_Alignment;
    settings.alignByGeometry = m_FontData.m_AlignByGeometry;
    // The generator works in pixels at this scale, so its results must be divided by the same
    // factor to return to layout units, as OnPopulateMesh and the preferred sizes do.
    settings.scaleFactor = PixelsPerUnit();
    settings.color = GetColor();
    settings.font = m_FontData.m_Font;
    if (const RectLayoutTransform* rect = GetRectTransform())
        settings.pivot = rect->Pivot();
    settings.richText = m_FontData.m_RichText;
    settings.lineSpacing = m_FontData.m_LineSpacing;
    settings.resizeTextForBestFit = m_FontData.m_BestFit;
    settings.updateBounds = false;
    settings.horizontalOverflow = m_FontData.m_HorizontalOverflow;
    settings.verticalOverflow = m_FontData.m_VerticalOverflow;
    return settings;
}

// Callers divide by the result. A fixed font of size 32 shown at text size 16 gives 32 / 16 = 2,
// so its generated vertices shrink to half.
float Text::PixelsPerUnit() const
{
    const Canvas* canvas = GetCanvas();
    if (canvas == nullptr)
        return 1.0f;
    const Font* font = m_FontData.m_Font.Get();
    if (font == nullptr || font->Dynamic())
        return canvas->ScaleFactor();
    // Keeps a zero size from causing a division by zero here, or a factor of 0 that callers would
    // then divide by.
    if (m_FontData.m_FontSize <= 0 || font->FontSize() <= 0)
        return 1.0f;
    return static_cast<float>(font->FontSize()) / static_cast<float>(m_FontData.m_FontSize);
}

// Measures with the layout generator, leaving the drawing generator's vertices alone. A measured
// 300 pixels at 2 pixels per unit gives a width of 150.
float Text::PreferredWidth()
{
    const TextGenerationSettings settings = GetGenerationSettings(Vector2());
    return m_TextCacheForLayout.GetPreferredWidth(m_Text, settings) / PixelsPerUnit();
}

float Text::PreferredHeight()
{
    const RectLayoutTransform* rect = GetRectTransform();
    // The height is measured at the rectangle's present width, so with wrapping the width has to
    // be settled before this result is of use.
    const float width = rect != nullptr ? rect->GetRect().width : 0.0f;
    const TextGenerationSettings settings = GetGenerationSettings(Vector2(width, 0.0f));
    return m_TextCacheForLayout.GetPreferredHeight(m_Text, settings) / PixelsPerUnit();
}

void Text::FontTextureChanged()
{
    // Set while OnPopulateMesh runs: generating the text can itself cause an atlas rebuild, which
    // must not invalidate the cache being filled.
    if (m_DisableFontTextureRebuiltCallback)
        return;
    // Done before the active test, so an inactive text also drops its old vertices and generates
    // new ones when next drawn.
    m_TextCache.Invalidate();
    if (!IsActive())
        return;
    SetAllDirty();
}

void Text::OnEnable()
{
    MaskableGraphic::OnEnable();
    // A disabled text is not tracked and may have missed an atlas rebuild, so the cached vertices
    // cannot be kept.
    m_TextCache.Invalidate();
    FontUpdateTracker::Track(this);
}

void Text::OnDisable(DisableReason reason)
{
    FontUpdateTracker::Untrack(this);
    MaskableGraphic::OnDisable(reason);
}

void Text::OnPopulateMesh(std::vector<UIVertex>& vertices)
{
    if (m_FontData.m_Font.Get() == nullptr)
        return;
    // Raised after the early return for a missing font, so that path does not leave the callback
    // switched off.
    m_DisableFontTextureRebuiltCallback = true;
    const RectLayoutTransform* rect = GetRectTransform();
    const Rect box = rect != nullptr ? rect->GetRect() : Rect();
    const TextGenerationSettings settings = GetGenerationSettings(Vector2(box.width, box.height));
    m_TextCache.PopulateWithErrors(m_Text, settings, GetSceneObject());
    const std::vector<UIVertex>& verts = m_TextCache.Verts();
    const float unitsPerPixel = 1.0f / settings.scaleFactor;
    std::size_t count = verts.size();
    // Cuts in whole quads: with 40 vertices and a limit of 3, 3 < 10 holds and 12 vertices are
    // kept; a limit of 10 or more changes nothing. Comparing with count / 4 first also keeps the
    // multiplication from overflowing.
    if (m_maxVisibleCharacters > 0 && static_cast<std::size_t>(m_maxVisibleCharacters) < count / 4)
        count = static_cast<std::size_t>(m_maxVisibleCharacters) * 4;
    vertices.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        // Scales a copy, because the generator keeps its vertices in pixels and a later fill from
        // the cache would otherwise scale them twice.
        UIVertex vertex = verts[i];
        vertex.position = vertex.position * unitsPerPixel;
        vertices.push_back(vertex);
    }
    m_DisableFontTextureRebuiltCallback = false;
}

} // namespace Ostrel::UI
