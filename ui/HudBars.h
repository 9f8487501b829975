// The HUD's bars: CircularSlider (the head that rides a radial fill),
// ProgressBarSlowDecrease (a trailing bar that catches up with the main one
// after a delay) and SwitchColor (a toggle's colour switch for the graphic
// beside it). Object templates set them up. Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/canvas/Graphic.h"
#include "platform/canvas/Selectable.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Color.h"
#include "platform/engine/Handle.h"
#include "platform/engine/RectLayoutTransform.h"

// Every frame, with both a bar and a head: the head is hidden at a full bar
// or inside the hidden fill range (unless shown at zero), else shown and
// turned to the fill.
class CircularSlider : public Ostrel::Behaviour
{
public:
    Ostrel::Handle<Ostrel::UI::Image> _bar;
    Ostrel::Handle<Ostrel::RectLayoutTransform> barHead;
    bool showBarHeadAtZeroPoint = false;
    float headFillAmountMinValue = 0.0f;
    float headFillAmountMaxValue = 0.0f;

protected:
    void Update() override;
};

// When the foreground drops, the background stays for delay seconds of game
// time, then falls at velocity per second until it meets the foreground.
class ProgressBarSlowDecrease : public Ostrel::Behaviour
{
public:
    Ostrel::Handle<Ostrel::UI::Slider> foreground;
    Ostrel::Handle<Ostrel::UI::Slider> background;
    float delay = 0.5f;
    float velocity = 0.1f;
    float cachedAmount = 0.0f;
    float triggerTime = 0.0f;
    bool inDecresing = false;

    // The background meets the foreground at once.
    void SetDecreaseFinish();

protected:
    void Start() override;
    void Update() override;
};

class SwitchColor : public Ostrel::Behaviour
{
public:
    Ostrel::Color ColorOn{0.0f, 1.0f, 0.0f, 1.0f};
    Ostrel::Color ColorOff{0.5f, 0.5f, 0.5f, 1.0f};

    // The graphic on the same object takes ColorOn or ColorOff.
    void OnValueChanged(bool bOn);
};

KT_HOST_TYPE(ProgressBarSlowDecrease);
