// ResLoadOptions: the options of one resource load: whether the file is
// opened on the calling thread, whether the bundle is created in one queued
// action, and the task-queue priority of the load's queued work.
#pragma once

#include "util/TaskQueue.h"

struct ResLoadOptions
{
    bool syncIO = false;
    bool createImmediate = false;
    TaskQueuePriority priority = TaskQueuePriority::Normal;

    // Opened on the file-open worker, created by the routine, priority Normal.
    static ResLoadOptions Default() { return ResLoadOptions{}; }
};
