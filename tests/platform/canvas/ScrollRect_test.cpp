// Scroll views over a content: the position read from and written to the
// content's place as a table, a content moved by a script told at the late
// update, the vertical scrollbar both ways, a view without content keeping
// its value, and a scroll step raising its event without allocating.
#include "platform/canvas/ScrollRect.h"
#include "platform/canvas/Scrollbar.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/SceneObject.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using namespace Ostrel;

// A view of 200 x 200 whose viewport fills it and whose content, 400 high
// and as wide as the view, hangs from the viewport's top.
class ScrollRectTest : public EngineTesting::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        SceneObject* view = SceneObject::Create("View", TransformKind::RectLayout);
        static_cast<RectLayoutTransform*>(view->GetTransform())->SetSizeDelta({200.0f, 200.0f});
        m_viewport = Child("Viewport", view->GetTransform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
        m_content = Child("Content", m_viewport, {0, 1}, {1, 1}, {0, 1}, {0, 400});
        m_scroll = view->AddComponent<UI::ScrollRect>();
        m_scroll->SetHorizontal(false);
        m_scroll->SetViewport(m_viewport);
        m_scroll->SetContent(m_content);
        m_scroll->OnValueChanged().AddListener([this](const Vector2& p) { m_told.push_back(p.y); });
    }

    static RectLayoutTransform* Child(const char* name, Transform* parent, Vector2 anchorMin,
                                      Vector2 anchorMax, Vector2 pivot, Vector2 size)
    {
        SceneObject* obj = SceneObject::Create(name, TransformKind::RectLayout);
        obj->GetTransform()->SetParent(parent, false);
        auto* rect = static_cast<RectLayoutTransform*>(obj->GetTransform());
        rect->SetAnchorMin(anchorMin);
        rect->SetAnchorMax(anchorMax);
        rect->SetPivot(pivot);
        rect->SetSizeDelta(size);
        return rect;
    }

    RectLayoutTransform* m_viewport = nullptr;
    RectLayoutTransform* m_content = nullptr;
    UI::ScrollRect* m_scroll = nullptr;
    std::vector<float> m_told;
};

TEST_F(ScrollRectTest, ThePositionMovesTheContent)
{
    EXPECT_EQ(m_scroll->VerticalNormalizedPosition(), 1.0f);
    // The content fits across: the horizontal position reads 0.
    EXPECT_EQ(m_scroll->HorizontalNormalizedPosition(), 0.0f);
    struct Case
    {
        float set;
        float read;
        float contentY;
    };
    const Case cases[] = {{0.5f, 0.5f, 100.0f},
                          {0.0f, 0.0f, 200.0f},
                          {0.25f, 0.25f, 150.0f},
                          {1.5f, 1.0f, 0.0f},
                          {-1.0f, 0.0f, 200.0f}};
    for (const Case& c : cases)
    {
        m_scroll->SetVerticalNormalizedPosition(c.set);
        EXPECT_FLOAT_EQ(m_scroll->VerticalNormalizedPosition(), c.read) << c.set;
        EXPECT_FLOAT_EQ(m_content->AnchoredPosition().y, c.contentY) << c.set;
    }
    EXPECT_EQ(m_told, (std::vector<float>{0.5f, 0.0f, 0.25f, 1.0f, 0.0f}));
    // A script moves the content: told at the late update, once.
    m_told.clear();
    m_content->SetAnchoredPosition({0.0f, 50.0f});
    RunFrames(2);
    EXPECT_EQ(m_told, (std::vector<float>{0.75f}));
    m_scroll->SetVelocity({0.0f, 30.0f});
    EXPECT_EQ(m_scroll->Velocity(), Vector2(0.0f, 30.0f));
}

TEST_F(ScrollRectTest, TheVerticalScrollbarFollowsAndLeads)
{
    auto* bar = SceneObject::Create("Bar")->AddComponent<UI::Scrollbar>();
    m_scroll->SetVerticalScrollbar(bar);
    EXPECT_EQ(bar->Value(), 1.0f);
    bar->SetValue(0.25f);
    EXPECT_FLOAT_EQ(m_content->AnchoredPosition().y, 150.0f);
    m_scroll->SetVerticalNormalizedPosition(0.5f);
    EXPECT_EQ(bar->Value(), 0.5f);
    // A bar given up leads no more.
    m_scroll->SetVerticalScrollbar(nullptr);
    bar->SetValue(0.0f);
    EXPECT_FLOAT_EQ(m_content->AnchoredPosition().y, 100.0f);
}

TEST_F(ScrollRectTest, WithoutContentTheValueIsKept)
{
    m_scroll->SetContent(nullptr);
    m_scroll->SetNormalizedPosition({0.3f, 0.6f});
    EXPECT_EQ(m_scroll->NormalizedPosition(), Vector2(0.3f, 0.6f));
    // A content that is no child of the viewport is not moved either.
    RectLayoutTransform* stray = Child("Stray", m_scroll->GetTransform(), {0, 1}, {1, 1}, {0, 1}, {0, 400});
    m_scroll->SetContent(stray);
    m_scroll->SetVerticalNormalizedPosition(0.1f);
    EXPECT_EQ(stray->AnchoredPosition().y, 0.0f);
}

TEST_F(ScrollRectTest, AScrollStepAllocatesNothing)
{
    int calls = 0;
    m_scroll->OnValueChanged().AddListener([&calls](const Vector2&) { ++calls; });
    m_told.reserve(64);
    for (int i = 0; i < 4; ++i)
        m_scroll->SetVerticalNormalizedPosition(static_cast<float>(i) / 8.0f);
    const AllocationCounter counter;
    for (int i = 4; i < 8; ++i)
        m_scroll->SetVerticalNormalizedPosition(static_cast<float>(i) / 8.0f);
    EXPECT_EQ(counter.Count(), 0u);
    EXPECT_EQ(calls, 8);
}

} // namespace
