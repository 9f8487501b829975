// The page layout: grids, side images, the page filler and the line
// alignment.
#include "ui/TextTypesetting.h"

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "luabridge/LuaCFunction.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaStatic.h"

#include "platform/base/SaturatingCast.h"
#include "platform/base/Utf16Codec.h"
#include "platform/base/Utf8Codec.h"
#include "platform/engine/SceneObject.h"
#include "resources/ResourceManager.h"
#include "ui/TextQuadMap.h"

#include <algorithm>
#include <cmath>

namespace OstrelEngineEx
{

namespace
{

using Ostrel::RectLayoutTransform;
using Edge = Ostrel::RectLayoutTransform::Edge;

int DefaultResourceLoader(const std::string& path, ResourceLoadIds::LoadFinished onFinish)
{
    return ResourceManager::AsyncLoadResourceManually(path, ResLoadOptions::Default(), std::move(onFinish));
}

void DefaultResourceUnload(int resId)
{
    ResourceManager::AsyncReleaseResourceManually(resId);
}

// Units of a code point in UTF-16.
int UnitsOf(char32_t cp)
{
    // Code points from 0x10000 up take a surrogate pair, so U+1F600 counts 2 and U+4E2D counts 1.
    return cp >= 0x10000 ? 2 : 1;
}

} // namespace

ResourceLoadIds::LoadFunc TextTypesetting::m_resourceLoadFunc = &DefaultResourceLoader;
ResourceLoadIds::UnloadFunc TextTypesetting::m_resourceUnloadFunc = &DefaultResourceUnload;

TextTypesetting::TextTypesetting() : m_TextGenerator(std::make_unique<TextGeneratorEx>(false, true)) {}

TextTypesetting::~TextTypesetting() = default;

// Lays the page out at once, even when the value is unchanged. The layout leaves what did not fit
// in m_remainingStrBuilder, so the UTF-8 copy has to be made after it.
void TextTypesetting::setText(const std::string& value)
{
    m_Text = value;
    UpdateTextTypeSetting();
    m_remainingText = Utf16Codec::ToUtf8(m_remainingStrBuilder);
}

// Walks up from this object to the nearest canvas that is active and enabled, and keeps it for
// later calls. A failed search is not kept, so the next call walks again.
Ostrel::Canvas* TextTypesetting::canvas()
{
    if (Ostrel::Canvas* cached = m_Canvas.Get())
        return cached;
    for (Ostrel::Transform* t = GetTransform(); t != nullptr; t = t->Parent())
    {
        Ostrel::Canvas* found = t->GetSceneObject()->GetComponent<Ostrel::Canvas>();
        if (found != nullptr && found->IsActiveAndEnabled())
        {
            m_Canvas = found;
            return found;
        }
    }
    return nullptr;
}

RectLayoutTransform* TextTypesetting::rectTransform()
{
    if (m_RectTransform.Get() == nullptr)
        m_RectTransform = dynamic_cast<RectLayoutTransform*>(GetTransform());
    return m_RectTransform.Get();
}

KTString TextTypesetting::RemainingTextForLua() const
{
    return m_remainingText ? MakeKTString(*m_remainingText) : KTString();
}

// The scale that line heights are divided by. A dynamic font, or none, takes the canvas scale; a
// fixed font takes its own size over the wanted one, so a font of size 32 shown at 16 gives 2.
// Without a canvas, or when a fixed font meets a size of 0 or less, the answer is 1, which also
// avoids a division by zero.
float TextTypesetting::pixelsPerUnit()
{
    const Ostrel::Canvas* own = canvas();
    if (own == nullptr)
        return 1.0f;
    const Ostrel::Font* font = m_FontData.m_Font.Get();
    if (font == nullptr || font->Dynamic())
        return own->ScaleFactor();
    if (font->FontSize() <= 0 || m_FontData.m_FontSize <= 0)
        return 1.0f;
    return static_cast<float>(font->FontSize()) / static_cast<float>(m_FontData.m_FontSize);
}

// Null entries are dropped here, so the layout can dereference its entries untested. The image
// appears with the next layout, which setText starts.
void TextTypesetting::AddImageInfo(std::shared_ptr<ImageInfo> imageInfo)
{
    if (imageInfo)
        m_imageInfoList.push_back(std::move(imageInfo));
}

// Disables the pictures but leaves their objects in m_rawImageList, where createRawImage finds
// them by index and enables them again.
void TextTypesetting::ClearImageInfo()
{
    for (const std::shared_ptr<ImageInfo>& info : m_imageInfoList)
    {
        if (Ostrel::UI::RawImage* raw = info->rawImage.Get())
            raw->SetEnabled(false);
    }
    m_imageInfoList.clear();
}

Ostrel::TextGenerationSettings TextTypesetting::GetGenerationSettings(float width, float height)
{
    Ostrel::TextGenerationSettings settings;
    const Ostrel::Font* font = m_FontData.m_Font.Get();
    settings.font = m_FontData.m_Font;
    if (font != nullptr && font->Dynamic())
    {
        settings.fontSize = m_FontData.m_FontSize;
        settings.resizeTextMinSize = m_FontData.m_MinSize;
        settings.resizeTextMaxSize = m_FontData.m_MaxSize;
    }
    else
    {
        // No size is asked of a font that is not dynamic; pixelsPerUnit carries the ratio of sizes
        // instead.
        settings.fontSize = 0;
        settings.resizeTextMinSize = 0;
        settings.resizeTextMaxSize = 0;
    }
    settings.textAnchor = m_FontData.m_Alignment;
    settings.alignByGeometry = m_FontData.m_AlignByGeometry;
    settings.richText = m_FontData.m_RichText;
    settings.lineSpacing = m_FontData.m_LineSpacing;
    settings.fontStyle = m_FontData.m_FontStyle;
    settings.resizeTextForBestFit = m_FontData.m_BestFit;
    settings.horizontalOverflow = m_FontData.m_HorizontalOverflow;
    settings.verticalOverflow = m_FontData.m_VerticalOverflow;
    settings.scaleFactor = pixelsPerUnit();
    settings.color = m_Color;
    if (const RectLayoutTransform* rect = rectTransform())
        settings.pivot = rect->Pivot();
    settings.generationExtents = Ostrel::Vector2(width, height);
    settings.updateBounds = false;
    settings.generateOutOfBounds = false;
    return settings;
}

// Both heights still include the scale, so callers divide by it. The difference is the step from
// line to line, while h1 alone is the height of a first line.
void TextTypesetting::MeasureLines(const Ostrel::TextGenerationSettings& settings, float& h1, float& h2)
{
    h1 = m_TextGenerator->GetPreferredHeight(OneLineStr, settings);
    h2 = m_TextGenerator->GetPreferredHeight(TwoLineStr, settings);
}

TextTypesetting::TextGrid TextTypesetting::MakeTextGrid()
{
    Ostrel::SceneObject* obj = Ostrel::SceneObject::Create("text", Ostrel::TransformKind::RectLayout);
    obj->SetHideFlags(Ostrel::HideFlags::DontSave);
    obj->GetTransform()->SetParent(rectTransform(), false);
    TextGrid grid;
    grid.m_textComp = obj->AddComponent<Ostrel::UI::Text>();
    auto* rect = dynamic_cast<RectLayoutTransform*>(obj->GetTransform());
    for (const Edge edge : {Edge::Left, Edge::Right, Edge::Top, Edge::Bottom})
        rect->SetInsetAndSizeFromParentEdge(edge, 0.0f, 0.0f);
    grid.m_rectTransform = rect;
    return grid;
}

// Gives the grids equal heights of whole lines, stacked from the top, at full width. This must run
// before the images are placed: they narrow the grids from that width, and a repeat without it
// would narrow them twice.
void TextTypesetting::UpdateDefaultGridRect()
{
    RectLayoutTransform* own = rectTransform();
    const Ostrel::Rect box = own != nullptr ? own->GetRect() : Ostrel::Rect();
    const Ostrel::TextGenerationSettings settings = GetGenerationSettings(box.width, box.height);
    float h1 = 0.0f;
    float h2 = 0.0f;
    MeasureLines(settings, h1, h2);
    const float scale = settings.scaleFactor;
    float gridHeight = 0.0f;
    // No font (no line height) or a scale of 0 gives grids of height 0.
    if (scale > 0.0f)
    {
        const float lineHeight = h2 / scale - h1 / scale;
        if (std::isfinite(lineHeight) && lineHeight > 0.0f)
        {
            // Lines after the first, rounded to the nearest count. With a height of 200, a first
            // line of 20 and a step of 20 this is 9, so 10 lines in all. Shared among, say, 4
            // grids, the integer division gives 2 lines, each grid is 40 high, and the 2 lines
            // left over stay unused at the bottom.
            const float extra = std::nearbyint((settings.generationExtents.y - h1 / scale) / lineHeight);
            const long long extraLines = TruncateSaturating<long long>(extra);
            gridHeight = lineHeight * static_cast<float>((extraLines + 1) / s_gridCountPerPage);
        }
    }
    for (int i = 0; i < s_gridCountPerPage; ++i)
    {
        TextGrid& grid = m_textGrids[static_cast<std::size_t>(i)];
        // Also true when the component has been destroyed since, so a lost grid is built again.
        if (grid.m_textComp.Get() == nullptr)
            grid = MakeTextGrid();
        Ostrel::UI::Text* text = grid.m_textComp.Get();
        text->SetColor(m_Color);
        text->SetFont(m_FontData.m_Font.Get());
        text->SetFontSize(m_FontData.m_FontSize);
        text->SetFontStyle(m_FontData.m_FontStyle);
        text->SetLineSpacing(m_FontData.m_LineSpacing);
        text->SetHorizontalOverflow(m_FontData.m_HorizontalOverflow);
        text->SetVerticalOverflow(m_FontData.m_VerticalOverflow);
        if (RectLayoutTransform* rect = grid.m_rectTransform.Get())
        {
            rect->SetInsetAndSizeFromParentEdge(Edge::Top, gridHeight * static_cast<float>(i), gridHeight);
            rect->SetInsetAndSizeFromParentEdge(Edge::Left, 0.0f, box.width);
        }
    }
}

// Makes sure index has an enabled picture, reusing the one from an earlier layout. A new one is
// two objects: the root covers the rows the image spans, and the picture inside it is inset by the
// edge offsets.
void TextTypesetting::createRawImage(std::size_t index)
{
    if (m_rawImageList.size() <= index)
        m_rawImageList.resize(index + 1);
    if (m_imageRootList.size() <= index)
        m_imageRootList.resize(index + 1);
    if (Ostrel::UI::RawImage* existing = m_rawImageList[index].Get())
    {
        existing->SetEnabled(true);
        return;
    }
    Ostrel::SceneObject* root = Ostrel::SceneObject::Create("ImageRoot", Ostrel::TransformKind::RectLayout);
    root->GetTransform()->SetParent(rectTransform(), false);
    Ostrel::SceneObject* picture = Ostrel::SceneObject::Create("RawImage", Ostrel::TransformKind::RectLayout);
    picture->GetTransform()->SetParent(root->GetTransform(), false);
    Ostrel::UI::RawImage* raw = picture->AddComponent<Ostrel::UI::RawImage>();
    raw->SetRaycastTarget(false);
    m_rawImageList[index] = raw;
    m_imageRootList[index] = dynamic_cast<RectLayoutTransform*>(root->GetTransform());
}

// The order matters: grids get full width, images then narrow the rows beside them, and text is
// wrapped last into the widths that remain. What no grid could take stays in
// m_remainingStrBuilder.
void TextTypesetting::UpdateTextTypeSetting()
{
    UpdateDefaultGridRect();
    RectLayoutTransform* own = rectTransform();
    const Ostrel::Rect box = own != nullptr ? own->GetRect() : Ostrel::Rect();
    const float cell = box.height / static_cast<float>(s_gridCountPerPage);
    // Taken out now but released only after the new loads have started, so that a texture wanted
    // by both layouts keeps a holder in between.
    std::vector<ResourceLoadIds::Held> previousLoads = m_resIds.TakeAll();
    for (std::size_t i = 0; i < m_imageInfoList.size(); ++i)
    {
        ImageInfo& info = *m_imageInfoList[i];
        if (info.rawImage.Get() == nullptr)
        {
            createRawImage(i);
            info.rawImage = m_rawImageList[i];
            info.rectTransform = dynamic_cast<RectLayoutTransform*>(m_rawImageList[i].Get()->GetTransform());
        }
        Ostrel::UI::RawImage* raw = info.rawImage.Get();
        // Measured from the left edge in both cases: in a box 300 wide, an image 100 wide on the
        // right starts at 200.
        const float inset = info.attachLeft ? 0.0f : box.width - info.width;
        // Clears the earlier texture, which would otherwise show until the new load finishes, or
        // stay when the path is empty.
        raw->SetTexture(nullptr);
        // Both end rows count: rows 1 to 2 span two cells.
        const float span = cell * static_cast<float>(info.verticalGridEnd - info.verticalGridStart + 1);
        if (i < m_imageRootList.size())
        {
            if (RectLayoutTransform* root = m_imageRootList[i].Get())
            {
                root->SetInsetAndSizeFromParentEdge(Edge::Left, inset, info.width);
                root->SetInsetAndSizeFromParentEdge(Edge::Top,
                                                    cell * static_cast<float>(info.verticalGridStart), span);
            }
        }
        if (RectLayoutTransform* picture = info.rectTransform.Get())
        {
            const Ostrel::Vector4& edge = info.edgeOffset;
            // x, y, z and w are the margins at left, bottom, right and top. A width of 100 with x
            // 5 and z 10 leaves a picture 85 wide that starts at 5.
            picture->SetInsetAndSizeFromParentEdge(Edge::Left, edge.x, info.width - edge.x - edge.z);
            picture->SetInsetAndSizeFromParentEdge(Edge::Bottom, edge.y, span - edge.y - edge.w);
        }
        // Clamped because scripts can set the rows and they index m_textGrids; a range wholly
        // outside leaves the loop empty.
        const int first = std::max(info.verticalGridStart, 0);
        const int last = std::min(info.verticalGridEnd, s_gridCountPerPage - 1);
        for (int row = first; row <= last; ++row)
        {
            RectLayoutTransform* rect = m_textGrids[static_cast<std::size_t>(row)].m_rectTransform.Get();
            if (rect == nullptr)
                continue;
            // Taken from the row's present width, so images on opposite sides add up: in a row 300
            // wide, 100 at the left and 50 at the right leave 150 for text.
            const float width = rect->GetRect().width - info.width;
            rect->SetInsetAndSizeFromParentEdge(info.attachLeft ? Edge::Left : Edge::Right, info.width,
                                                width);
        }
        if (!info.imagePath.empty())
        {
            // The callback holds its own copy of the handle, so it does not depend on info, and a
            // picture destroyed before the load ends is found null and skipped.
            const Ostrel::Handle<Ostrel::UI::RawImage> target = info.rawImage;
            m_resIds.Start(m_resourceLoadFunc, m_resourceUnloadFunc, info.imagePath, this,
                           [target](int /*id*/, Ostrel::Object* asset)
                           {
                               auto* texture = dynamic_cast<Ostrel::Texture2D*>(asset);
                               if (texture != nullptr && texture->Kind() == Ostrel::AssetKind::Texture2D &&
                                   target.Get() != nullptr)
                                   target.Get()->SetTexture(texture);
                           });
        }
    }
    ResourceLoadIds::Release(previousLoads, m_resourceUnloadFunc);

    // Held in UTF-16 because WrapTextItems reports what it placed in UTF-16 units.
    m_remainingStrBuilder = Utf16Codec::FromUtf8(m_Text);
    m_wrapCharCount = 0;
    // Without a font nothing can be measured: the whole text stays as the remainder and the count
    // at 0.
    if (m_FontData.m_Font.Get() == nullptr)
        return;
    for (TextGrid& grid : m_textGrids)
    {
        Ostrel::UI::Text* text = grid.m_textComp.Get();
        RectLayoutTransform* rect = grid.m_rectTransform.Get();
        if (text == nullptr || rect == nullptr)
            continue;
        const Ostrel::Rect gridBox = rect->GetRect();
        // An image can leave a row no room. Such a grid is emptied and takes nothing, so the next
        // one carries on with the same text.
        if (gridBox.width < 1.0f)
        {
            text->SetText(std::string());
            continue;
        }
        const Ostrel::TextGenerationSettings settings = GetGenerationSettings(gridBox.width, gridBox.height);
        grid.m_contentBuilder.clear();
        const int placed =
            WrapTextItems(Utf16Codec::ToUtf8(m_remainingStrBuilder), settings, grid.m_contentBuilder);
        // The grid's stock layout breaks lines at new lines only: each soft
        // break the filler wrote is one.
        std::string shown = grid.m_contentBuilder;
        std::replace(shown.begin(), shown.end(), TextGeneratorEx::SoftLineBreakChar, '\n');
        text->SetText(std::move(shown));
        // Drops the placed part so that the next grid begins after it. Added soft breaks are not
        // counted in placed, as they are not in the source text.
        m_remainingStrBuilder.erase(
            0, std::min<std::size_t>(static_cast<std::size_t>(placed), m_remainingStrBuilder.size()));
        m_wrapCharCount += placed;
    }
}

// A greedy line filler: it copies text into sb until the grid is full and returns how many UTF-16
// units of text it used up. Three values describe the latest place to break: breakPos is a byte
// offset in sb, breakUnits the units of text before it, widthAtBreak the line's width there. The
// two offsets differ because sb is UTF-8 and also holds added breaks.
int TextTypesetting::WrapTextItems(const std::string& text, const Ostrel::TextGenerationSettings& settings,
                                   std::string& sb)
{
    float h1 = 0.0f;
    float h2 = 0.0f;
    MeasureLines(settings, h1, h2);
    const float scale = settings.scaleFactor;
    Ostrel::Font* font = settings.font.Get();
    const int px =
        Ostrel::Font::ClampPixelSize(TruncateSaturating<int>(std::floor(scale * settings.fontSize)));
    if (font != nullptr)
    {
        std::vector<Ostrel::Font::GlyphRequest> requests;
        for (std::size_t pos = 0; pos < text.size();)
        {
            const char32_t cp = Utf8Codec::DecodeCodePoint(text, pos);
            if (cp >= 0x20 && cp != U' ')
                requests.push_back(Ostrel::Font::GlyphRequest{cp, px, settings.fontStyle});
        }
        font->RequestGlyphs(requests);
    }
    if (text.empty())
        return 0;
    // Written as a negation so that NaN is refused too. Returning 0 passes the text on whole to
    // the next grid.
    if (!(scale > 0.0f))
        return 0;
    const float lineStep = h2 / scale - h1 / scale;
    if (!std::isfinite(lineStep) || !(lineStep > 0.0f))
        return 0;
    const float pageLimit = settings.generationExtents.y;
    float pageHeight = h1 / scale;
    // Widths are compared in whole pixels, heights in layout units. The 0.01 keeps a product such
    // as 199.995 from losing a pixel: it becomes 200, not 199.
    const long long maxWidth =
        TruncateSaturating<long long>(std::floor(settings.generationExtents.x * scale + 0.01f));

    long long lineWidth = 0;
    long long breakPos = -1;
    int breakUnits = 0;
    long long widthAtBreak = 0;
    bool lastIsBreak = false;
    bool skipSpaces = false;
    char32_t prev = U'\n';
    int units = 0;
    for (std::size_t pos = 0; pos < text.size();)
    {
        const std::size_t begin = pos;
        const char32_t ch = Utf8Codec::DecodeCodePoint(text, pos);
        const std::string_view bytes(text.data() + begin, pos - begin);
        const int before = units;
        units += UnitsOf(ch);
        // Form feed and carriage return are kept and counted, but have no width and leave the
        // break state alone.
        if (ch == 0x0C || ch == 0x0D)
        {
            sb.append(bytes);
            continue;
        }
        const bool isSpace = ch == U' ';
        // Both flags last only through a run of spaces; the first other character clears them.
        lastIsBreak = lastIsBreak && isSpace;
        skipSpaces = skipSpaces && isSpace;
        if (ch == U'\n')
        {
            // The new line is counted though not written, so the next grid does not open with an
            // empty line.
            if (pageHeight + lineStep > pageLimit)
                return units;
            sb.append(bytes);
            pageHeight += lineStep;
            lineWidth = 0;
            breakPos = -1;
            prev = U'\n';
            continue;
        }
        if (skipSpaces)
        {
            sb.push_back(' ');
            prev = U' ';
            continue;
        }
        const long long adv = font != nullptr ? font->GetGlyph(ch, px, settings.fontStyle).advance : 0;
        // No break is offered while the line has no width, where it would only make an empty line.
        if (lineWidth != 0)
        {
            bool chance = false;
            // Next to a CJK character a break needs no space, but an opening mark is not parted
            // from ordinary text after it, nor a closing mark from ordinary text before it. Two
            // ordinary characters may be parted.
            if (TextGeneratorEx::IsCJKChar(ch) || TextGeneratorEx::IsCJKChar(prev))
            {
                const bool leading = TextGeneratorEx::IsCJKLeadingPunctuation(prev);
                const bool trailing = TextGeneratorEx::IsCJKTrailingPunctuation(ch);
                if (leading && !trailing)
                    chance = TextGeneratorEx::IsCJKLeadingPunctuation(ch);
                else if (trailing && !leading)
                    chance = TextGeneratorEx::IsCJKTrailingPunctuation(prev);
                else
                    chance = true;
            }
            else
            {
                chance = prev == U' ' || isSpace;
            }
            if (chance)
            {
                // Recorded before ch is appended, so the break falls just in front of it.
                breakPos = static_cast<long long>(sb.size());
                breakUnits = before;
                widthAtBreak = lineWidth;
                lastIsBreak = true;
            }
        }
        long long newWidth = lineWidth + adv;
        if (isSpace && lastIsBreak)
        {
            sb.push_back(' ');
            // The break moves past one character, whole: the space, or the
            // character the chance came before.
            if (breakPos >= 0)
            {
                std::size_t past = static_cast<std::size_t>(breakPos);
                breakUnits += UnitsOf(Utf8Codec::DecodeCodePoint(sb, past));
                breakPos = static_cast<long long>(past);
            }
            // The space is not tested against maxWidth, so it may hang past the right edge. Its
            // width counts as before the break and is thus not carried to the next line.
            lineWidth = widthAtBreak = newWidth;
            lastIsBreak = true;
            skipSpaces = false;
            prev = U' ';
            continue;
        }
        long long rest = lineWidth;
        bool carry = false;
        // Wraps at the remembered place and carries the tail over. With a limit of 50 and 10 per
        // character, "ab cdef" reaches e at width 50: the break goes in at byte 3, rest is 50 - 30
        // = 20 for "cd", and the new line stands at 30 with e.
        if (adv >= 1 && newWidth > maxWidth && breakPos >= 0)
        {
            if (pageHeight + lineStep > pageLimit)
            {
                // No room for another line: the tail after the break is cut from sb and handed on.
                // In the example above sb keeps "ab " and 3 is returned, so the next grid starts
                // with "cdef".
                sb.resize(static_cast<std::size_t>(breakPos));
                return breakUnits;
            }
            sb.insert(static_cast<std::size_t>(breakPos), 1, TextGeneratorEx::SoftLineBreakChar);
            pageHeight += lineStep;
            rest = std::max<long long>(lineWidth - widthAtBreak, 0);
            newWidth = rest + adv;
            breakPos = -1;
            carry = lastIsBreak;
        }
        // Still too wide with no place to break, as in one long word, so the line is cut right
        // before ch. The test of rest keeps a line without width from being broken, so a character
        // at its head is placed however narrow the grid.
        if (newWidth > maxWidth && rest != 0)
        {
            if (pageHeight + lineStep > pageLimit)
                return before;
            sb.push_back(TextGeneratorEx::SoftLineBreakChar);
            pageHeight += lineStep;
            // A character as wide as the line or wider ends this grid uncounted. At the head of
            // the next grid rest is 0, so it is placed there even if it does not fit.
            if (adv >= maxWidth)
                return before;
            sb.append(bytes);
            lineWidth = isSpace ? rest : adv;
            skipSpaces = isSpace;
        }
        else
        {
            sb.append(bytes);
            lineWidth = newWidth;
            skipSpaces = carry;
        }
        prev = ch;
    }
    return units;
}

void TextTypesetting::OnDestroy()
{
    // Disposed before the pointer is dropped; then the loads still held are released, since no
    // later layout will do it.
    if (m_TextGenerator)
        m_TextGenerator->Dispose();
    m_TextGenerator.reset();
    m_resIds.ReleaseAll(m_resourceUnloadFunc);
}

// Looks for the first character of the line whose quad has some height and places the target from
// that quad's top and bottom. A line number out of range or a missing reference changes nothing.
void TextLineAlign::AlignTextAtLine(int lineNum)
{
    Ostrel::UI::Text* reference = m_referenceText.Get();
    if (reference == nullptr)
        return;
    Ostrel::TextGenerator& layout = reference->CachedTextGenerator();
    const std::vector<Ostrel::UILineInfo>& lines = layout.Lines();
    const std::vector<Ostrel::UICharInfo>& chars = layout.Characters();
    const std::vector<Ostrel::UIVertex>& vertices = layout.Verts();
    if (lineNum < 0 || lineNum >= static_cast<int>(lines.size()))
        return;
    const int from = lines[static_cast<std::size_t>(lineNum)].startCharIdx;
    // One past the line's last character; the last line runs to the end of the characters.
    const int to = lineNum + 1 < static_cast<int>(lines.size())
                       ? lines[static_cast<std::size_t>(lineNum) + 1].startCharIdx
                       : static_cast<int>(chars.size());
    // Characters are indexed by UTF-16 unit, but tags and spaces draw no quads, so the index must
    // be mapped. After an opening tag of three units, unit 3 is quad 0 and unit 4 is quad 1, read
    // at vertices 4 and 6.
    const TextQuadMap quads(reference->GetText());
    const float pixelsPerUnit = reference->PixelsPerUnit();
    float top = 0.0f;
    float bottom = 0.0f;
    for (int c = std::max(from, 0); c < to && c < static_cast<int>(chars.size()); ++c)
    {
        if (!(chars[static_cast<std::size_t>(c)].charWidth > 0.0f))
            continue;
        const int quad = quads.QuadOfUnit(c);
        // Index + 2 is the highest one read below, so this bound covers both reads.
        if (quad < 0 || static_cast<std::size_t>(quad) * 4 + 2 >= vertices.size())
            continue;
        top = vertices[static_cast<std::size_t>(quad) * 4].position.y / pixelsPerUnit;
        bottom = vertices[static_cast<std::size_t>(quad) * 4 + 2].position.y / pixelsPerUnit;
        if (std::fabs(top - bottom) >= 1e-5f)
            break;
    }
    RectLayoutTransform* target = m_alignTarget.Get();
    if (target == nullptr)
        return;
    const float height = target->GetRect().height;
    target->SetAnchoredPosition(
        Ostrel::Vector2(target->AnchoredPosition().x,
                        bottom + (top - bottom) * 0.5f + target->Pivot().y * height * 0.5f + m_alignOffset));
}

} // namespace OstrelEngineEx

namespace
{

using OstrelEngineEx::TextTypesetting;

// AddImageInfo(typesetting, description): a new side image from the
// table's fields, appended. The fields are all read (each read may run a
// metamethod) before anything with a destructor exists in this frame.
int AddImageInfoFromLua(lua_State* L)
{
    TextTypesetting& typesetting = LuaStatic::CheckRequiredObj<TextTypesetting>(L, 1);
    LuaDLL::luaL_checktype(L, 2, LUA_TTABLE);
    // Drops extra arguments, so that the nine fields land at stack slots 3 to 11 in the order of
    // kKeys.
    LuaDLL::lua_settop(L, 2);
    static constexpr const char* kKeys[] = {"path",        "attach_left", "start_grid",   "end_grid", "width",
                                            "offset_left", "offset_down", "offset_right", "offset_up"};
    for (const char* key : kKeys)
        LuaDLL::lua_getfield(L, 2, key);
    auto info = std::make_shared<TextTypesetting::ImageInfo>();
    // Tested first because luaL_checkstring raises an error on unsuitable types, which must not
    // happen while info is alive. An empty path starts no load.
    if (LuaDLL::lua_type(L, 3) == LUA_TSTRING)
        info->imagePath = *LuaDLL::luaL_checkstring(L, 3);
    info->attachLeft = LuaDLL::lua_toboolean(L, 4);
    info->verticalGridStart = LuaDLL::lua_tointeger(L, 5);
    info->verticalGridEnd = LuaDLL::lua_tointeger(L, 6);
    info->width = LuaDLL::lua_tofloat(L, 7);
    // Left, down, right and up become x, y, z and w, the order in which UpdateTextTypeSetting
    // reads them.
    info->edgeOffset = Ostrel::Vector4(LuaDLL::lua_tofloat(L, 8), LuaDLL::lua_tofloat(L, 9),
                                       LuaDLL::lua_tofloat(L, 10), LuaDLL::lua_tofloat(L, 11));
    typesetting.AddImageInfo(std::move(info));
    return 0;
}

} // namespace

KT_BIND_CLASS(OstrelEngineEx::TextTypesetting::ImageInfo, HostObject,
              "OstrelEngineEx.TextTypesetting.ImageInfo", false,
              LuaBind::Field<&TextTypesetting::ImageInfo::rawImage>("rawImage"),
              LuaBind::Field<&TextTypesetting::ImageInfo::imagePath>("imagePath"),
              LuaBind::Field<&TextTypesetting::ImageInfo::verticalGridStart>("verticalGridStart"),
              LuaBind::Field<&TextTypesetting::ImageInfo::verticalGridEnd>("verticalGridEnd"),
              LuaBind::Field<&TextTypesetting::ImageInfo::attachLeft>("attachLeft"),
              LuaBind::Field<&TextTypesetting::ImageInfo::width>("width"),
              LuaBind::Field<&TextTypesetting::ImageInfo::edgeOffset>("edgeOffset"));
// nullptr stands in the setter's place, so those properties are read-only. Writing text lays the
// page out, while AddImageInfo and ClearImageInfo do not, so scripts must change the images before
// they set text.
KT_BIND_CLASS(OstrelEngineEx::TextTypesetting, Ostrel::Behaviour, "OstrelEngineEx.TextTypesetting", true,
              LuaBind::Property<&TextTypesetting::text, &TextTypesetting::setText>("text"),
              LuaBind::Property<&TextTypesetting::color, &TextTypesetting::setColor>("color"),
              LuaBind::Property<&TextTypesetting::canvas, nullptr>("canvas"),
              LuaBind::Property<&TextTypesetting::rectTransform, nullptr>("rectTransform"),
              LuaBind::Property<&TextTypesetting::RemainingTextForLua, nullptr>("RemainingText"),
              LuaBind::Property<&TextTypesetting::WrapCharCount, nullptr>("WrapCharCount"),
              LuaBind::Property<&TextTypesetting::ImageInfoList, nullptr>("ImageInfoList"),
              LuaBind::Property<&TextTypesetting::pixelsPerUnit, nullptr>("pixelsPerUnit"),
              LuaBind::Function("AddImageInfo", &LuaCFunction<&AddImageInfoFromLua>),
              LuaBind::Method<&TextTypesetting::ClearImageInfo>("ClearImageInfo"));
KT_BIND_CLASS(OstrelEngineEx::TextLineAlign, Ostrel::Behaviour, "OstrelEngineEx.TextLineAlign", true,
              LuaBind::Method<&OstrelEngineEx::TextLineAlign::AlignTextFirstLine>("AlignTextFirstLine"),
              LuaBind::Method<&OstrelEngineEx::TextLineAlign::AlignTextAtLine>("AlignTextAtLine"));
