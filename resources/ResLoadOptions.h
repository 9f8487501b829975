// ResLoadOptions: options of a resource load: synchronous reading, immediate
// creation and priority (the task queue's priorities).
#pragma once

#include "util/TaskQueue.h"

struct ResLoadOptions
{
    bool syncRead = false;
    bool createImmediate = false;
    TaskQueuePriority priority = TaskQueuePriority::Normal;

    // Asynchronous reading, creation by the routine, priority Normal.
    static ResLoadOptions Default() { return ResLoadOptions{}; }
};
