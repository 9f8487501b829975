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

// Each recorded list exists twice: one is filled by the pass under way, the other holds the last
// finished pass for readers. Queued input is likewise kept apart from the input of the current
// pass.
struct GuiState
{
    std::vector<ImmediateGui::RecordedButton> buttons;
    std::vector<ImmediateGui::RecordedButton> lastButtons;
    std::vector<ImmediateGui::RecordedControl> controls;
    std::vector<ImmediateGui::RecordedControl> lastControls;
    // Slider moves by slider index, queued and under way.
    std::vector<std::pair<int, float>> queuedSlides;
    std::vector<std::pair<int, float>> slides;
    int sliderCount = 0;
    // Presses queued for the next pass, and those of the pass under way.
    std::vector<std::string> queuedPresses;
    std::vector<std::string> presses;

    // A match uses up one press, so two controls with the same text need two presses, and the one
    // drawn first takes the first.
    bool TakePress(const std::string& text)
    {
        const auto pressed = std::find(presses.begin(), presses.end(), text);
        if (pressed == presses.end())
            return false;
        presses.erase(pressed);
        return true;
    }
    Color color = Color(1.0f, 1.0f, 1.0f, 1.0f);
    // True while Run walks the members by index; Leave must not erase entries then.
    bool running = false;
};

GuiState& State()
{
    static GuiState s_state;
    return s_state;
}

void Record(ImmediateGui::ControlKind kind, const Rect& rect, const std::string& text, float value = 0.0f,
            float min = 0.0f, float max = 0.0f, Texture2D* texture = nullptr)
{
    ImmediateGui::RecordedControl control;
    control.kind = kind;
    control.rect = rect;
    control.text = text;
    control.value = value;
    control.min = min;
    control.max = max;
    control.texture = texture;
    State().controls.push_back(std::move(control));
}

} // namespace

std::vector<ImmediateGui::Member>& ImmediateGui::Members()
{
    static std::vector<ImmediateGui::Member> s_members;
    return s_members;
}

void ImmediateGui::Join(Behaviour& member, Draw draw)
{
    // Joining again only replaces the draw function, so a member keeps its place in the order and
    // is never drawn twice in a pass.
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
        // The entry is emptied rather than erased, since erasing during a pass would shift the
        // others under Run's index. Run skips it and sweeps it out at the end.
        if (m.behaviour.Get() == &member)
            m.behaviour = Handle<Behaviour>();
    }
    if (!State().running)
        std::erase_if(Members(), [](const Member& m) { return m.behaviour.Get() == nullptr; });
}

bool ImmediateGui::Button(const Rect& rect, const std::string& text)
{
    GuiState& state = State();
    // The button is recorded with the tint set at this moment, whether or not it is pressed.
    state.buttons.push_back(RecordedButton{rect, text, state.color});
    return state.TakePress(text);
}

void ImmediateGui::Label(const Rect& rect, const std::string& text)
{
    Record(ControlKind::Label, rect, text);
}

bool ImmediateGui::Toggle(const Rect& rect, bool value, const std::string& text)
{
    GuiState& state = State();
    // The press is applied before recording, so the recorded control shows the new value.
    if (state.TakePress(text))
        value = !value;
    Record(ControlKind::Toggle, rect, text, value ? 1.0f : 0.0f);
    return value;
}

float ImmediateGui::Slider(ControlKind kind, const Rect& rect, float value, float from, float to)
{
    GuiState& state = State();
    // Horizontal and vertical sliders share one count across all members of a pass, so an index
    // depends on the order of calls.
    const int index = state.sliderCount++;
    for (const auto& [slider, moved] : state.slides)
    {
        // The ends may come in either order: for a slider from 10 to 0, a move to 12 gives 10. Of
        // several moves for one slider the last wins, and a value with no move is not clamped.
        if (slider == index)
            value = std::clamp(moved, std::min(from, to), std::max(from, to));
    }
    Record(kind, rect, std::string(), value, from, to);
    return value;
}

float ImmediateGui::HorizontalSlider(const Rect& rect, float value, float left, float right)
{
    return Slider(ControlKind::HorizontalSlider, rect, value, left, right);
}

float ImmediateGui::VerticalSlider(const Rect& rect, float value, float top, float bottom)
{
    return Slider(ControlKind::VerticalSlider, rect, value, top, bottom);
}

void ImmediateGui::DrawTexture(const Rect& rect, Texture2D* texture)
{
    Record(ControlKind::Texture, rect, std::string(), 0.0f, 0.0f, 0.0f, texture);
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
    // Taken up when the next Run starts, even if called from within a pass.
    State().queuedPresses.push_back(std::move(text));
}

const std::vector<ImmediateGui::RecordedButton>& ImmediateGui::Buttons()
{
    return State().lastButtons;
}

void ImmediateGui::Slide(int index, float value)
{
    State().queuedSlides.emplace_back(index, value);
}

const std::vector<ImmediateGui::RecordedControl>& ImmediateGui::Controls()
{
    return State().lastControls;
}

void ImmediateGui::Run()
{
    GuiState& state = State();
    // The input is fixed for the whole pass. A moved-from vector has no promised content, hence
    // the clear after each move.
    state.presses = std::move(state.queuedPresses);
    state.queuedPresses.clear();
    state.buttons.clear();
    state.slides = std::move(state.queuedSlides);
    state.queuedSlides.clear();
    state.controls.clear();
    state.sliderCount = 0;
    state.running = true;
    // By index over the members at the start, as members may join or leave.
    const std::size_t count = Members().size();
    for (std::size_t i = 0; i < count; ++i)
    {
        // A copy, because a Join inside the draw call can reallocate the list. Members that join
        // during the pass lie beyond count and are first drawn in the next one.
        const Member m = Members()[i];
        Behaviour* b = m.behaviour.Get();
        if (b == nullptr || !Lifecycle::IsFrameCallable(b))
            continue;
        // A tint set by one member must not carry over to the next.
        state.color = Color(1.0f, 1.0f, 1.0f, 1.0f);
        try
        {
            m.draw(*b);
        }
        catch (...)
        {
            // One member's exception does not stop the others; the controls it recorded before
            // throwing stay in the lists.
            Lifecycle::LogCallbackException(std::current_exception());
        }
    }
    state.running = false;
    // Entries emptied during the pass can go now that no index is in use.
    std::erase_if(Members(), [](const Member& m) { return m.behaviour.Get() == nullptr; });
    // Input that no control took is dropped, so a press or slide lasts for one pass only.
    state.presses.clear();
    state.slides.clear();
    // Swapping publishes the finished lists and keeps the old storage for the next pass, which
    // clears it first.
    state.lastButtons.swap(state.buttons);
    state.lastControls.swap(state.controls);
}

void ImmediateGui::Reset()
{
    Members().clear();
    // Queued presses and slides are lost as well, along with the results of the last pass.
    State() = GuiState{};
}

} // namespace Ostrel
