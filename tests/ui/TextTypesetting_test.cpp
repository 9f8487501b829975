// Page typesetting over one-line grids of a synthetic font: a text that
// fits, a page cut at the last space, a new line at the page end, side
// images narrowing their rows, no font and a scale of 0; and the line
// alignment on a line after spaces; a soft break after a CJK opening mark
// and a space, between whole characters.
#include "platform/canvas/Canvas.h"
#include "platform/canvas/Text.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Font.h"
#include "platform/engine/RectLayoutTransform.h"
#include "ui/TextGeneratorEx.h"
#include "ui/TextTypesetting.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace
{

using namespace Ostrel;
using OstrelEngineEx::TextLineAlign;
using OstrelEngineEx::TextTypesetting;

class TextTypesettingTest : public EngineTesting::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        m_font = Font::CreateSynthetic("synthetic", 10);
        SceneObject* root = SceneObject::Create("Canvas", TransformKind::RectLayout);
        m_canvas = root->AddComponent<Canvas>();
        // One line of the font, measured as the component measures it.
        TextGeneratorEx measure(false, true);
        TextGenerationSettings settings;
        settings.font = m_font;
        settings.fontSize = 10;
        settings.generationExtents = {100.0f, 100.0f};
        m_line = measure.GetPreferredHeight("a\na", settings) - measure.GetPreferredHeight("a", settings);
        ASSERT_GT(m_line, 0.0f);
    }

    // A page of width units whose grids hold `lines` lines each.
    TextTypesetting* MakePage(float width, int lines, Font* font)
    {
        SceneObject* obj = SceneObject::Create("Page", TransformKind::RectLayout);
        obj->GetTransform()->SetParent(m_canvas->GetTransform(), false);
        static_cast<RectLayoutTransform*>(obj->GetTransform())
            ->SetSizeDelta({width, m_line * static_cast<float>(3 * lines)});
        auto* page = obj->AddComponent<TextTypesetting>();
        page->FontData().m_Font = font;
        page->FontData().m_FontSize = 10;
        return page;
    }

    static std::string GridText(const TextTypesetting& page, int i)
    {
        return page.TextGrids()[static_cast<std::size_t>(i)].m_textComp.Get()->GetText();
    }

    // A grid's rectangle, x from the page's left edge.
    static Rect GridRect(const TextTypesetting& page, int i)
    {
        const RectLayoutTransform* rect = page.TextGrids()[static_cast<std::size_t>(i)].m_rectTransform.Get();
        const Rect box = rect->GetRect();
        const float pageWidth = static_cast<const RectLayoutTransform*>(page.GetTransform())->GetRect().width;
        const float left =
            rect->AnchorMin().x * pageWidth + rect->AnchoredPosition().x - rect->Pivot().x * box.width;
        return {left, box.y, box.width, box.height};
    }

    Font* m_font = nullptr;
    Canvas* m_canvas = nullptr;
    float m_line = 0.0f;
};

TEST_F(TextTypesettingTest, PagesFlowThroughTheThreeGrids)
{
    const struct
    {
        const char* text;
        const char* grids[3];
        const char* remaining;
    } cases[] = {
        {"hi", {"hi", "", ""}, ""},
        // Five glyphs a line: each grid ends at its last space.
        {"aaa bbb ccc ddd", {"aaa ", "bbb ", "ccc "}, "ddd"},
        // A new line at a grid's end is placed and starts no empty line.
        {"ab\ncd\nef\ngh", {"ab", "cd", "ef"}, "gh"},
        // A word longer than a line is broken before the glyph that overflows.
        {"abcdefghij", {"abcde", "fghij", ""}, ""},
    };
    for (const auto& c : cases)
    {
        TextTypesetting* page = MakePage(55.0f, 1, m_font);
        page->setText(c.text);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(GridText(*page, i), c.grids[i]) << c.text << " grid " << i;
        ASSERT_TRUE(page->RemainingText().has_value());
        EXPECT_EQ(*page->RemainingText(), c.remaining) << c.text;
        EXPECT_EQ(page->WrapCharCount(),
                  static_cast<int>(std::string(c.text).size() - std::string(c.remaining).size()))
            << c.text;
    }
}

TEST_F(TextTypesettingTest, ALongerGridGetsSoftBreaksAsNewLines)
{
    TextTypesetting* page = MakePage(55.0f, 2, m_font);
    page->setText("aaa bbb ccc");
    EXPECT_EQ(GridText(*page, 0), "aaa \nbbb ");
    EXPECT_EQ(GridText(*page, 1), "ccc");
    EXPECT_EQ(*page->RemainingText(), "");
}

TEST_F(TextTypesettingTest, ASideImageNarrowsItsRows)
{
    for (const bool left : {true, false})
    {
        TextTypesetting* page = MakePage(200.0f, 1, m_font);
        auto info = std::make_shared<TextTypesetting::ImageInfo>();
        info->verticalGridStart = 0;
        info->verticalGridEnd = 1;
        info->attachLeft = left;
        info->width = 30.0f;
        info->edgeOffset = {1.0f, 2.0f, 3.0f, 4.0f};
        page->AddImageInfo(info);
        page->setText("x");
        for (int i = 0; i < 3; ++i)
        {
            const Rect grid = GridRect(*page, i);
            EXPECT_FLOAT_EQ(grid.width, i < 2 ? 170.0f : 200.0f) << left << " grid " << i;
            EXPECT_FLOAT_EQ(grid.x, i < 2 && left ? 30.0f : 0.0f) << left << " grid " << i;
        }
        ASSERT_EQ(page->RawImages().size(), 1u);
        const UI::RawImage* raw = page->RawImages()[0].Get();
        EXPECT_FALSE(raw->RaycastTarget());
        const Rect picture = static_cast<RectLayoutTransform*>(raw->GetTransform())->GetRect();
        EXPECT_FLOAT_EQ(picture.width, 30.0f - 1.0f - 3.0f);
        EXPECT_FLOAT_EQ(picture.height, 2.0f * m_line - 2.0f - 4.0f);
        page->ClearImageInfo();
        EXPECT_FALSE(raw->Enabled());
        EXPECT_TRUE(page->ImageInfoList().empty());
    }
}

TEST_F(TextTypesettingTest, NoFontOrAScaleOf0PlacesNothing)
{
    TextTypesetting* bare = MakePage(200.0f, 1, nullptr);
    bare->setText("some text");
    EXPECT_EQ(bare->WrapCharCount(), 0);
    EXPECT_EQ(*bare->RemainingText(), "some text");
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(GridRect(*bare, i).height, 0.0f) << i;

    // The canvas keeps its scale above 0; the filler itself refuses a scale
    // of 0 (or a non-finite one).
    TextTypesetting* page = MakePage(200.0f, 1, m_font);
    for (const float scale : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        TextGenerationSettings settings = page->GetGenerationSettings(200.0f, m_line);
        settings.scaleFactor = scale;
        std::string sb;
        EXPECT_EQ(page->WrapTextItems("some text", settings, sb), 0) << scale;
        EXPECT_EQ(sb, "") << scale;
    }
}

// A space after a CJK opening mark moves the break chance before the mark
// past the whole mark: the soft break that a following closing mark forces
// goes between characters, never inside the mark's three bytes.
TEST_F(TextTypesettingTest, ASoftBreakAfterAnOpeningMarkAndASpaceSplitsNoCharacter)
{
    TextTypesetting* page = MakePage(35.0f, 3, m_font);
    const TextGenerationSettings settings = page->GetGenerationSettings(35.0f, 3.0f * m_line);
    std::string sb;
    const std::string text = "\u4e2d\u300c \u3002";
    EXPECT_EQ(page->WrapTextItems(text, settings, sb), 4);
    const std::string soft(1, TextGeneratorEx::SoftLineBreakChar);
    EXPECT_EQ(sb, "\u4e2d\u300c" + soft + " \u3002");
}

TEST_F(TextTypesettingTest, LineAlignFindsTheLinesFirstDrawnGlyph)
{
    SceneObject* textObj = SceneObject::Create("Reference", TransformKind::RectLayout);
    textObj->GetTransform()->SetParent(m_canvas->GetTransform(), false);
    static_cast<RectLayoutTransform*>(textObj->GetTransform())->SetSizeDelta({300.0f, 100.0f});
    auto* text = textObj->AddComponent<UI::Text>();
    text->SetFont(m_font);
    text->SetFontSize(10);
    // The spaces of line 0 draw no quads: "c" is quad 3, not 4 x 7.
    text->SetText("a    b\n   c");
    Canvas::ForceUpdateCanvases();
    SceneObject* icon = SceneObject::Create("Icon", TransformKind::RectLayout);
    auto* target = static_cast<RectLayoutTransform*>(icon->GetTransform());
    target->SetSizeDelta({8.0f, 8.0f});
    target->SetAnchoredPosition({5.0f, 0.0f});
    auto* align = textObj->AddComponent<TextLineAlign>();
    align->m_referenceText = text;
    align->m_alignTarget = target;
    align->m_alignOffset = 1.0f;
    const std::vector<UIVertex>& v = text->CachedTextGenerator().Verts();
    ASSERT_EQ(v.size(), 16u);
    const struct
    {
        int line;
        std::size_t quad;
    } cases[] = {{0, 0}, {1, 3}};
    for (const auto& c : cases)
    {
        align->AlignTextAtLine(c.line);
        const float top = v[c.quad * 4].position.y;
        const float bottom = v[c.quad * 4 + 2].position.y;
        EXPECT_FLOAT_EQ(target->AnchoredPosition().y,
                        bottom + (top - bottom) * 0.5f + 0.5f * 8.0f * 0.5f + 1.0f)
            << c.line;
        EXPECT_FLOAT_EQ(target->AnchoredPosition().x, 5.0f);
    }
    target->SetAnchoredPosition({5.0f, 42.0f});
    for (const int beyond : {2, -1})
    {
        align->AlignTextAtLine(beyond);
        EXPECT_EQ(target->AnchoredPosition(), Vector2(5.0f, 42.0f)) << beyond;
    }
}

} // namespace
