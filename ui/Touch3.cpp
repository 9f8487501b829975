// A touch slot's frame update and the drag threshold.
#include "ui/Touch3.h"

#include "platform/engine/Screen.h"
#include "platform/engine/Time.h"

#include <utility>

// Keeps one touch slot's history across frames and decides when its touch counts as a drag. After
// the swap ThisTouch holds the older sample, so it must be overwritten before Update compares it
// with LastTouch.
void TouchState::Switch()
{
    std::swap(ThisTouch, LastTouch);
}

void TouchState::Update()
{
    using Ostrel::TouchPhase;
    const TouchPhase phase = ThisTouch.Phase();
    if (phase == TouchPhase::Ended)
    {
        EndTouch = ThisTouch;
    }
    else if (phase == TouchPhase::Moved)
    {
        // HasMoved latches, so moving back near the start does not undo a drag.
        if (!HasMoved && CheckMoveDistanceThredshold(BeginTouch.Position(), ThisTouch.Position()))
        {
            HasMoved = true;
        }
    }
    else if (phase == TouchPhase::Began)
    {
        BeginTouch = ThisTouch;
        BeginTouchTime = Ostrel::Time::ScaledTime();
        HasMoved = false;
    }
    if (phase != TouchPhase::Began && LastTouch.Phase() == TouchPhase::Ended)
    {
        BeginTouch = ThisTouch;
        HasMoved = false;
    }
}

bool TouchState::IsPhaseChanged() const
{
    return ThisTouch.Phase() == Ostrel::TouchPhase::Began || ThisTouch.Phase() != LastTouch.Phase();
}

bool TouchState::CheckMoveDistanceThredshold(const Ostrel::Vector2& origin, const Ostrel::Vector2& position)
{
    const float dpi = Ostrel::Screen::Dpi();
    // At 250 dpi this gives 12 pixels, at 500 dpi 24; without the zero case, any Moved phase would
    // pass.
    const float threshold = dpi == 0.0f ? 12.0f : dpi * 12.0f / 250.0f;
    return Ostrel::Vector2::Distance(origin, position) >= threshold;
}
