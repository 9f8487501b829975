// HUDTextItem: one floating text as scripts request it over a world object:
// its text, start offset, colour, life, size, motion, stacking, curves and
// shadow. Every field is open to Lua.
#pragma once

#include "luabridge/AudioHostTypes.h"
#include "luabridge/HostObject.h"
#include "platform/engine/Color.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"
#include "util/NullableString.h"

#include <memory>

class HUDTextItem : public HostObject
{
public:
    HUDTextItem() = default;

    KTString text;
    // In the text's local space.
    Ostrel::Vector3 offset;
    Ostrel::Color color = Ostrel::Color::White();
    // Seconds of life.
    float liftTime = 0.0f;
    int fontSize = 20;
    // x and y are used.
    Ostrel::Vector3 moveSpeed;
    bool useGravity = false;
    // False stacks the text above newer ones.
    bool canOverlapped = true;
    // Curves of the age in seconds; null for the defaults.
    std::shared_ptr<BoundAnimationCurve> alphaCurve;
    std::shared_ptr<BoundAnimationCurve> scaleCurve;
    bool useShadow = false;
    Ostrel::Color shadowColor{0.0f, 0.0f, 0.0f, 0.5f};
    Ostrel::Vector2 shadowDistance{1.0f, -1.0f};
    bool shadowUseGraphicAlpha = true;

    const HostType& GetHostType() const override;
};

KT_HOST_TYPE(HUDTextItem);
