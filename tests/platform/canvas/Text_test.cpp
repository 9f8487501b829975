// The text component: many changes rebuild its mesh once a frame, the forced
// canvas update rebuilds at once, mesh effects change the filled mesh, the
// drawing limit, relayout after its font's atlas is rebuilt, the pixels per
// unit, the preferred sizes and a template naming the font.
#include "platform/canvas/Canvas.h"
#include "platform/canvas/Text.h"
#include "platform/canvas/UIPackage.h"
#include "platform/engine/Assets.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/RectLayoutTransform.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{

using namespace Ostrel;

// Moves every vertex one unit right.
class ShiftRight : public UI::BaseMeshEffect
{
public:
    void ModifyMesh(std::vector<UIVertex>& vertices) override
    {
        for (UIVertex& vertex : vertices)
            vertex.position.x += 1.0f;
    }
};

// Gives each test a canvas with one label in a synthetic font of size 10. The expected numbers
// rest on that font: a character is 10 units wide at size 10, and a drawn character takes four
// vertices.
class TextComponentTest : public EngineTesting::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        m_font = Font::CreateSynthetic("synthetic", 10);
        SceneObject* root = SceneObject::Create("Canvas", TransformKind::RectLayout);
        m_canvas = root->AddComponent<Canvas>();
        m_text = MakeText("Label", m_font, {100.0f, 50.0f});
    }

    // Parents the object to the canvas before the text is added, and sets the text to the font's
    // own size, so glyphs start out unscaled. The font must not be null, since its size is read
    // here.
    UI::Text* MakeText(const std::string& name, Font* font, const Vector2& size)
    {
        SceneObject* object = SceneObject::Create(name, TransformKind::RectLayout);
        object->GetTransform()->SetParent(m_canvas->GetTransform(), false);
        static_cast<RectLayoutTransform*>(object->GetTransform())->SetSizeDelta(size);
        auto* text = object->AddComponent<UI::Text>();
        text->SetFont(font);
        text->SetFontSize(font->FontSize());
        return text;
    }

    Font* m_font = nullptr;
    Canvas* m_canvas = nullptr;
    UI::Text* m_text = nullptr;
};

TEST_F(TextComponentTest, ManyChangesRebuildOnceAFrame)
{
    // The first frame takes care of the fill a new text needs, so the count read next is a steady
    // base.
    RunFrames(1);
    const int fills = m_text->MeshFillCount();
    m_text->SetText("abc");
    m_text->SetFontSize(12);
    m_text->SetColor(Color::White());
    m_text->SetAlignment(TextAnchor::Middle);
    m_text->SetLineSpacing(2.0f);
    // The setters only mark the text; no mesh is filled until the frame runs.
    EXPECT_EQ(m_text->MeshFillCount(), fills);
    RunFrames(1);
    EXPECT_EQ(m_text->MeshFillCount(), fills + 1);
    EXPECT_EQ(m_text->Vertices().size(), 12u);
    RunFrames(2);
    EXPECT_EQ(m_text->MeshFillCount(), fills + 1);
    // Setting the text it already has must not mark it again.
    m_text->SetText("abc");
    RunFrames(1);
    EXPECT_EQ(m_text->MeshFillCount(), fills + 1);
}

TEST_F(TextComponentTest, ForceUpdateCanvasesRebuildsAtOnce)
{
    RunFrames(1);
    const int fills = m_text->MeshFillCount();
    const int forced = Canvas::ForceUpdateCount();
    m_text->SetText("ab");
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(m_text->MeshFillCount(), fills + 1);
    EXPECT_EQ(m_text->Vertices().size(), 8u);
    EXPECT_EQ(Canvas::ForceUpdateCount(), forced + 1);
    // The forced update has used up the mark, so the next frame finds nothing to fill.
    RunFrames(1);
    EXPECT_EQ(m_text->MeshFillCount(), fills + 1);
}

TEST_F(TextComponentTest, MeshEffectsChangeTheFilledMesh)
{
    m_text->SetText("a");
    Canvas::ForceUpdateCanvases();
    const float x = m_text->Vertices()[0].position.x;
    auto* effect = m_text->GetSceneObject()->AddComponent<ShiftRight>();
    EXPECT_TRUE(m_text->IsVerticesDirty());
    Canvas::ForceUpdateCanvases();
    EXPECT_FLOAT_EQ(m_text->Vertices()[0].position.x, x + 1.0f);
    // Disabling has to mark the mesh too: without a new fill the shifted vertices would stay.
    effect->SetEnabled(false);
    Canvas::ForceUpdateCanvases();
    EXPECT_FLOAT_EQ(m_text->Vertices()[0].position.x, x);
}

TEST_F(TextComponentTest, MaxVisibleCharactersLimitsTheQuadsDrawn)
{
    // A limit of 3 gives 3 * 4 = 12 vertices. Zero and negative limits mean no limit, and one past
    // the five letters draws them all, so INT_MIN and INT_MAX both give 20.
    const struct
    {
        int limit;
        std::size_t vertices;
    } cases[] = {{3, 12}, {-1, 20}, {0, 20}, {5, 20}, {10, 20}, {1, 4}, {INT_MAX, 20}, {INT_MIN, 20}};
    m_text->SetText("Hello");
    for (const auto& c : cases)
    {
        m_text->SetMaxVisibleCharacters(c.limit);
        Canvas::ForceUpdateCanvases();
        EXPECT_EQ(m_text->Vertices().size(), c.vertices) << c.limit;
    }
}

TEST_F(TextComponentTest, AnAtlasRebuildLaysTheFontsTextsOutAgain)
{
    // Glyphs of 100 px: four fit the first atlas of 256 px.
    Font* big = Font::CreateSynthetic("big", 100);
    UI::Text* first = MakeText("First", big, {1000.0f, 1000.0f});
    UI::Text* second = MakeText("Second", big, {1000.0f, 1000.0f});
    int rebuilt = 0;
    // The handler holds references to locals of this test, so it has to be removed before the test
    // returns.
    const int handler = Font::AddTextureRebuiltHandler([&](Font* font) { rebuilt += font == big ? 1 : 0; });
    first->SetText("ab");
    RunFrames(1);
    EXPECT_EQ(big->AtlasSide(), 256);
    // Together with "ab" this makes six glyphs, more than the four that fit, so the atlas grows
    // from 256 to 512 during this frame.
    second->SetText("cdef");
    RunFrames(1);
    EXPECT_EQ(rebuilt, 1);
    EXPECT_EQ(big->AtlasSide(), 512);
    const int firstFills = first->MeshFillCount();
    const int secondFills = second->MeshFillCount();
    // The first text was laid out against the old atlas and is filled again one frame later. The
    // second, whose fill caused the growth, is not, and the frame after that is quiet.
    RunFrames(1);
    EXPECT_EQ(first->MeshFillCount(), firstFills + 1);
    EXPECT_EQ(second->MeshFillCount(), secondFills);
    RunFrames(1);
    EXPECT_EQ(first->MeshFillCount(), firstFills + 1);
    EXPECT_EQ(rebuilt, 1);
    Font::RemoveTextureRebuiltHandler(handler);
}

TEST_F(TextComponentTest, PixelsPerUnitAndPreferredSizes)
{
    m_text->SetText("Hello world");
    static_cast<RectLayoutTransform*>(m_text->GetTransform())->SetSizeDelta({50.0f, 50.0f});
    // The preferred width ignores wrapping: 11 characters * 10 = 110. The preferred height uses
    // the width of 50, where the text breaks into two lines of 10, so 20. All sizes are in canvas
    // units and stay the same at each scale.
    const struct
    {
        float scale;
        float width;
        float height;
        float quad;
    } cases[] = {{1.0f, 110.0f, 20.0f, 10.0f}, {2.0f, 110.0f, 20.0f, 10.0f}, {0.5f, 110.0f, 20.0f, 10.0f}};
    for (const auto& c : cases)
    {
        m_canvas->SetScaleFactor(c.scale);
        EXPECT_FLOAT_EQ(m_text->PixelsPerUnit(), c.scale);
        EXPECT_FLOAT_EQ(m_text->PreferredWidth(), c.width) << c.scale;
        EXPECT_FLOAT_EQ(m_text->PreferredHeight(), c.height) << c.scale;
        // Marks the text outright, so the mesh measured below is filled at the current scale.
        m_text->SetAllDirty();
        Canvas::ForceUpdateCanvases();
        const auto& v = m_text->Vertices();
        ASSERT_FALSE(v.empty());
        EXPECT_FLOAT_EQ(v[1].position.x - v[0].position.x, c.quad) << c.scale;
    }
    // For this font the canvas scale, still 0.5 from the last row, plays no part: the ratio is the
    // font's size over the text's, 20 / 10 = 2.
    Font* fixed = Font::CreateSynthetic("fixed", 20, false);
    m_text->SetFont(fixed);
    m_text->SetFontSize(10);
    EXPECT_FLOAT_EQ(m_text->PixelsPerUnit(), 2.0f);
}

TEST_F(TextComponentTest, TemplatesNameTheFont)
{
    UI::UIPackage::Register();
    // Template values are strings: "synthetic" finds the font made in SetUp by its name, and "4"
    // becomes the middle alignment.
    ObjectTemplate label(
        "label",
        {{"", true, true, {{"Text", {{"font", "synthetic"}, {"fontSize", "12"}, {"alignment", "4"}}}}}});
    SceneObject* made = Instantiate(&label);
    auto* text = made->GetComponent<UI::Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetFont(), m_font);
    EXPECT_EQ(text->FontSize(), 12);
    EXPECT_EQ(text->Alignment(), TextAnchor::Middle);
    // An unknown font name still makes the component, with a null font.
    ObjectTemplate missing("missing", {{"", true, true, {{"Text", {{"font", "nope"}}}}}});
    made = Instantiate(&missing);
    EXPECT_EQ(made->GetComponent<UI::Text>()->GetFont(), nullptr);
}

} // namespace
