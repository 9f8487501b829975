// KTInputCtrl: the input controller that the game core owns and ticks every
// frame. For now it holds the current input filter, which each tick runs;
// the touch handling comes with the UI's input. Main thread only.
#pragma once

#include <functional>

class KTInputCtrl
{
public:
    // One frame of input handling; returns whether it succeeded.
    using InputFilter = std::function<bool(float deltaTime)>;

    // Makes the main input filter current. Returns true.
    bool Init();
    // Runs the current input filter and returns its result; true while
    // there is none.
    bool Tick(float deltaTime);

    void SetCurrentFilter(InputFilter filter) { m_currentFilter = std::move(filter); }

private:
    // The main filter: nothing to filter yet.
    static bool MainFilter(float /*deltaTime*/) { return true; }

    InputFilter m_currentFilter;
};
