// LegacyTextGenerator: a marker component that object templates may carry;
// it holds nothing and does nothing, and nothing looks for it.
#pragma once

#include "platform/engine/Behaviour.h"

class LegacyTextGenerator : public Ostrel::Behaviour
{
public:
    LegacyTextGenerator() = default;
};
