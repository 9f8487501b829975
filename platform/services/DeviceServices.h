// DeviceServices: what the engine reports of the device and the settings it
// applies to it: the device model, the operating-system text, the engine's
// version text, the unique identifier, the system language, how the device
// reaches the network and the screen's sleep timeout (-1 never sleeps, -2
// the system's setting, else seconds). The model, the identifier, the
// language and the network reachability can be set (tests); setting the
// sleep timeout is recorded (service "Screen"). Main thread only.
#pragma once

#include "platform/services/SystemLanguage.h"

#include <cstddef>
#include <string>

// How the device reaches the internet.
enum class NetworkReachability
{
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2,
};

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
    // English unless set.
    static SystemLanguage GetSystemLanguage();
    static void SetSystemLanguage(SystemLanguage language);

    // A local network unless set.
    static NetworkReachability InternetReachability();
    static void SetInternetReachability(NetworkReachability reachability);

    static int SleepTimeout();
    static void SetSleepTimeout(int timeout);

    // One vibration of the device (recorded: service "Device", "Vibrate").
    static void Vibrate();

    // The engine profiler's used heap: bytes allocated by the process.
    static std::size_t UsedHeapSize();

    // The engine's forced crash of the fatal-error kind: ends the process
    // (SIGABRT) after recording the call (service "Device", "ForceCrash").
    [[noreturn]] static void ForceCrash();

    // The model, the identifier, the sleep timeout (-2), the language and the
    // reachability as at start.
    static void Reset();
};
