// MouseTouch, Touch3 and TouchState: what the input controller tracks. A
// MouseTouch stands for a held mouse button; a Touch3 holds either it or a
// facade touch (isMoushTouch tells which) and whether the touch is to be
// skipped because it belongs to the UI; a TouchState is one of the
// controller's slots, the touch of this frame and the last, where it began
// and ended, and whether it has moved far enough to be a drag.
#pragma once

#include "ui/TouchEx.h"

struct MouseTouch
{
    int fingerId = 0;
    Ostrel::Vector2 position;
    Ostrel::Vector2 deltaPosition;
    float deltaTime = 0.0f;
    int tapCount = 0;
    Ostrel::TouchPhase phase = Ostrel::TouchPhase::Began;
};

struct Touch3
{
    int FingerId() const { return isMoushTouch ? mouseTouch.fingerId : touch2.FingerId(); }
    Ostrel::Vector2 Position() const { return isMoushTouch ? mouseTouch.position : touch2.Position(); }
    Ostrel::Vector2 DeltaPosition() const
    {
        return isMoushTouch ? mouseTouch.deltaPosition : touch2.DeltaPosition();
    }
    float DeltaTime() const { return isMoushTouch ? mouseTouch.deltaTime : touch2.DeltaTime(); }
    int TapCount() const { return isMoushTouch ? mouseTouch.tapCount : touch2.TapCount(); }
    Ostrel::TouchPhase Phase() const { return isMoushTouch ? mouseTouch.phase : touch2.Phase(); }

    bool isMoushTouch = false;
    bool isUITouch = false;
    MouseTouch mouseTouch{};
    TouchEx touch2{};
};

class TouchState
{
public:
    // Swaps this frame's touch and the last.
    void Switch();
    // Takes in the new ThisTouch: its end, its begin (BeginTouchTime is the
    // game time), the drag threshold; a slot whose last touch had ended
    // begins again with any phase.
    void Update();
    // True for a Began touch, else whether the phase differs from the last.
    bool IsPhaseChanged() const;
    // The distance reaches 12 pixels on a screen of unknown dpi, else
    // dpi * 12 / 250 pixels.
    static bool CheckMoveDistanceThredshold(const Ostrel::Vector2& origin, const Ostrel::Vector2& position);

    Touch3 ThisTouch{};
    Touch3 LastTouch{};
    Touch3 BeginTouch{};
    Touch3 EndTouch{};
    float BeginTouchTime = 0.0f;
    bool HasMoved = false;
};
