// ServiceRecorder: the ordered record of the calls that the host makes into
// the stand-ins of the platform's services, so that tests and the executable
// can read back what was asked of them (telemetry step codes, crash-agent
// and activity calls, Lua state hand-overs, screen settings, movies). The
// record keeps the most recent calls only, so a long run or many restarts of
// the game in one process do not make it grow without end. Callable from any
// thread.
#pragma once

#include <cstddef>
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
    // The most calls the record holds; a call beyond it drops the oldest.
    static constexpr std::size_t kCapacity = 1024;

    static void Record(std::string service, std::string name, std::vector<std::string> args = {});
    // The calls since the last Clear, in call order (the last kCapacity).
    static std::vector<ServiceCall> Calls();
    // The calls of one service.
    static std::vector<ServiceCall> Calls(const std::string& service);
    static void Clear();
    // Echoes each call to stderr as "[service] name(arg, ...)" (the
    // executable's log).
    static void SetEcho(bool echo);
};
