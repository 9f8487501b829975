// UIAdjustmentsByLocale: an empty component, kept for the object templates
// that carry it.
#pragma once

#include "platform/engine/Behaviour.h"

class UIAdjustmentsByLocale : public Ostrel::Behaviour
{
public:
    UIAdjustmentsByLocale() = default;
};
