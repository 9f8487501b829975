// AutoResizeScrollText: a long text log in a scroll view that lays out only
// the paragraphs in view. It keeps at most paragraphHistory paragraphs and
// the measured line count of each (measured once, again only when the
// content's size or the canvas scale changes), sizes the content to all
// lines and gives its text graphic just the paragraphs that overlap the
// viewport, placed where they lie in the content. The scroll value (0 the
// bottom, 1 the top) follows the view's vertical scrollbar; without one it
// stays. The Chat style starts at the bottom with the newest lines, the
// Text style at the top. Main thread only.
#pragma once

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/HostType.h"
#include "platform/canvas/ScrollRect.h"
#include "platform/canvas/Text.h"
#include "platform/canvas/UIBehaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/TextGenerator.h"

#include <deque>
#include <string>

class AutoResizeScrollText : public Ostrel::Events::UIBehaviour
{
public:
    enum class Style : int
    {
        Text = 0,
        Chat = 1,
    };

    static constexpr const char* OneLineStr = "a";
    static constexpr const char* TwoLineStr = "a\na";

    AutoResizeScrollText() = default;

    float scrollValue() const { return mScroll; }
    void SetScrollValue(float value);
    void Clear();
    void Add(const std::string& text);

    // The height of one line in layout units (0 when not finite).
    float LineHeight();
    int ParagraphCount() const { return static_cast<int>(mParagraphs.size()); }

    Ostrel::Handle<Ostrel::UI::Text> m_Text;
    float scale = 1.0f;
    Style style = Style::Text;
    int paragraphHistory = 100;
    bool m_IsInitialized = false;
    float mScroll = 0.0f;
    float mLastWidth = 0.0f;
    float mLastHeight = 0.0f;
    int mExtraLineNum = 10;
    std::deque<std::string> mParagraphs;
    std::deque<int> mParagraphLineCounts;
    Ostrel::Handle<Ostrel::UI::ScrollRect> mScrollRect;
    Ostrel::Handle<Ostrel::RectLayoutTransform> mContent;
    Ostrel::TextGenerator mTextGenerator;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Init();
    float CanvasScale() const;
    Ostrel::Vector2 ContentSize() const;
    int Measure(const std::string& paragraph);
    void Rebuild();
    void UpdateVisibleText();

    Ostrel::Handle<Ostrel::UI::Scrollbar> m_listenedBar;
    Ostrel::Events::PersistentEventBase::ListenerId m_barListener = 0;
};

KT_HOST_TYPE(AutoResizeScrollText);
