// The stand-in device.
#include "platform/services/DeviceServices.h"

#include "platform/services/ServiceRecorder.h"

#include <cstdlib>
#include <malloc.h>
#include <utility>

namespace
{

constexpr const char* kDefaultModel = "Headless Host Device";
constexpr const char* kDefaultUniqueIdentifier = "6c1f3e0a9b7d4c2e8f5a0b1c2d3e4f50";

// The defaults sit in the member initialisers, so a freshly made value is the state at start;
// Reset depends on that.
struct DeviceState
{
    std::string model = kDefaultModel;
    std::string uniqueIdentifier = kDefaultUniqueIdentifier;
    int sleepTimeout = -2;
    SystemLanguage language = SystemLanguage::English;
    NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
};

// Built on first use and shared by the getters and setters without a lock, which is why they must
// stay on one thread.
DeviceState& State()
{
    static DeviceState s_state;
    return s_state;
}

} // namespace

// Refers to the live state: a later SetDeviceModel or Reset changes the text behind the reference.
// Copy it to keep the old value.
const std::string& DeviceServices::DeviceModel()
{
    return State().model;
}

void DeviceServices::SetDeviceModel(std::string model)
{
    State().model = std::move(model);
}

const std::string& DeviceServices::OperatingSystem()
{
    static const std::string s_system = "Headless Linux";
    return s_system;
}

const std::string& DeviceServices::EngineVersion()
{
    static const std::string s_version = "Ostrel stand-in 1.0";
    return s_version;
}

const std::string& DeviceServices::DeviceUniqueIdentifier()
{
    return State().uniqueIdentifier;
}

void DeviceServices::SetDeviceUniqueIdentifier(std::string id)
{
    State().uniqueIdentifier = std::move(id);
}

SystemLanguage DeviceServices::GetSystemLanguage()
{
    return State().language;
}

void DeviceServices::SetSystemLanguage(SystemLanguage language)
{
    State().language = language;
}

int DeviceServices::SleepTimeout()
{
    return State().sleepTimeout;
}

// Records every call, even one that sets the value already in force.
void DeviceServices::SetSleepTimeout(int timeout)
{
    State().sleepTimeout = timeout;
    ServiceRecorder::Record("Screen", "sleepTimeout", {std::to_string(timeout)});
}

void DeviceServices::Vibrate()
{
    ServiceRecorder::Record("Device", "Vibrate");
}

std::size_t DeviceServices::UsedHeapSize()
{
    // glibc counts blocks in its arenas (uordblks) apart from large blocks mapped on their own
    // (hblkhd), so both are needed: 3 MB and 1 MB give 4 MB.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void DeviceServices::ForceCrash()
{
    // Must come first, as abort does not return.
    ServiceRecorder::Record("Device", "ForceCrash");
    std::abort();
}

NetworkReachability DeviceServices::InternetReachability()
{
    return State().reachability;
}

void DeviceServices::SetInternetReachability(NetworkReachability reachability)
{
    State().reachability = reachability;
}

void DeviceServices::Reset()
{
    // Assigning a fresh value also covers fields added later, as long as they have an initialiser.
    // The sleep timeout goes back to -2 without a "Screen" entry.
    State() = DeviceState{};
}
