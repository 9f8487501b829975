// DeviceServices: what the engine reports of the device and the settings it
// applies to it: the device model, the operating-system text, the engine's
// version text and the screen's sleep timeout (-1 never sleeps, -2 the
// system's setting, else seconds). The model can be set (tests); setting the
// sleep timeout is recorded (service "Screen"). Main thread only.
#pragma once

#include <cstddef>
#include <string>

class DeviceServices
{
public:
    static const std::string& DeviceModel();
    static void SetDeviceModel(std::string model);
    static const std::string& OperatingSystem();
    static const std::string& EngineVersion();

    static int SleepTimeout();
    static void SetSleepTimeout(int timeout);

    // The engine profiler's used heap: bytes allocated by the process.
    static std::size_t UsedHeapSize();

    // The engine's forced crash of the fatal-error kind: ends the process
    // (SIGABRT) after recording the call (service "Device", "ForceCrash").
    [[noreturn]] static void ForceCrash();

    // The model, the sleep timeout (-2) as at start.
    static void Reset();
};
