// FadeText: a text component that shows only a window of its text, from
// startRatio to endRatio of its length; the characters outside the window
// stay in place, fully transparent. The window is cut at character (UTF-16
// unit) positions, tags included. Main thread only.
#pragma once

#include "platform/canvas/Text.h"

#include <string>

namespace Ostrel::UI
{

class FadeText : public Text
{
public:
    FadeText() = default;

    const std::string& originText() const { return m_originText; }
    void setOriginText(std::string text) { m_originText = std::move(text); }
    float startRatio() const { return m_startRatio; }
    void setStartRatio(float ratio) { m_startRatio = ratio; }
    float endRatio() const { return m_endRatio; }
    void setEndRatio(float ratio) { m_endRatio = ratio; }
    // Builds the shown text at once (positions rounded down).
    void RefreshText();

protected:
    void Update() override;

private:
    void Show(int start, int end);

    std::string m_originText;
    float m_startRatio = 0.0f;
    float m_endRatio = 1.0f;
    int m_prevStartIndex = -1;
    int m_prevEndIndex = -1;
};

} // namespace Ostrel::UI
