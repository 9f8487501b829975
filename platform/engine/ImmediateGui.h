// ImmediateGui: the frame's immediate-mode GUI pass. After the late updates
// and the canvas step, every member draws in joining order; what it draws is
// recorded, not shown: Button records a button (its rectangle in screen
// pixels, its text and the current colour) and returns true in the pass after
// a test pressed it by its text (the first button of that text in that pass
// takes the press). The other controls are recorded in drawing order with
// what they show: labels, toggles (a press of the toggle's text flips it for
// that pass), horizontal and vertical sliders (a test moves the n-th slider of
// the next pass, clamped to its range) and drawn textures. The colour is white
// at the start of each member's draw.
// Behaviours with a panel join when enabled and leave when disabled; members
// not active and enabled are passed over. Main thread only.
#pragma once

#include "platform/engine/Assets.h"
#include "platform/engine/Color.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Rect.h"

#include <string>
#include <vector>

namespace Ostrel
{

class Behaviour;

class ImmediateGui
{
public:
    using Draw = void (*)(Behaviour& member);

    struct RecordedButton
    {
        Rect rect;
        std::string text;
        Color color;
    };

    enum class ControlKind
    {
        Label,
        Toggle,
        HorizontalSlider,
        VerticalSlider,
        Texture,
    };

    // A control of the last pass: a toggle's value is 1 or 0; a slider's the
    // one it returned, with its range.
    struct RecordedControl
    {
        ControlKind kind = ControlKind::Label;
        Rect rect;
        std::string text;
        float value = 0.0f;
        float min = 0.0f;
        float max = 0.0f;
        Handle<Texture2D> texture;
    };

    static void Join(Behaviour& member, Draw draw);
    static void Leave(const Behaviour& member);

    // Drawing, from a member's Draw.
    static bool Button(const Rect& rect, const std::string& text);
    static void Label(const Rect& rect, const std::string& text);
    static bool Toggle(const Rect& rect, bool value, const std::string& text);
    // From left to right and from top to bottom.
    static float HorizontalSlider(const Rect& rect, float value, float left, float right);
    static float VerticalSlider(const Rect& rect, float value, float top, float bottom);
    static void DrawTexture(const Rect& rect, Texture2D* texture);
    static Color GetColor();
    static void SetColor(const Color& color);

    // For tests: presses the button of that text in the next pass; the
    // buttons of the last pass.
    static void Press(std::string text);
    static const std::vector<RecordedButton>& Buttons();
    // Sets the value of the index-th slider (both kinds counted together)
    // drawn in the next pass.
    static void Slide(int index, float value);
    static const std::vector<RecordedControl>& Controls();

private:
    friend class Engine;

    struct Member
    {
        Handle<Behaviour> behaviour;
        Draw draw;
    };

    static float Slider(ControlKind kind, const Rect& rect, float value, float from, float to);
    static void Run();
    static void Reset();
    static std::vector<Member>& Members();
};

} // namespace Ostrel
