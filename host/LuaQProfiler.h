// LuaQProfiler: the host side of the native library's Lua profiler. The
// scripts ask it to listen on a port; from then on an end-of-frame routine
// on KTRuntime collects the worker-thread Lua job and gives the native
// profiler one update per frame (the period profiler's while the listen
// failed). Bound into Lua as a class of static functions. Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/Routine.h"

#include <cstdint>
#include <optional>

class LuaQProfiler
{
public:
    // Static members only; the virtual destructor makes it a reference type
    // for the Lua bridge.
    virtual ~LuaQProfiler() = default;

    // Asks the native profiler to listen (running once it does) and starts
    // the end-of-frame routine when no routine handle is kept.
    static void Start(std::int32_t port);
    // Stops the native profiler and the routine, and forgets its handle.
    static void Shutdown();
    // One frame's update of the native profiler.
    static void Update();

    static bool IsRunning() { return m_isRunning; }
    // A routine handle is kept (the routine may have ended with its host).
    static bool HasRoutine() { return m_routine.has_value(); }

private:
    static Ostrel::Routine EndOfFrameRoutine();

    static inline bool m_isRunning = false;
    static inline std::optional<Ostrel::RoutineHandle> m_routine;
};

KT_HOST_TYPE(LuaQProfiler);
