// The native Lua profiler's entries (exp_lua_qprofiler_*): a profiler that
// the scripts ask to listen on a port and that the host then updates once
// per frame. This stand-in listens on the loopback interface only, takes up
// to kMaxClients connections at each update and sends each of them one line
// per frame update, "frame <count> <seconds>\n"; a client that does not keep
// up is dropped. While it does not listen, the host's period updates are
// only counted. Plain C entries; none of them throws. Any thread.
#pragma once

#include <cstdint>

extern "C"
{
    // Listens on 127.0.0.1:port (0: a free port the system chooses). True
    // when the profiler listens now; a profiler that already listens on the
    // port keeps its listener and its clients. A port outside 0..65535 is
    // refused with a warning.
    bool exp_lua_qprofiler_listen(std::int32_t port);
    // One frame's update: takes waiting connections, then sends the frame's
    // line to every client. Nothing but the count while not listening.
    void exp_lua_qprofiler_update(std::int32_t frameCount, float frameTime);
    // One frame's update while the profiler does not run.
    void exp_lua_periodprofiler_update(std::int32_t frameCount);
    // Closes the clients and the listener.
    void exp_lua_qprofiler_shudown(void);
}

// What the profiler holds and has been given, for tests and the executable.
struct NativeProfilerStatus
{
    bool listening = false;
    // The bound port (the chosen one for a request of port 0); 0 when not
    // listening.
    int port = 0;
    int clients = 0;
    int updates = 0;
    int periodUpdates = 0;
    std::int32_t lastFrame = 0;
    float lastFrameTime = 0.0f;
};

NativeProfilerStatus NativeProfilerGetStatus();
// Shuts the profiler down and clears its counts.
void NativeProfilerReset();
