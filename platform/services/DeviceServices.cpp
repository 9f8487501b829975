// The stand-in device.
#include "platform/services/DeviceServices.h"

#include "platform/services/ServiceRecorder.h"

#include <utility>

namespace
{

constexpr const char* kDefaultModel = "Headless Host Device";

struct DeviceState
{
    std::string model = kDefaultModel;
    int sleepTimeout = -2;
    SystemLanguage language = SystemLanguage::English;
};

DeviceState& State()
{
    static DeviceState s_state;
    return s_state;
}

} // namespace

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

void DeviceServices::SetSleepTimeout(int timeout)
{
    State().sleepTimeout = timeout;
    ServiceRecorder::Record("Screen", "sleepTimeout", {std::to_string(timeout)});
}

void DeviceServices::Reset()
{
    State() = DeviceState{};
}
