// The sliced-and-filled image's settings and its Lua members.
#include "ui/SlicedFilledImage.h"

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/LuaBind.h"

#include <algorithm>
#include <cmath>

// Holds the settings a sliced and filled image is drawn from: each setter stores a value and marks
// the graphic dirty only when it really changed, and the binding at the end gives Lua the same
// getters and setters.
void SlicedFilledImage::SetSprite(Ostrel::Sprite* sprite)
{
    if (sprite == m_sprite.Get())
        return;
    m_sprite = sprite;
    SetAllDirty();
}

void SlicedFilledImage::SetFillAmount(float amount)
{
    // A NaN amount (an empty ratio) shows nothing.
    amount = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
    // Compared after clamping, so 1.5 set on a full image changes nothing. A NaN here would
    // compare unequal on every call.
    if (amount == m_fillAmount)
        return;
    m_fillAmount = amount;
    SetVerticesDirty();
}

void SlicedFilledImage::SetFillCenter(bool fill)
{
    if (fill == m_fillCenter)
        return;
    m_fillCenter = fill;
    SetVerticesDirty();
}

KT_BIND_CLASS(
    SlicedFilledImage, Ostrel::UI::MaskableGraphic, "SlicedFilledImage", true,
    LuaBind::Property<&SlicedFilledImage::GetSprite, &SlicedFilledImage::SetSprite>("sprite"),
    LuaBind::Property<&SlicedFilledImage::FillAmount, &SlicedFilledImage::SetFillAmount>("fillAmount"),
    LuaBind::Property<&SlicedFilledImage::FillCenter, &SlicedFilledImage::SetFillCenter>("fillCenter"));
