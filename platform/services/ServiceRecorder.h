// ServiceRecorder: the ordered record of every call that the host makes into
// the stand-ins of the platform's services, so that tests and the executable
// can read back what was asked of them (telemetry step codes, crash-agent
// and activity calls, Lua state hand-overs, screen settings, movies).
// Callable from any thread.
#pragma once

#include <string>
#include <vector>

struct ServiceCall
{
    std::string service;
    std::string name;
    std::vector<std::string> args;
};

class ServiceRecorder
{
public:
    static void Record(std::string service, std::string name, std::vector<std::string> args = {});
    // Every call since the last Clear, in call order.
    static std::vector<ServiceCall> Calls();
    // The calls of one service.
    static std::vector<ServiceCall> Calls(const std::string& service);
    static void Clear();
    // Echoes each call to stderr as "[service] name(arg, ...)" (the
    // executable's log).
    static void SetEcho(bool echo);
};
