// The text log that lays out only its visible paragraphs.
#include "ui/AutoResizeScrollText.h"

#include "luabridge/LuaBind.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/Scrollbar.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/SceneObject.h"

#include <algorithm>
#include <cmath>

using Ostrel::RectLayoutTransform;

// Keeps paragraphs and their line counts in two parallel deques and turns them into a content
// height and one string for the text graphic. Init runs once, from whichever of Awake, Start or
// Add comes first, and ties the scrollbar to SetScrollValue. Adding, clearing, scrolling and a
// change of size or scale seen by Update all end in UpdateVisibleText, which picks the run of
// paragraphs to show from the stored counts, so scrolling measures no paragraph again.
void AutoResizeScrollText::Awake()
{
    Init();
}

void AutoResizeScrollText::Init()
{
    // Awake, Start and Add all call this; without the guard the scrollbar would get a second
    // listener, and OnDestroy removes only the one whose id is stored.
    if (m_IsInitialized)
        return;
    m_IsInitialized = true;
    Ostrel::UI::ScrollRect* scroll = GetSceneObject()->GetComponent<Ostrel::UI::ScrollRect>();
    mScrollRect = scroll;
    if (scroll != nullptr)
    {
        mContent = scroll->Content();
        if (Ostrel::UI::Scrollbar* bar = scroll->VerticalScrollbar())
        {
            // The listener captures this, so it must not outlive the component; OnDestroy takes it
            // off.
            m_barListener =
                bar->OnValueChanged().AddListener([this](const float& value) { SetScrollValue(value); });
            // The bar is remembered itself, so that removal reaches the bar that was listened to
            // even if the scroll view has another one by then.
            m_listenedBar = bar;
        }
    }
    // A text assigned earlier, for example by a script through m_Text, is kept; the search is only
    // the fallback.
    if (m_Text.Get() == nullptr)
        m_Text = GetSceneObject()->GetComponentInChildren<Ostrel::UI::Text>(true);
    mTextGenerator = Ostrel::TextGenerator();
}

void AutoResizeScrollText::OnDestroy()
{
    // The handle gives null when the bar was destroyed first, and then there is no listener left
    // to remove.
    if (Ostrel::UI::Scrollbar* bar = m_listenedBar.Get())
        bar->OnValueChanged().RemoveListener(m_barListener);
    m_listenedBar = nullptr;
    UIBehaviour::OnDestroy();
}

float AutoResizeScrollText::CanvasScale() const
{
    const Ostrel::UI::Text* text = m_Text.Get();
    const Ostrel::Canvas* canvas = text != nullptr ? text->GetCanvas() : nullptr;
    return canvas != nullptr ? canvas->ScaleFactor() : 1.0f;
}

Ostrel::Vector2 AutoResizeScrollText::ContentSize() const
{
    const RectLayoutTransform* content = mContent.Get();
    if (content == nullptr)
        return {};
    const Ostrel::Rect rect = content->GetRect();
    return {rect.width, rect.height};
}

void AutoResizeScrollText::Start()
{
    Init();
    scale = CanvasScale();
    RectLayoutTransform* content = mContent.Get();
    Ostrel::UI::Text* text = m_Text.Get();
    const bool chat = style == Style::Chat;
    if (text != nullptr)
        text->SetAlignment(chat ? Ostrel::TextAnchor::BottomLeft : Ostrel::TextAnchor::TopLeft);
    if (content != nullptr)
    {
        // Anchors and pivot share one corner, so a growing log extends upwards from the bottom
        // edge in Chat style and downwards from the top edge in Text style.
        const Ostrel::Vector2 corner = chat ? Ostrel::Vector2{0.0f, 0.0f} : Ostrel::Vector2{0.0f, 1.0f};
        content->SetAnchorMin(corner);
        content->SetAnchorMax(corner);
        content->SetPivot(corner);
    }
    SetScrollValue(chat ? 0.0f : 1.0f);
}

void AutoResizeScrollText::SetScrollValue(float value)
{
    value = std::clamp(value, 0.0f, 1.0f);
    const Ostrel::UI::ScrollRect* scroll = mScrollRect.Get();
    Ostrel::UI::Scrollbar* bar = scroll != nullptr ? scroll->VerticalScrollbar() : nullptr;
    // The bar's listener leads back into this method, so a value equal to the stored one ends here
    // without another layout. Without a bar mScroll is left as it was.
    if (value == mScroll || bar == nullptr)
        return;
    bar->SetValue(value);
    mScroll = value;
    UpdateVisibleText();
}

// Wraps the paragraph at the content's present width, which is why counts go stale when the size
// or scale changes. Without a text the count is 0 and the paragraph takes no height.
int AutoResizeScrollText::Measure(const std::string& paragraph)
{
    const Ostrel::UI::Text* text = m_Text.Get();
    if (text == nullptr)
        return 0;
    mTextGenerator.Populate(paragraph, text->GetGenerationSettings(ContentSize()));
    return mTextGenerator.LineCount();
}

void AutoResizeScrollText::Add(const std::string& text)
{
    Init();
    // A negative paragraphHistory switches trimming off. With a limit of 100 and 100 paragraphs
    // held, the oldest leaves before the new one enters; with 0 the newest paragraph is still
    // kept.
    if (paragraphHistory >= 0 && static_cast<int>(mParagraphs.size()) >= paragraphHistory && !mParagraphs.empty())
    {
        mParagraphs.pop_front();
        // Both deques must lose and gain entries together, as a count belongs to the paragraph at
        // the same index.
        mParagraphLineCounts.pop_front();
    }
    mParagraphs.push_back(text);
    mParagraphLineCounts.push_back(Measure(text));
    Rebuild();
}

void AutoResizeScrollText::Clear()
{
    mParagraphs.clear();
    mParagraphLineCounts.clear();
    Rebuild();
}

void AutoResizeScrollText::Update()
{
    const Ostrel::Vector2 size = ContentSize();
    const float factor = CanvasScale();
    if (size.x == mLastWidth && size.y == mLastHeight && factor == scale)
        return;
    scale = factor;
    // All counts are renewed before Rebuild, because the total height and the position of each
    // paragraph are sums over them.
    for (std::size_t i = 0; i < mParagraphs.size(); ++i)
        mParagraphLineCounts[i] = Measure(mParagraphs[i]);
    Rebuild();
}

void AutoResizeScrollText::Rebuild()
{
    const Ostrel::Vector2 size = ContentSize();
    // The size is recorded before UpdateVisibleText sets the content's height, so when that height
    // changes, the next Update sees a new size and measures once more.
    mLastWidth = size.x;
    mLastHeight = size.y;
    UpdateVisibleText();
}

float AutoResizeScrollText::LineHeight()
{
    const Ostrel::UI::Text* text = m_Text.Get();
    if (text == nullptr)
        return 0.0f;
    const Ostrel::TextGenerationSettings settings = text->GetGenerationSettings(ContentSize());
    // Subtracting the one-line height from the two-line height leaves the advance of a single
    // line, without any fixed extra. Heights of 44 and 24 at scale factor 2 give (44 - 24) / 2 =
    // 10 layout units.
    const float two = mTextGenerator.GetPreferredHeight(TwoLineStr, settings);
    const float one = mTextGenerator.GetPreferredHeight(OneLineStr, settings);
    const float line = (two - one) / settings.scaleFactor;
    // A scale factor of 0 would make it infinite or not a number.
    return std::isfinite(line) ? line : 0.0f;
}

void AutoResizeScrollText::UpdateVisibleText()
{
    Ostrel::UI::Text* text = m_Text.Get();
    RectLayoutTransform* content = mContent.Get();
    if (text == nullptr)
        return;
    if (mParagraphs.empty())
    {
        text->SetText("");
        return;
    }
    const float line = LineHeight();
    int lines = 0;
    for (int count : mParagraphLineCounts)
        lines += count;
    const float total = line * static_cast<float>(lines);
    // Axis 1 is the vertical one. The content takes the height of the whole log, although the text
    // holds only a part, so the scroll range stays right.
    if (content != nullptr)
        content->SetSizeWithCurrentAnchors(1, total);
    // The run covers offset - viewHeight to offset + viewHeight, which encloses the real viewport
    // at any scroll value once the log is taller than the view. With 100 one-line paragraphs of
    // height 10, a view of 100 and scroll 0.5, total is 1000, offset 500 and the range 400 to 600.
    const float offset = total * (1.0f - mScroll);
    const Ostrel::UI::ScrollRect* scroll = mScrollRect.Get();
    const RectLayoutTransform* view = scroll != nullptr ? scroll->ViewRect() : nullptr;
    const float viewHeight = view != nullptr ? view->GetRect().height : 0.0f;

    const int count = static_cast<int>(mParagraphs.size());
    int first = 0;
    float top = 0.0f;
    float skip = offset - viewHeight;
    // Whole paragraphs above the range are skipped and their height gathered in top. In the
    // example skip falls from 400 to 10 after 39 paragraphs, so first is 39 and top 390.
    while (first < count && skip > line * static_cast<float>(mParagraphLineCounts[first]))
    {
        const float height = line * static_cast<float>(mParagraphLineCounts[first]);
        skip -= height;
        top += height;
        ++first;
    }
    // If every paragraph was skipped, the run starts again at the beginning instead of being
    // empty.
    if (first == count)
    {
        first = 0;
        top = 0.0f;
    }
    int last = -1;
    float sum = 0.0f;
    for (int i = first; i < count; ++i)
    {
        sum += line * static_cast<float>(mParagraphLineCounts[i]);
        // The paragraph that crosses the lower bound still belongs to the run. In the example this
        // is index 60, where 390 + 220 first exceeds 600.
        if (top + sum > offset + viewHeight)
        {
            last = i;
            break;
        }
    }
    // An index of -1 means that the log ended before the lower bound, so the run goes to the last
    // paragraph.
    if (last <= 0)
        last = count - 1;
    std::string shown;
    float height = 0.0f;
    for (int i = first; i <= last; ++i)
    {
        shown += mParagraphs[i];
        shown += '\n';
        height += line * static_cast<float>(mParagraphLineCounts[i]);
    }
    text->SetText(std::move(shown));
    if (auto* rect = text->GetRectTransform(); rect != nullptr && content != nullptr)
    {
        // The inset equals the height of the skipped paragraphs, which puts the run where it would
        // lie in the full log: 390 from the top and 220 high in the example.
        rect->SetInsetAndSizeFromParentEdge(RectLayoutTransform::Edge::Top, top, height);
        rect->SetInsetAndSizeFromParentEdge(RectLayoutTransform::Edge::Left, 0.0f, content->GetRect().width);
    }
}

namespace
{

Ostrel::UI::Text* TextOf(AutoResizeScrollText& log)
{
    return log.m_Text.Get();
}
void SetTextOf(AutoResizeScrollText& log, Ostrel::UI::Text* text)
{
    log.m_Text = text;
}
int StyleOf(AutoResizeScrollText& log)
{
    return static_cast<int>(log.style);
}
// Scripts pass the style as a number; 1 selects Chat and any other number Text. Alignment and
// anchors are set from it in Start, so a later change does not move them.
void SetStyleOf(AutoResizeScrollText& log, int style)
{
    log.style = style == 1 ? AutoResizeScrollText::Style::Chat : AutoResizeScrollText::Style::Text;
}
// The second argument scripts pass has no effect.
void AddWithFlag(AutoResizeScrollText& log, const std::string& text, bool /*ignored*/)
{
    log.Add(text);
}

} // namespace

// Add is bound twice, so scripts may call it with or without the extra flag.
KT_BIND_CLASS(AutoResizeScrollText, Ostrel::Events::UIBehaviour, "Ostrel.UI.AutoResizeScrollText", true,
              LuaBind::Property<&AutoResizeScrollText::scrollValue, &AutoResizeScrollText::SetScrollValue>(
                  "scrollValue"),
              LuaBind::Property<&TextOf, &SetTextOf>("m_Text"), LuaBind::Property<&StyleOf, &SetStyleOf>("style"),
              LuaBind::Field<&AutoResizeScrollText::paragraphHistory>("paragraphHistory"),
              LuaBind::Method<&AutoResizeScrollText::Clear>("Clear"),
              LuaBind::Method<&AutoResizeScrollText::Add>("Add"), LuaBind::Extension<&AddWithFlag>("Add"));
