// The small UI components: the string helpers and the mask that lets clicks
// through its inside.
#include "platform/canvas/Canvas.h"
#include "platform/canvas/Graphic.h"
#include "platform/canvas/GraphicRaycaster.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/Screen.h"
#include "ui/HoleMask.h"
#include "ui/UIUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Ostrel;

// Covers the one escape that ConverString knows: a backslash followed by n becomes a line break. A
// backslash at the end of the text and the pair before a t stay as they are. In the case with two
// backslashes and an n, the first backslash does not escape the second: it is kept, and the second
// joins the n to form the break.
TEST(UIUtilTest, ConverStringTurnsEscapedNewlinesIntoLineBreaks)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},          {"a\\nb", "a\nb"},          {"\\n\\n", "\n\n"}, {"tail\\", "tail\\"},
        {"\\\\n", "\\\n"}, {"\\t stays", "\\t stays"},
    };
    for (const auto& [src, expected] : cases)
        EXPECT_EQ(UIUtil::ConverString(src), expected) << src;
}

TEST(UIUtilTest, StringToIntReadsADecimalOrGivesZero)
{
    // Spaces and tabs around the number are skipped and one sign is accepted, but the rest must be
    // digits to the end, so "12a" and "1.5" give 0 and not 12 or 1. A number outside the int range
    // also gives 0 and is not cut to the nearest limit. The least int is written as a difference
    // because 2147483648 is no int literal.
    const std::pair<std::string, int> cases[] = {
        {"42", 42},
        {"  -17\t", -17},
        {"+8", 8},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", 0},
        {"99999999999999999999", 0},
        {"12a", 0},
        {"1.5", 0},
        {"", 0},
        {"-", 0},
        {"--1", 0},
        {"+-1", 0},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(UIUtil::StringToInt(text), expected) << '"' << text << '"';
}

// "Hole" is the left half of a 200 x 100 screen; its child "Below" spans
// the whole screen.
class HoleMaskTest : public EngineTesting::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        Screen::SetSize(200, 100);
        SceneObject* root = SceneObject::Create("Root", TransformKind::RectLayout);
        root->AddComponent<Canvas>();
        m_raycaster = root->AddComponent<UI::GraphicRaycaster>();
        // The anchors end at half the screen's width, 0.5 * 200 = 100, and the offsets are zero,
        // so the area covers x from 0 to 100.
        m_hole = Area("Hole", root, {0.5f, 1.0f}, {});
        // Anchors are relative to the parent, so 1.0 reaches x = 100; the offset of 100 carries
        // the right edge on to 200. This gives a child that sticks out of the hole.
        Area("Below", m_hole, {1.0f, 1.0f}, {100.0f, 0.0f});
        m_mask = m_hole->AddComponent<HoleMask>();
        // Runs a frame after the tree is complete, before any test sends a ray into it.
        RunFrames(1);
    }

    static SceneObject* Area(const std::string& name, SceneObject* parent, const Vector2& max,
                             const Vector2& offsetMax)
    {
        SceneObject* obj = SceneObject::Create(name, TransformKind::RectLayout);
        obj->GetTransform()->SetParent(parent->GetTransform(), false);
        auto* rect = dynamic_cast<RectLayoutTransform*>(obj->GetTransform());
        rect->SetAnchorMin({0.0f, 0.0f});
        rect->SetAnchorMax(max);
        rect->SetOffsetMin({});
        rect->SetOffsetMax(offsetMax);
        obj->AddComponent<UI::Image>();
        return obj;
    }

    // Returns the names in the order in which the raycaster reports them, so the comparisons below
    // check the order as well as the set of objects.
    std::vector<std::string> Hits(const Vector2& point) const
    {
        std::vector<Events::RaycastResult> results;
        m_raycaster->Raycast(point, results);
        std::vector<std::string> names;
        for (const Events::RaycastResult& hit : results)
            names.push_back(hit.sceneObject.Get()->Name());
        return names;
    }

    UI::GraphicRaycaster* m_raycaster = nullptr;
    SceneObject* m_hole = nullptr;
    HoleMask* m_mask = nullptr;
};

TEST_F(HoleMaskTest, PointsInsideTheHolePassThrough)
{
    struct Case
    {
        const char* name;
        bool enabled;
        Vector2 point;
        std::vector<std::string> hits;
    };
    // At x = 50 both areas lie under the point, and the enabled mask removes its own object and
    // the child. At x = 150 the point is past the hole, so the child alone is hit.
    const Case cases[] = {
        {"InsidePassesThrough", true, {50, 50}, {}},
        {"OutsideReachesBelow", true, {150, 50}, {"Below"}},
        {"DisabledCutsNothing", false, {50, 50}, {"Hole", "Below"}},
    };
    for (const Case& c : cases)
    {
        m_mask->SetEnabled(c.enabled);
        EXPECT_EQ(Hits(c.point), c.hits) << c.name;
    }
}

} // namespace
