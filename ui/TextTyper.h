// TextTyper: a typewriter over a text component. It shows the text's
// quads a few at a time (MaxVisibleCharacters), one step every `delay`
// seconds after `delayBeforeTyping`, and ends with the last quad the text
// draws, so markup and spaces add no empty steps. It keeps a reference to a
// UI sound for the scripts and plays nothing itself. Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/canvas/Text.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/TextGenerator.h"

#include <string>

namespace Ostrel::UI
{

class TextTyper : public Behaviour
{
public:
    enum State
    {
        Idle = 0,
        WaitingBeforeTyping = 1,
        Typing = 2,
    };

    TextTyper() = default;

    void TypeText(const std::string& text, float delay, float delayBeforeTyping);
    void FinishType();
    int GetTyperState() const { return state; }
    void setTyperState(int value) { state = value; }

    // The quads the text component draws for its current text and
    // rectangle (0 without a text component or a font).
    int VisibleQuadCount();

    Handle<Text> mText;
    float delay = 0.0f;
    float delayBeforeTyping = 0.0f;
    bool playOnStart = true;
    int state = Idle;
    int charShowNumber = 1;
    // A PlayUISound; typed where the world layer is visible.
    Handle<Behaviour> playUISound;

protected:
    void Awake() override;
    void Start() override;

private:
    Routine TypeRoutine(int count);

    TextGenerator m_measure;
};

} // namespace Ostrel::UI

KT_HOST_TYPE(Ostrel::UI::TextTyper);
