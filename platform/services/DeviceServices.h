// DeviceServices: what the engine reports of the device and the settings it
// applies to it: the device model, the operating-system text, the engine's
// version text, the system language and the screen's sleep timeout (-1 never sleeps, -2 the
// system's setting, else seconds). The model and the language can be set
// (tests); setting the
// sleep timeout is recorded (service "Screen"). Main thread only.
#pragma once

#include "platform/services/SystemLanguage.h"

#include <string>

class DeviceServices
{
public:
    static const std::string& DeviceModel();
    static void SetDeviceModel(std::string model);
    static const std::string& OperatingSystem();
    static const std::string& EngineVersion();
    // English unless set.
    static SystemLanguage GetSystemLanguage();
    static void SetSystemLanguage(SystemLanguage language);

    static int SleepTimeout();
    static void SetSleepTimeout(int timeout);

    // The model, the language, the sleep timeout (-2) as at start.
    static void Reset();
};
