// The hyper-text component: the rewrite of links, images and sprites (a
// table of texts), the vertex filter's character-to-quad map, link boxes
// and images placed on the drawn quads, press tint and click, a bad colour
// that changes nothing, the deferred text of a disabled component, and the
// sprite-list animator on a manual clock.
#include "platform/canvas/Canvas.h"
#include "platform/canvas/EventHandlers.h"
#include "platform/engine/Assets.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Font.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/Time.h"
#include "ui/HyperText.h"
#include "ui/SpriteList.h"
#include "ui/TextQuadMap.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace
{

using namespace Ostrel;

// A parent that counts the clicks delivered to it.
class ClickCounter : public Behaviour, public Events::IPointerClickHandler
{
public:
    void OnPointerClick(Events::PointerEventData& /*eventData*/) override { ++clicks; }
    int clicks = 0;
};

class HyperTextTest : public EngineTesting::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // The resource loader and its release function are static, so they are reset before a test
        // as well as after it.
        HyperText::ResetStatics();
        m_font = Font::CreateSynthetic("synthetic", 10);
        SceneObject* root = SceneObject::Create("Canvas", TransformKind::RectLayout);
        root->AddComponent<Canvas>();
        // The panel between the canvas and the text is there to receive clicks that the text
        // passes on.
        m_parent = SceneObject::Create("Panel", TransformKind::RectLayout);
        m_parent->GetTransform()->SetParent(root->GetTransform(), false);
        m_text = Make({300.0f, 100.0f});
    }

    void TearDown() override
    {
        // The loaders set by tests capture locals of the test body, which are gone by now.
        // Destroying a text gives its load ids back through them, so they have to be dropped
        // before the base fixture destroys the scene.
        HyperText::ResetStatics();
        HyperText::m_rectObjectTemplate = nullptr;
        EngineFixture::TearDown();
    }

    HyperText* Make(const Vector2& size)
    {
        SceneObject* obj = SceneObject::Create("Hyper", TransformKind::RectLayout);
        obj->GetTransform()->SetParent(m_parent->GetTransform(), false);
        auto* rect = static_cast<RectLayoutTransform*>(obj->GetTransform());
        rect->SetSizeDelta(size);
        // With the pivot at the top left, local x grows from 0 to the right and y falls below 0
        // down the lines. Image positions are compared with vertices in this space.
        rect->SetPivot({0.0f, 1.0f});
        auto* text = obj->AddComponent<HyperText>();
        text->SetFont(m_font);
        text->SetFontSize(10);
        return text;
    }

    // The screen point over a point of the text's own space: the overlay
    // canvas's world units are pixels.
    void PointAt(Events::PointerEventData& data, const Vector3& local) const
    {
        const Vector3 world = m_text->GetTransform()->TransformPoint(local);
        data.SetPosition({world.x, world.y});
    }

    Font* m_font = nullptr;
    SceneObject* m_parent = nullptr;
    HyperText* m_text = nullptr;
};

TEST_F(HyperTextTest, TagsAreRewrittenForTheStockLayout)
{
    // A form feed stands at each end of a link and before each image. The quad's size is the
    // height times 1.2 and its width the ratio to that: 20 gives 24 and 20 / 24 = 0.8333333. A
    // height of 0 gives width 0 instead of a division by zero, a height too large stops at
    // 2147483647, and a number that cannot be read counts as 0. Tags that do not match in full
    // stay as text, but a stray closing tag is dropped.
    const struct
    {
        const char* hyper;
        const char* text;
        int links;
        int images;
    } cases[] = {
        {"See <a href=\"shop\">here</a>!", "See \fhere\f!", 1, 0},
        {"no tags at all", "no tags at all", 0, 0},
        {"<b>bold</b> and <color=red>red</color>", "<b>bold</b> and <color=red>red</color>", 0, 0},
        {"an </a> unmatched close", "an  unmatched close", 0, 0},
        {"<a href=\"x\">never closed", "\fnever closed", 1, 0},
        {"<a href=x>no quotes</a>", "<a href=x>no quotes", 0, 0},
        {"<image path=\"icon\" width=20 height=20 color=#ffffff />", "\f<quad size=24 width=0.8333333 />", 0,
         1},
        {"<image path=\"icon\" width=20 height=0 color=#ffffff />", "\f<quad size=0 width=0 />", 0, 1},
        {"<image path=\"icon\" width=20 />", "<image path=\"icon\" width=20 />", 0, 0},
        {"<image path=\"unterminated width=20 height=20 color=#ffffff />",
         "<image path=\"unterminated width=20 height=20 color=#ffffff />", 0, 0},
        {"<sprite path=\"walk\" prefix=\"walk\" fps=4 width=10 height=10 color=#ff0000 />",
         "\f<quad w=10 size=12 width=0.8333333 />", 0, 1},
        {"<image path=\"p\" width=x height=y color=#00ff00 />", "\f<quad size=0 width=0 />", 0, 1},
        {"<image path=\"p\" width=1 height=99999999999 color=#000000 />",
         "\f<quad size=2147483647 width=0.0000000004656613 />", 0, 1},
        {"<<a href=\"a\">x</a>>", "<\fx\f>", 1, 0},
    };
    for (const auto& c : cases)
    {
        // Each row gets a text of its own, so no links or images of an earlier row can enter the
        // counts.
        HyperText* text = Make({300.0f, 100.0f});
        text->setHyperText(c.hyper);
        EXPECT_EQ(text->GetText(), c.text) << c.hyper;
        EXPECT_EQ(static_cast<int>(text->Links().size()), c.links) << c.hyper;
        EXPECT_EQ(static_cast<int>(text->ImageInfos().size()), c.images) << c.hyper;
    }
}

// Parsing is static and needs no engine, hence no fixture. Each matched tag is replaced by the
// string that the evaluator returns, and the text between tags is copied.
TEST(HyperTextParse, TheEvaluatorGetsTheTagItsLengthAndValues)
{
    std::vector<std::string> seen;
    const std::string out = HyperText::ParseString(
        "x<a href=\"h\">y</a><sprite path=\"p\" prefix=\"w\" fps=3 width=1 height=2 color=#abcdef />",
        [&](HyperText::ParseTag tag, int matchLen, const std::vector<std::string>& values)
        {
            std::string line = std::to_string(static_cast<int>(tag)) + ":" + std::to_string(matchLen);
            for (const std::string& value : values)
                line += "," + value;
            seen.push_back(line);
            return std::string("[") + std::to_string(static_cast<int>(tag)) + "]";
        });
    EXPECT_EQ(out, "x[0]y[1][3]");
    // The length covers the whole tag: the opening link has 12 characters, the closing one 4 and
    // no values, the sprite 67. The values come in the order of the tag, the colour without its
    // number sign.
    EXPECT_EQ(seen, std::vector<std::string>({"0:12,h", "1:4", "3:67,p,w,3,1,2,abcdef"}));
    // Plain text holds no tag, so the missing evaluator is not called.
    EXPECT_EQ(HyperText::ParseString("plain", nullptr), "plain");
}

TEST_F(HyperTextTest, LinkAndImageRecordsAndTheirTextForms)
{
    m_text->setHyperText(
        "See <a href=\"shop\">here <image path=\"icon\" width=20 height=20 color=#ff8000 /></a>!");
    ASSERT_EQ(m_text->Links().size(), 1u);
    // The range counts form feeds, not letters: the link opens with number 0, the image inside it
    // has number 1, and the link closes with number 2. That is also why the image's dummyCharIndex
    // is 1.
    EXPECT_EQ(m_text->Links()[0].ToString(), "href: shop, content: 0-2");
    ASSERT_EQ(m_text->ImageInfos().size(), 1u);
    const HyperText::ImageInfo& info = *m_text->ImageInfos()[0];
    EXPECT_EQ(info.ToString(), "path: icon, width: 20, height: 20, dummyCharIndex: 1");
    EXPECT_EQ(info.linkIndex, 0);
    EXPECT_FLOAT_EQ(info.color.r, 1.0f);
    // The colour ff8000 has 80 hexadecimal, or 128, for green: 128 / 255.
    EXPECT_NEAR(info.color.g, 128.0f / 255.0f, 1e-6);
    EXPECT_FLOAT_EQ(info.color.b, 0.0f);
    // The image object exists as soon as the text is set, sized from the tag, although the test
    // has set no resource loader.
    ASSERT_NE(info.image.Get(), nullptr);
    EXPECT_EQ(info.image.Get()->GetSceneObject()->Name(), "HyperImage");
    const auto* rect = info.image.Get()->GetRectTransform();
    EXPECT_EQ(rect->SizeDelta(), Vector2(20.0f, 20.0f));
    EXPECT_EQ(rect->Pivot(), Vector2(0.0f, 0.0f));
    EXPECT_EQ(rect->AnchorMin(), Vector2(0.0f, 1.0f)) << "at the text's pivot";
}

TEST_F(HyperTextTest, ABadColourRaisesAndKeepsThePreviousText)
{
    m_text->setHyperText("<a href=\"a\">a</a><image path=\"p\" width=2 height=2 color=#ffffff />");
    const std::string before = m_text->GetText();
    // The bad colours are letters that are no hexadecimal digits, an empty one, and one with a
    // minus sign, which a lenient number parser would take.
    for (const char* bad : {"<image path=\"p\" width=2 height=2 color=#zzzzzz />",
                            "<image path=\"p\" width=2 height=2 color=# />",
                            "<sprite path=\"p\" prefix=\"\" fps=1 width=2 height=2 color=#-12 />"})
    {
        // Each bad text is set twice. Setting the same text again normally does nothing, so a
        // failed text must not be remembered as the current one: the second try has to throw too.
        for (int again = 0; again < 2; ++again)
        {
            EXPECT_THROW(m_text->setHyperText(bad), std::invalid_argument) << bad << " #" << again;
            EXPECT_EQ(m_text->GetText(), before);
            EXPECT_EQ(m_text->Links().size(), 1u);
            EXPECT_EQ(m_text->ImageInfos().size(), 1u);
        }
    }
}

TEST_F(HyperTextTest, TheFilterMapsCharactersToTheirQuads)
{
    // Every position of the text against the quad it draws, by the layout.
    const struct
    {
        const char* text;
        std::vector<int> quads;
    } cases[] = {
        {"ab", {0, 1}},
        {"a b", {0, -1, 1}},
        {"a\n\nb", {0, -1, -1, 3}},
        {"<b>x</b>y", {-1, -1, -1, 0, -1, -1, -1, -1, 1}},
        {"a \t\r b", {0, -1, -1, -1, -1, 1}},
    };
    for (const auto& c : cases)
    {
        const TextQuadMap map(c.text);
        for (std::size_t i = 0; i < c.quads.size(); ++i)
            EXPECT_EQ(map.QuadOfUnit(static_cast<int>(i)), c.quads[i]) << c.text << " @" << i;
    }
    // A quad tag draws one quad, which the units after it count.
    const TextQuadMap quad("\f<quad size=4 width=1 />z");
    EXPECT_EQ(quad.QuadOfUnit(0), 0);
    for (int i = 1; i <= 23; ++i)
        EXPECT_EQ(quad.QuadOfUnit(i), -1) << i;
    // The form feed is quad 0 and the 23 characters of the tag together make quad 1, so z at
    // position 24 is quad 2. CharPosToQuad leaves the tag's quad out and gives 1.
    EXPECT_EQ(quad.QuadOfUnit(24), 2);
    EXPECT_EQ(quad.CharPosToQuad(24), 1) << "without the quad tags";
    // The positions count UTF-16 units: a character beyond the basic plane
    // takes two, each drawing a quad.
    const TextQuadMap wide("\xF0\x9F\x98\x80 x");
    // The wide character takes units 0 and 1 and quads 0 and 1; the space at unit 2 has none, so x
    // at unit 3 is quad 2.
    EXPECT_EQ(wide.QuadOfUnit(3), 2);
    EXPECT_EQ(wide.CharPosToQuad(3), 2);
}

TEST_F(HyperTextTest, TheFilterStaysLinearOnHugeTagsAndSpaceRuns)
{
    // A tag run and a space run of a million units each, and thousands of
    // unclosed tags: all found in one pass each.
    const std::string longTag = "<" + std::string(1000000, 'x') + ">";
    EXPECT_EQ(TextQuadMap::FilterMatches(longTag).size(), 1u);
    const std::string spaces = "a" + std::string(1000000, ' ') + "b";
    const auto runs = TextQuadMap::FilterMatches(spaces);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].length, 1000000);
    // No tag here is ever closed, so the 20000 matches are the single spaces. Looking for the end
    // of the text anew from each opening bracket would cost about 400 million steps.
    std::string open;
    for (int i = 0; i < 20000; ++i)
        open += "< ";
    EXPECT_EQ(TextQuadMap::FilterMatches(open).size(), 20000u);
}

TEST_F(HyperTextTest, ALinkBoxCoversItsWordAndAPressTintsIt)
{
    m_text->setHyperText("See <a href=\"shop\">here</a>!");
    // The link boxes come from the drawn quads, so the canvas has to be rebuilt before they can be
    // read.
    Canvas::ForceUpdateCanvases();
    ASSERT_EQ(m_text->Links().size(), 1u);
    ASSERT_EQ(m_text->Links()[0].boundsList.size(), 1u);
    const Bounds box = m_text->Links()[0].boundsList[0];
    // "See " draws three quads and the link's dummy one: "here" is quads 4-7.
    const std::vector<UIVertex>& vertices = m_text->Vertices();
    // Each quad has four vertices in a row: the first lies on its left edge, the third on its
    // right. The box thus runs from the first vertex of quad 4 to the third of quad 7.
    EXPECT_FLOAT_EQ(box.Min().x, vertices[4 * 4].position.x);
    EXPECT_FLOAT_EQ(box.Max().x, vertices[7 * 4 + 2].position.x);

    std::string clicked;
    m_text->onClick().AddListener([&](const std::string& href) { clicked = href; });
    Events::PointerEventData press;
    PointAt(press, box.center);
    m_text->OnPointerDown(press);
    EXPECT_EQ(m_text->ActivatedLink(), 0);
    // The tint is a colour tag put around the link with both its form feeds; the release takes it
    // out again and restores the text exactly.
    EXPECT_EQ(m_text->GetText(), "See <color=blue>\fhere\f</color>!");
    m_text->OnPointerUp(press);
    EXPECT_EQ(m_text->GetText(), "See \fhere\f!");
    // The text does not derive a click from press and release; the click is an event of its own,
    // and it reports the link's href.
    m_text->OnPointerClick(press);
    EXPECT_EQ(clicked, "shop");
}

TEST_F(HyperTextTest, ALinkOverTwoLinesHasTwoBoxes)
{
    // At a width of 55 the nine characters do not fit on one line. The link is split with the text
    // and gets a box for each line, the upper one first.
    HyperText* narrow = Make({55.0f, 100.0f});
    narrow->setHyperText("<a href=\"x\">aaaa bbbb</a>");
    Canvas::ForceUpdateCanvases();
    ASSERT_EQ(narrow->Links().size(), 1u);
    ASSERT_EQ(narrow->Links()[0].boundsList.size(), 2u);
    EXPECT_GT(narrow->Links()[0].boundsList[0].center.y, narrow->Links()[0].boundsList[1].center.y);
}

TEST_F(HyperTextTest, AnImageAfterTwoNewLinesSitsOnItsOwnQuad)
{
    m_text->setHyperText("x\n\n<image path=\"p\" width=10 height=10 color=#ffffff />");
    Canvas::ForceUpdateCanvases();
    const std::vector<UIVertex>& vertices = m_text->Vertices();
    // x, two new lines, the image's dummy and its quad: quads 0 to 4.
    ASSERT_EQ(vertices.size(), 20u);
    // All four corners fall on the first one, so the quad has no area. It still holds its place in
    // the list, which keeps later indices right and gives the image its position.
    for (int k = 1; k < 4; ++k)
        EXPECT_EQ(vertices[16 + k].position, vertices[16].position) << "the image's quad is not drawn";
    EXPECT_NE(vertices[12].position, vertices[15].position) << "the dummy before it keeps its quad";
    const UI::Image* image = m_text->ImageInfos()[0]->image.Get();
    ASSERT_NE(image, nullptr);
    EXPECT_FLOAT_EQ(image->GetRectTransform()->AnchoredPosition().x, vertices[16].position.x);
    // Two lines of font size 10 lie above the image, so it sits more than 20 units below the top
    // of the first letter.
    EXPECT_LT(image->GetRectTransform()->AnchoredPosition().y, vertices[0].position.y - 20.0f)
        << "third line";
}

TEST_F(HyperTextTest, ImagesBeyondTheDrawnQuadsAreHiddenInTheLateUpdate)
{
    // A height of 12 holds one line of size 10. The image stands on the second line, which is cut
    // off, so no quad is left to place it on.
    HyperText* tiny = Make({300.0f, 12.0f});
    tiny->setHyperText("a\n<image path=\"p\" width=10 height=10 color=#ffffff />");
    // Hiding is done in the late update, so whole frames are run here rather than a canvas rebuild
    // alone.
    RunFrames(2);
    const UI::Image* image = tiny->ImageInfos()[0]->image.Get();
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->GetSceneObject()->ActiveSelf()) << "its line is truncated";
}

TEST_F(HyperTextTest, AClickOffTheLinksReachesTheParentOnlyWhenPassed)
{
    auto* counter = m_parent->AddComponent<ClickCounter>();
    m_text->setHyperText("See <a href=\"shop\">here</a>!");
    Canvas::ForceUpdateCanvases();
    Events::PointerEventData miss;
    PointAt(miss, {-500.0f, 500.0f, 0.0f});
    // The same miss is sent twice, first with passing off and then on. The total of one click
    // therefore belongs to the second round.
    for (const bool pass : {false, true})
    {
        m_text->setPassNonLinkClick(pass);
        m_text->OnPointerDown(miss);
        m_text->OnPointerUp(miss);
        m_text->OnPointerClick(miss);
    }
    EXPECT_EQ(counter->clicks, 1);
}

TEST_F(HyperTextTest, TheSameTextDoesNothingAndADisabledOneWaitsForEnabling)
{
    int loads = 0;
    // This loader finishes before it returns its id, so the text has to cope with a result that
    // arrives before it knows which load it belongs to.
    HyperText::SetResourceLoader(
        [&](const std::string&, HyperText::LoadFinished onFinish)
        {
            ++loads;
            onFinish(0, nullptr);
            return 0;
        },
        [](int) {});
    const char* hyper = "<image path=\"p\" width=10 height=10 color=#ffffff />";
    m_text->setHyperText(hyper);
    m_text->setHyperText(hyper);
    EXPECT_EQ(loads, 1);
    // While disabled, the text only keeps the new string: no link is built and nothing is loaded
    // until enabling applies it.
    m_text->SetEnabled(false);
    m_text->setHyperText("<a href=\"x\">later</a>");
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(m_text->Links().empty());
    m_text->SetEnabled(true);
    EXPECT_EQ(m_text->GetText(), "\flater\f");
    EXPECT_EQ(m_text->Links().size(), 1u);
    EXPECT_TRUE(m_text->ImageSlots().empty()) << "the surplus slot went";
}

TEST_F(HyperTextTest, LoadIdsOfAnOldTextAreReleasedOnceTheNewLoadsStarted)
{
    std::vector<int> released;
    std::vector<HyperText::LoadFinished> pending;
    int next = 0;
    HyperText::SetResourceLoader(
        [&](const std::string&, HyperText::LoadFinished onFinish)
        {
            pending.push_back(std::move(onFinish));
            // Ids count up from 1, so the first text holds 1 and the second holds 2 and 3. Setting
            // the second gives back 1 alone.
            return ++next;
        },
        [&](int id) { released.push_back(id); });
    m_text->setHyperText("<image path=\"a\" width=4 height=4 color=#ffffff />");
    m_text->setHyperText("<image path=\"b\" width=4 height=4 color=#ffffff />"
                         "<image path=\"c\" width=4 height=4 color=#ffffff />");
    EXPECT_EQ(released, std::vector<int>({1}));
    EXPECT_EQ(m_text->ResIds(), std::vector<int>({2, 3}));
    // The first load completes late: nothing happens to the new images.
    Texture2D* texture = Texture2D::Create(4, 4, TextureFormat::RGB24, false);
    // The late result belongs to the replaced text. It must not reach the image now in the same
    // place, which is still waiting for load 2.
    pending[0](1, texture);
    EXPECT_EQ(m_text->ImageInfos()[0]->image.Get()->GetSprite(), nullptr);
    pending[1](2, texture);
    EXPECT_NE(m_text->ImageInfos()[0]->createdSprite.Get(), nullptr);
    // Destruction gives back every id still held, including 3, whose load has not finished.
    Object::DestroyImmediate(m_text->GetSceneObject());
    EXPECT_EQ(released, std::vector<int>({1, 2, 3}));
    // The result arrives after the component is gone, so the callback must neither touch it nor
    // give id 3 back a second time.
    pending[2](3, texture);
    EXPECT_EQ(released, std::vector<int>({1, 2, 3})) << "already given back";
}

TEST_F(HyperTextTest, ASpriteSheetAnimatesAtItsFpsAndStopsAtZero)
{
    SceneObject* obj = SceneObject::Create("Sheet", TransformKind::RectLayout);
    auto* image = obj->AddComponent<UI::Image>();
    auto* list = obj->AddComponent<SpriteList>();
    Texture2D* texture = Texture2D::Create(8, 8, TextureFormat::RGB24, false);
    std::vector<Sprite*> sprites;
    // One name has another prefix and sits between the others: the animator has to skip it and
    // keep the rest in list order, which leaves entries 0, 2 and 3.
    for (const char* name : {"walk_0", "run_0", "walk_1", "walk_2"})
    {
        auto one = std::make_shared<SpriteList::OneSprite>();
        one->name = name;
        sprites.push_back(Sprite::Create(texture, Rect(0, 0, 8, 8), {0.5f, 0.5f}));
        one->sprite = sprites.back();
        list->m_sprites.push_back(one);
    }
    auto* animator = obj->AddComponent<SpriteListAnimator>();
    animator->m_spriteNamePrefix = "walk";
    animator->m_fps = 4.0f;
    animator->RefreshAndPlay();
    ASSERT_EQ(animator->SpritesToPlay().size(), 3u);
    const Sprite* walk[] = {sprites[0], sprites[2], sprites[3]};
    for (int frame = 0; frame < 6; ++frame)
    {
        RunFrames(1);
        // The sprite follows from the clock, not from a count of frames: at 4 per second, a time
        // of 1.25 s gives 5, and 5 % 3 = 2 is the last sprite.
        const auto index = static_cast<std::size_t>(static_cast<long long>(Time::ScaledTime() * 4.0) % 3);
        EXPECT_EQ(image->GetSprite(), walk[index]) << "frame " << frame;
    }
    animator->m_fps = 0.0f;
    // With a rate of zero the animator shows the first matching sprite and switches itself off.
    animator->RefreshAndPlay();
    RunFrames(1);
    EXPECT_EQ(image->GetSprite(), walk[0]);
    EXPECT_FALSE(animator->Enabled());
}

} // namespace
