// The HUD's bars and the trailing bar's description.
#include "ui/HudBars.h"

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"

#include <algorithm>

using Ostrel::UI::Slider;

// Derives the look of HUD bars from other controls: a head marker follows an image's fill, a
// trailing slider follows a leading one, and a graphic takes one of two colours. The trailing bar
// works by polling: Start stores the first value, and Update compares the current value with the
// stored one before storing it in turn.
void CircularSlider::Update()
{
    Ostrel::UI::Image* bar = _bar.Get();
    Ostrel::RectLayoutTransform* head = barHead.Get();
    if (bar == nullptr || head == nullptr)
        return;
    const float fill = bar->FillAmount();
    // With the default range of 0 to 0, an exactly empty bar hides the head.
    if (!showBarHeadAtZeroPoint &&
        (fill == 1.0f || (fill >= headFillAmountMinValue && fill <= headFillAmountMaxValue)))
    {
        head->GetSceneObject()->SetActive(false);
        return;
    }
    head->GetSceneObject()->SetActive(true);
    head->SetLocalEulerAngles({0.0f, 0.0f, fill * -360.0f});
}

void ProgressBarSlowDecrease::Start()
{
    if (Slider* fg = foreground.Get())
        cachedAmount = fg->Value();
}

void ProgressBarSlowDecrease::Update()
{
    Slider* fg = foreground.Get();
    Slider* bg = background.Get();
    if (fg == nullptr || bg == nullptr)
        return;
    const float now = Ostrel::Time::ScaledTime();
    // Zero means that no drop is waiting, so a second drop during the delay keeps the first start
    // time.
    if (fg->Value() < cachedAmount && triggerTime == 0.0f)
        triggerTime = now;
    if (triggerTime > 0.000001f && now - triggerTime > delay)
        inDecresing = true;
    if (inDecresing)
    {
        // The lower limit stops an overshoot: 0.80 less 0.05 would give 0.75, but a foreground at
        // 0.78 holds the bar at 0.78, which ends the fall.
        bg->SetValue(std::max(bg->Value() - velocity * Ostrel::Time::DeltaTime(), fg->Value()));
        if (bg->Value() <= fg->Value())
            SetDecreaseFinish();
    }
    cachedAmount = fg->Value();
}

void ProgressBarSlowDecrease::SetDecreaseFinish()
{
    Slider* fg = foreground.Get();
    Slider* bg = background.Get();
    if (fg != nullptr && bg != nullptr)
        bg->SetValue(fg->Value());
    // Both are cleared so that the next drop waits out a full delay again.
    inDecresing = false;
    triggerTime = 0.0f;
}

void SwitchColor::OnValueChanged(bool bOn)
{
    if (auto* graphic = GetSceneObject()->GetComponent<Ostrel::UI::Graphic>())
        graphic->SetColor(bOn ? ColorOn : ColorOff);
}

KT_BIND_CLASS(ProgressBarSlowDecrease, Ostrel::Behaviour, "ProgressBarSlowDecrease", true,
              LuaBind::Field<&ProgressBarSlowDecrease::foreground>("foreground"),
              LuaBind::Field<&ProgressBarSlowDecrease::background>("background"),
              LuaBind::Field<&ProgressBarSlowDecrease::delay>("delay"),
              LuaBind::Field<&ProgressBarSlowDecrease::velocity>("velocity"),
              LuaBind::Method<&ProgressBarSlowDecrease::SetDecreaseFinish>("SetDecreaseFinish"));
