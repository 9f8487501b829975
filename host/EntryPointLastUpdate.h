// EntryPointLastUpdate: companion of the entry component whose per-frame
// call runs after every other component's and marks the frame with
// EntryPoint::LastUpdate.
#pragma once

#include "platform/engine/Behaviour.h"

#include <limits>

class EntryPointLastUpdate : public Ostrel::Behaviour
{
public:
    int ExecutionOrder() const override { return std::numeric_limits<int>::max(); }

protected:
    void Update() override;
};
