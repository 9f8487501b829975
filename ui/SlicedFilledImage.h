// SlicedFilledImage: an image control that draws its sprite nine-sliced and
// fills only a share of it (fillAmount), with or without the centre. Like
// every graphic here it keeps the state it would draw from and draws
// nothing.
#pragma once

#include "luabridge/HostType.h"
#include "platform/canvas/Graphic.h"
#include "platform/engine/Assets.h"
#include "platform/engine/Handle.h"

class SlicedFilledImage final : public Ostrel::UI::MaskableGraphic
{
public:
    SlicedFilledImage() = default;

    Ostrel::Sprite* GetSprite() const { return m_sprite.Get(); }
    // A different sprite marks the whole graphic dirty.
    void SetSprite(Ostrel::Sprite* sprite);
    float FillAmount() const { return m_fillAmount; }
    // Clamped to 0..1 (NaN: 0); a change marks the vertices dirty.
    void SetFillAmount(float amount);
    bool FillCenter() const { return m_fillCenter; }
    // A change marks the vertices dirty.
    void SetFillCenter(bool fill);

private:
    Ostrel::Handle<Ostrel::Sprite> m_sprite;
    float m_fillAmount = 1.0f;
    bool m_fillCenter = true;
};

KT_HOST_TYPE(SlicedFilledImage);
