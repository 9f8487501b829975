// ThreadJobForLuaStart: the driver of the worker-thread Lua job, on the
// job's holder object. Its late update, after all frame updates, starts the
// pending job; its end-of-frame routine collects the job at the end of every
// frame, so a job never runs past the frame it was started in; at quit it
// ends the job.
#pragma once

#include "platform/engine/Behaviour.h"

class ThreadJobForLuaStart : public Ostrel::Behaviour
{
protected:
    void Start() override;
    void LateUpdate() override;
    void OnApplicationQuit() override;

private:
    static Ostrel::Routine CollectAtEndOfFrame();
};
