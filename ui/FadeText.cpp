// The fading window of FadeText.
#include "ui/FadeText.h"

#include "platform/base/Utf16Codec.h"

#include <algorithm>
#include <cmath>

namespace Ostrel::UI
{

namespace
{

// Cuts the original text into a hidden head, a plain window and a hidden tail, and sets the three
// as the shown text. Update() does this only when a cut position has moved, RefreshText() on each
// call. Both pass through Show(), which starts again from m_originText, so colour tags from an
// earlier pass never pile up.
constexpr const char* kHiddenOpen = "<color=#ffffff00>";
constexpr const char* kHiddenClose = "</color>";

float Clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

// The clamp keeps the result within 0 and length, as substr needs. With length 5 and ratio 0.5,
// rounding 0.5 gives 3 and rounding 0 gives 2.
int Position(float ratio, int length, float rounding)
{
    return static_cast<int>(std::floor(Clamp01(ratio) * static_cast<float>(length) + rounding));
}

} // namespace

// A start beyond end gives an empty window at end: 7 and 4 both cut at 4.
void FadeText::Show(int start, int end)
{
    const std::u16string units = Utf16Codec::FromUtf8(m_originText);
    const std::u16string_view all(units);
    const auto a = static_cast<std::size_t>(std::min(start, end));
    const auto e = static_cast<std::size_t>(end);
    std::string shown = kHiddenOpen;
    shown += Utf16Codec::ToUtf8(all.substr(0, a));
    shown += kHiddenClose;
    shown += Utf16Codec::ToUtf8(all.substr(a, e - a));
    shown += kHiddenOpen;
    shown += Utf16Codec::ToUtf8(all.substr(e));
    shown += kHiddenClose;
    SetText(std::move(shown));
}

void FadeText::Update()
{
    const int length = static_cast<int>(Utf16Codec::FromUtf8(m_originText).size());
    const int s = Position(m_startRatio, length, 0.5f);
    const int e = Position(m_endRatio, length, 0.5f);
    const int a = std::min(s, e);
    // The stored positions begin at -1, which Position never returns, so the first Update() builds
    // the text.
    if (a == m_prevStartIndex && e == m_prevEndIndex)
        return;
    Show(a, e);
    m_prevStartIndex = a;
    m_prevEndIndex = e;
}

void FadeText::RefreshText()
{
    const int length = static_cast<int>(Utf16Codec::FromUtf8(m_originText).size());
    Show(Position(m_startRatio, length, 0.0f), Position(m_endRatio, length, 0.0f));
}

} // namespace Ostrel::UI
