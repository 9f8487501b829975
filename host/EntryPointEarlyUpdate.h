// EntryPointEarlyUpdate: companion of the entry component whose per-frame
// call runs before every other component's and starts the frame with
// EntryPoint::EarlyUpdate.
#pragma once

#include "platform/engine/Behaviour.h"

#include <limits>

class EntryPointEarlyUpdate : public Ostrel::Behaviour
{
public:
    int ExecutionOrder() const override { return std::numeric_limits<int>::min(); }

protected:
    void Update() override;
};
