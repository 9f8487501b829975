// DeviceServices: what the engine reports of the device and the settings it
// applies to it: the device model, the operating-system text, the engine's
// version text and the screen's sleep timeout (-1 never sleeps, -2 the
// system's setting, else seconds). The model can be set (tests); setting the
// sleep timeout is recorded (service "Screen"). Main thread only.
#pragma once

#include <string>

class DeviceServices
{
public:
    static const std::string& DeviceModel();
    static void SetDeviceModel(std::string model);
    static const std::string& OperatingSystem();
    static const std::string& EngineVersion();
    // The device's unique identifier; settable for tests.
    static const std::string& DeviceUniqueIdentifier();
    static void SetDeviceUniqueIdentifier(std::string id);

    static int SleepTimeout();
    static void SetSleepTimeout(int timeout);

    // The model, the identifier, the sleep timeout (-2) as at start.
    static void Reset();
};
