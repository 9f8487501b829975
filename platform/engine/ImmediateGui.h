// ImmediateGui: the frame's immediate-mode GUI pass. After the late updates
// and the canvas step, every member draws in joining order; what it draws is
// recorded, not shown: Button records a button (its rectangle in screen
// pixels, its text and the current colour) and returns true in the pass after
// a test pressed it by its text (the first button of that text in that pass
// takes the press). The colour is white at the start of each member's draw.
// Behaviours with a panel join when enabled and leave when disabled; members
// not active and enabled are passed over. Main thread only.
#pragma once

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

    static void Join(Behaviour& member, Draw draw);
    static void Leave(const Behaviour& member);

    // Drawing, from a member's Draw.
    static bool Button(const Rect& rect, const std::string& text);
    static Color GetColor();
    static void SetColor(const Color& color);

    // For tests: presses the button of that text in the next pass; the
    // buttons of the last pass.
    static void Press(std::string text);
    static const std::vector<RecordedButton>& Buttons();

private:
    friend class Engine;

    struct Member
    {
        Handle<Behaviour> behaviour;
        Draw draw;
    };

    static void Run();
    static void Reset();
    static std::vector<Member>& Members();
};

} // namespace Ostrel
