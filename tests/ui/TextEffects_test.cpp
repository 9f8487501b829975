// The text effects: the typewriter's steps on a manual clock (to the last
// drawn quad of a rich text, at once when inactive, finished early), the
// fading window, and the gradient over an image and over a two-line text.
#include "platform/canvas/Canvas.h"
#include "platform/canvas/Graphic.h"
#include "platform/canvas/Text.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Font.h"
#include "platform/engine/RectLayoutTransform.h"
#include "ui/FadeText.h"
#include "ui/Gradient.h"
#include "ui/TextTyper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using namespace Ostrel;

// Gives the tests a canvas to hang objects on and one synthetic font. Objects made by the helpers
// stay under the canvas until the fixture is torn down, so a test that loops over cases gathers
// one object per case, and each case works on the newest.
class TextEffectsTest : public EngineTesting::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        m_font = Font::CreateSynthetic("synthetic", 10);
        SceneObject* root = SceneObject::Create("Canvas", TransformKind::RectLayout);
        m_canvas = root->AddComponent<Canvas>();
    }

    SceneObject* MakeObject(const std::string& name, const Vector2& size)
    {
        SceneObject* obj = SceneObject::Create(name, TransformKind::RectLayout);
        obj->GetTransform()->SetParent(m_canvas->GetTransform(), false);
        // The cast needs no check because the object was created two lines above with the
        // RectLayout kind.
        static_cast<RectLayoutTransform*>(obj->GetTransform())->SetSizeDelta(size);
        return obj;
    }

    // Makes a new object with a text component of type T, either a plain text or a class with the
    // same font, size and text setters. The text is set last, when font and size are already in
    // place.
    template <class T> T* MakeText(const std::string& text, const Vector2& size = {300.0f, 100.0f})
    {
        auto* component = MakeObject("Text", size)->AddComponent<T>();
        component->SetFont(m_font);
        component->SetFontSize(10);
        component->SetText(text);
        return component;
    }

    Font* m_font = nullptr;
    Canvas* m_canvas = nullptr;
};

TEST_F(TextEffectsTest, TheTyperShowsItsStepsAndEndsWithState0)
{
    // The expected lists hold the distinct values of MaxVisibleCharacters. The count grows in
    // whole steps and may pass the end: "Hello" with 2 at a time gives 2, 4, 6 for five letters. A
    // step of 0 counts as 1, since "ab" gives 1, 2.
    const struct
    {
        int charShowNumber;
        const char* text;
        std::vector<int> shown;
    } cases[] = {
        {2, "Hello", {2, 4, 6}},
        {1, "abc", {1, 2, 3}},
        {0, "ab", {1, 2}},
        // Markup and spaces draw nothing: typing ends with the last letter.
        {1, "<b>a b</b>", {1, 2}},
        {3, "<color=red>xy</color>  ", {3}},
    };
    for (const auto& c : cases)
    {
        auto* text = MakeText<UI::Text>("");
        auto* typer = text->GetSceneObject()->AddComponent<UI::TextTyper>();
        // Has to be off before the first frame, or the typer would start on the text component's
        // own text beside the explicit TypeText call.
        typer->playOnStart = false;
        typer->charShowNumber = c.charShowNumber;
        typer->TypeText(c.text, 0.25f, 0.25f);
        // No frame has run since TypeText, so this reads the state that the call itself leaves
        // behind.
        EXPECT_EQ(typer->GetTyperState(), UI::TextTyper::WaitingBeforeTyping) << c.text;
        std::vector<int> shown;
        // The limit of ten frames ends the loop even if the typer does not become idle; the state
        // check after the loop then reports it.
        for (int frame = 0; frame < 10 && typer->GetTyperState() != UI::TextTyper::Idle; ++frame)
        {
            RunFrames(1);
            // Zero is the state before the first step, and a value may stand for several frames.
            // Skipping both makes the list independent of how many frames a step takes.
            if (text->MaxVisibleCharacters() > 0 &&
                (shown.empty() || shown.back() != text->MaxVisibleCharacters()))
                shown.push_back(text->MaxVisibleCharacters());
        }
        EXPECT_EQ(shown, c.shown) << c.text;
        EXPECT_EQ(typer->GetTyperState(), UI::TextTyper::Idle) << c.text;
    }
}

TEST_F(TextEffectsTest, ARichTextIsTypedToItsLastVisibleCharacter)
{
    auto* text = MakeText<UI::Text>("");
    auto* typer = text->GetSceneObject()->AddComponent<UI::TextTyper>();
    typer->playOnStart = false;
    typer->TypeText("<color=#ff0000>Hi</color> <b>there</b>", 0.25f, 0.0f);
    // The frames leave room for seven steps of one character. The count must stop at 7, as the
    // tags and the space between the words take no step.
    RunFrames(20);
    EXPECT_EQ(text->MaxVisibleCharacters(), 7) << "H, i, t, h, e, r, e";
    // The vertices are built on a canvas update, so one is forced before they are read: seven
    // drawn letters with four vertices each make 28.
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(text->Vertices().size(), 28u);
}

TEST_F(TextEffectsTest, AnInactiveTyperShowsAllAtOnceAndFinishTypeStops)
{
    auto* text = MakeText<UI::Text>("");
    auto* typer = text->GetSceneObject()->AddComponent<UI::TextTyper>();
    typer->playOnStart = false;
    // A disabled typer cannot step through frames, so TypeText has to show all four characters
    // within the call and leave the state idle.
    typer->SetEnabled(false);
    typer->TypeText("abcd", 1.0f, 0.0f);
    EXPECT_EQ(text->MaxVisibleCharacters(), 4);
    EXPECT_EQ(typer->GetTyperState(), UI::TextTyper::Idle);
    typer->SetEnabled(true);
    typer->TypeText("abcdef", 1.0f, 0.0f);
    // One frame brings the typer into the middle of its work: with a step of 1.0 it is still
    // typing when FinishType cuts it short.
    RunFrames(1);
    EXPECT_EQ(typer->GetTyperState(), UI::TextTyper::Typing);
    typer->FinishType();
    EXPECT_EQ(typer->GetTyperState(), UI::TextTyper::Idle);
    EXPECT_EQ(text->MaxVisibleCharacters(), 6);
    // Further frames would let a step that FinishType had left pending run and lower the count
    // from 6.
    RunFrames(4);
    EXPECT_EQ(text->MaxVisibleCharacters(), 6) << "stopped";
}

TEST_F(TextEffectsTest, ATyperTypesItsOwnTextOnStart)
{
    auto* text = MakeText<UI::Text>("abc");
    auto* typer = text->GetSceneObject()->AddComponent<UI::TextTyper>();
    // Set after AddComponent but before the first frame, so the start of the typer already sees
    // it. playOnStart is left at its default here, and that default starts the typing.
    typer->delay = 0.25f;
    // The typer finds the text on its own object as soon as it is added, before any frame.
    EXPECT_EQ(typer->mText.Get(), text);
    RunFrames(10);
    EXPECT_EQ(text->GetText(), "abc");
    EXPECT_EQ(text->MaxVisibleCharacters(), 3);
    EXPECT_EQ(typer->GetTyperState(), UI::TextTyper::Idle);
}

TEST_F(TextEffectsTest, FadeTextKeepsAWindowVisible)
{
    // The ratios are turned into character positions: with ten characters, 0.2 and 0.8 give 2 and
    // 8, so "234567" stays plain. The parts outside are kept in the string with an alpha of 00, so
    // they still take their room in the line. Both tag pairs are written even when empty. Ratios
    // outside 0 to 1 are cut to that range. When start lies behind end, start is pulled back to
    // end: 0.9 and 0.1 split the text at 1 and show nothing.
    const struct
    {
        float start;
        float end;
        const char* shown;
    } cases[] = {
        {0.2f, 0.8f, "<color=#ffffff00>01</color>234567<color=#ffffff00>89</color>"},
        {0.0f, 1.0f, "<color=#ffffff00></color>0123456789<color=#ffffff00></color>"},
        {0.9f, 0.1f, "<color=#ffffff00>0</color><color=#ffffff00>123456789</color>"},
        {-1.0f, 2.0f, "<color=#ffffff00></color>0123456789<color=#ffffff00></color>"},
    };
    for (const auto& c : cases)
    {
        auto* fade = MakeText<UI::FadeText>("");
        fade->setOriginText("0123456789");
        fade->setStartRatio(c.start);
        fade->setEndRatio(c.end);
        RunFrames(1);
        EXPECT_EQ(fade->GetText(), c.shown) << c.start << "-" << c.end;
    }
    auto* fade = MakeText<UI::FadeText>("");
    fade->setOriginText("0123456789");
    fade->setStartRatio(0.25f);
    fade->setEndRatio(0.75f);
    // Builds the string at once, without waiting for a frame. Here 2.5 and 7.5 become 2 and 7,
    // which leaves five characters visible.
    fade->RefreshText();
    EXPECT_EQ(fade->GetText(), "<color=#ffffff00>01</color>23456<color=#ffffff00>789</color>")
        << "rounded down";
}

TEST_F(TextEffectsTest, GradientColoursAnImageFromBottomToTop)
{
    SceneObject* obj = MakeObject("Image", {100.0f, 100.0f});
    obj->AddComponent<UI::Image>();
    auto* gradient = obj->AddComponent<UI::Gradient>();
    gradient->topColor = Color32(255, 0, 0, 255);
    gradient->bottomColor = Color32(0, 0, 255, 255);
    Canvas::ForceUpdateCanvases();
    // A reference, not a copy: the check after the gradient is disabled reads the rebuilt vertices
    // through it.
    const std::vector<UIVertex>& vertices = obj->GetComponent<UI::Image>()->Vertices();
    ASSERT_EQ(vertices.size(), 4u);
    for (const UIVertex& vertex : vertices)
    {
        // The quad lies around the origin of its object, so the sign of y tells the upper corners
        // from the lower ones.
        const bool top = vertex.position.y > 0.0f;
        EXPECT_EQ(vertex.color, top ? Color32(255, 0, 0, 255) : Color32(0, 0, 255, 255));
    }
    gradient->SetEnabled(false);
    // The colours change on the next canvas update, not in SetEnabled; after it the image's own
    // white is back.
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(vertices[0].color, Color32(255, 255, 255, 255)) << "inactive";
}

TEST_F(TextEffectsTest, GradientColoursEachLineOfATextAndKeepsTaggedHues)
{
    auto* text = MakeText<UI::Text>("ab\n<color=#00ff00>c</color>d");
    auto* gradient = text->GetSceneObject()->AddComponent<UI::Gradient>();
    gradient->topColor = Color32(255, 255, 255, 255);
    gradient->bottomColor = Color32(0, 0, 0, 255);
    Canvas::ForceUpdateCanvases();
    const std::vector<UIVertex>& v = text->Vertices();
    // a, b, the new line, c, d.
    ASSERT_EQ(v.size(), 20u);
    const std::vector<UILineInfo>& lines = text->CachedTextGenerator().Lines();
    ASSERT_EQ(lines.size(), 2u);
    // Quads 0, 1 and 4 are the untagged a, b and d. Quad 2 is the new line and quad 3 the tagged
    // c, which is checked by itself below.
    for (const std::size_t quad : {0u, 1u, 4u})
    {
        const std::size_t line = quad < 2 ? 0 : 1;
        const float top = lines[line].topY;
        const float height = static_cast<float>(lines[line].height);
        for (std::size_t k = quad * 4; k < quad * 4 + 4; ++k)
        {
            // How far the vertex lies below the top of its own line, as a share of the line's
            // height. Glyph corners may stick out of the line, hence the clamp. At t = 0.5 the
            // grey is 127.5, cut to 127.
            const float t = std::clamp((top - v[k].position.y) / height, 0.0f, 1.0f);
            const auto expected = static_cast<std::uint8_t>(255.0f + (0.0f - 255.0f) * t);
            // The expected grey goes to float colour and back before the comparison, so the
            // rounding of that conversion does not show up as a difference.
            EXPECT_EQ(v[k].color, Color32::FromColor(Color32(expected, expected, expected, 255).ToColor()))
                << "quad " << quad << " vertex " << k;
        }
    }
    // The tagged "c" keeps its green, scaled by twice the grey of the gradient.
    EXPECT_EQ(v[12].color.r, 0);
    EXPECT_EQ(v[12].color.b, 0);
    EXPECT_GT(v[12].color.g, 0);
    // Vertices 12 and 14 are opposite corners of quad 3 (3 * 4 = 12), with 14 at the lower edge.
    EXPECT_GT(v[12].color.g, v[14].color.g) << "darker at the bottom";
}

} // namespace
