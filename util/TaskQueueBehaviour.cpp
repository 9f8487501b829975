// The task queue's driver component.
#include "util/TaskQueueBehaviour.h"

#include "util/TaskQueue.h"

#include <limits>

int TaskQueueBehaviour::ExecutionOrder() const
{
    return std::numeric_limits<int>::max();
}

void TaskQueueBehaviour::LateUpdate()
{
    // Holding the queue keeps it alive when a task resets it.
    if (const std::shared_ptr<TaskQueue> queue = self.lock())
    {
        queue->Update();
    }
}
