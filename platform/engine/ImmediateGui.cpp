// The immediate-mode GUI pass and its recorded buttons.
#include "platform/engine/ImmediateGui.h"

#include "platform/engine/Behaviour.h"
#include "platform/engine/Lifecycle.h"

#include <algorithm>
#include <cstddef>

namespace Ostrel
{

namespace
{

struct GuiState
{
    std::vector<ImmediateGui::RecordedButton> buttons;
    std::vector<ImmediateGui::RecordedButton> lastButtons;
    // Presses queued for the next pass, and those of the pass under way.
    std::vector<std::string> queuedPresses;
    std::vector<std::string> presses;
    Color color = Color(1.0f, 1.0f, 1.0f, 1.0f);
    bool running = false;
};

GuiState& State()
{
    static GuiState s_state;
    return s_state;
}

} // namespace

std::vector<ImmediateGui::Member>& ImmediateGui::Members()
{
    static std::vector<ImmediateGui::Member> s_members;
    return s_members;
}

void ImmediateGui::Join(Behaviour& member, Draw draw)
{
    for (Member& m : Members())
    {
        if (m.behaviour.Get() == &member)
        {
            m.draw = draw;
            return;
        }
    }
    Members().push_back(Member{Handle<Behaviour>(&member), draw});
}

void ImmediateGui::Leave(const Behaviour& member)
{
    for (Member& m : Members())
    {
        if (m.behaviour.Get() == &member)
            m.behaviour = Handle<Behaviour>();
    }
    if (!State().running)
        std::erase_if(Members(), [](const Member& m) { return m.behaviour.Get() == nullptr; });
}

bool ImmediateGui::Button(const Rect& rect, const std::string& text)
{
    GuiState& state = State();
    state.buttons.push_back(RecordedButton{rect, text, state.color});
    const auto pressed = std::find(state.presses.begin(), state.presses.end(), text);
    if (pressed == state.presses.end())
        return false;
    state.presses.erase(pressed);
    return true;
}

Color ImmediateGui::GetColor()
{
    return State().color;
}

void ImmediateGui::SetColor(const Color& color)
{
    State().color = color;
}

void ImmediateGui::Press(std::string text)
{
    State().queuedPresses.push_back(std::move(text));
}

const std::vector<ImmediateGui::RecordedButton>& ImmediateGui::Buttons()
{
    return State().lastButtons;
}

void ImmediateGui::Run()
{
    GuiState& state = State();
    state.presses = std::move(state.queuedPresses);
    state.queuedPresses.clear();
    state.buttons.clear();
    state.running = true;
    // By index over the members at the start, as members may join or leave.
    const std::size_t count = Members().size();
    for (std::size_t i = 0; i < count; ++i)
    {
        const Member m = Members()[i];
        Behaviour* b = m.behaviour.Get();
        if (b == nullptr || !Lifecycle::IsFrameCallable(b))
            continue;
        state.color = Color(1.0f, 1.0f, 1.0f, 1.0f);
        try
        {
            m.draw(*b);
        }
        catch (...)
        {
            Lifecycle::LogCallbackException(std::current_exception());
        }
    }
    state.running = false;
    std::erase_if(Members(), [](const Member& m) { return m.behaviour.Get() == nullptr; });
    state.presses.clear();
    state.lastButtons.swap(state.buttons);
}

void ImmediateGui::Reset()
{
    Members().clear();
    State() = GuiState{};
}

} // namespace Ostrel
