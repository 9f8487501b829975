// The task queue's driver: a component on the persistent scene object
// "TaskQueue" whose LateUpdate, last of all late updates, runs the queue's
// frame step, so the step comes after every frame update.
#pragma once

#include "platform/engine/Behaviour.h"

#include <memory>

class TaskQueue;

class TaskQueueBehaviour : public Ostrel::Behaviour
{
public:
    // The queue driven; a queue dropped by the game-stop reset is not run.
    std::weak_ptr<TaskQueue> self;

    int ExecutionOrder() const override;

protected:
    void LateUpdate() override;
};
