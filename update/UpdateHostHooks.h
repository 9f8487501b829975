// UpdateHostHooks: the services of the host layer that the update uses on
// any thread, installed by the host at start-up (the update knows no host
// class): telemetry step reports and download reports, whether the process
// has just come back from the background, and the game core's resource
// package layer. Each is none until
// installed; a call then does nothing (false).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

struct UpdateHostHooks
{
    using StepReport = bool (*)(const char* stepCode, const char* extra1, const char* extra2);
    // One update download: (url, file size, downloaded size, begin, end,
    // success, server address, error text).
    using GameUpdateReport = void (*)(const std::string& url, std::int64_t fileSize,
                                      std::int64_t downloadSize, std::chrono::system_clock::time_point begin,
                                      std::chrono::system_clock::time_point end, bool success,
                                      const std::string& ipAddress, const std::string& error);
    using JustResumed = bool (*)();
    using PackageLayer = int (*)();

    static inline std::atomic<StepReport> s_logStepLogReport{nullptr};
    static inline std::atomic<GameUpdateReport> s_logGameUpdate{nullptr};
    static inline std::atomic<JustResumed> s_isProcessJustResumed{nullptr};
    static inline std::atomic<PackageLayer> s_resourcePackageLayer{nullptr};

    static bool LogStepLogReport(const char* stepCode, const char* extra1, const char* extra2)
    {
        const StepReport hook = s_logStepLogReport.load();
        return hook != nullptr && hook(stepCode, extra1, extra2);
    }
    static void LogGameUpdate(const std::string& url, std::int64_t fileSize, std::int64_t downloadSize,
                              std::chrono::system_clock::time_point begin,
                              std::chrono::system_clock::time_point end, bool success,
                              const std::string& ipAddress, const std::string& error)
    {
        if (const GameUpdateReport hook = s_logGameUpdate.load())
            hook(url, fileSize, downloadSize, begin, end, success, ipAddress, error);
    }
    static bool IsProcessJustResumed()
    {
        const JustResumed hook = s_isProcessJustResumed.load();
        return hook != nullptr && hook();
    }
    // The game core's resource package layer; -1 while none is installed.
    static int ResourcePackageLayer()
    {
        const PackageLayer hook = s_resourcePackageLayer.load();
        return hook != nullptr ? hook() : -1;
    }
};
