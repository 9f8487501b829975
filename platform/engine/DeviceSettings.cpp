// The device-wide settings: the kept values and their defaults.
#include "platform/engine/DeviceSettings.h"

#include <algorithm>
#include <array>

namespace Ostrel
{

namespace
{

// Keeps the settings in process-wide variables that static methods read and write without a lock;
// nothing is passed on to a real device. The quality setters bring a value into range before they
// store it, so the getters return it as it is. The key-value store is one map of variants reached
// through Values(), and each class has its own Reset.
struct QualityState
{
    int level = 2;
    int vSyncCount = 1;
    int antiAliasing = 0;
    int masterTextureLimit = 0;
};

QualityState s_quality;
std::string s_deviceUniqueIdentifier;
int s_saveCount = 0;
bool s_cursorVisible = true;
CursorLockMode s_cursorLock = CursorLockMode::None;

} // namespace

const std::vector<std::string>& QualitySettings::Names()
{
    static const std::vector<std::string> names = {"Low", "Medium", "High"};
    return names;
}

int QualitySettings::Level()
{
    return s_quality.level;
}

void QualitySettings::SetLevel(int level)
{
    // Names() has three entries, so the range is 0 to 2: 7 becomes 2 and -1 becomes 0. The cast to
    // int keeps the subtraction and the clamp signed.
    s_quality.level = std::clamp(level, 0, static_cast<int>(Names().size()) - 1);
}

int QualitySettings::VSyncCount()
{
    return s_quality.vSyncCount;
}

void QualitySettings::SetVSyncCount(int count)
{
    s_quality.vSyncCount = std::clamp(count, 0, 4);
}

int QualitySettings::AntiAliasing()
{
    return s_quality.antiAliasing;
}

void QualitySettings::SetAntiAliasing(int samples)
{
    constexpr std::array<int, 4> kAllowed = {0, 2, 4, 8};
    // The value must match exactly and is not rounded to a neighbour: 4 stays 4, but 3 or 16 turns
    // anti-aliasing off.
    s_quality.antiAliasing =
        std::find(kAllowed.begin(), kAllowed.end(), samples) != kAllowed.end() ? samples : 0;
}

int QualitySettings::MasterTextureLimit()
{
    return s_quality.masterTextureLimit;
}

void QualitySettings::SetMasterTextureLimit(int limit)
{
    s_quality.masterTextureLimit = std::clamp(limit, 0, 3);
}

void QualitySettings::Reset()
{
    // The member initialisers of QualityState are the defaults, so a field added there is reset
    // without a change here.
    s_quality = QualityState{};
}

std::string SystemInfo::DeviceModel()
{
    return "Headless";
}

std::string SystemInfo::DeviceName()
{
    return "kthost";
}

std::string SystemInfo::OperatingSystem()
{
    return "Linux";
}

std::string SystemInfo::GraphicsDeviceName()
{
    return "Null Device";
}

int SystemInfo::SystemMemorySize()
{
    return 4096;
}

int SystemInfo::GraphicsMemorySize()
{
    return 1024;
}

int SystemInfo::ProcessorCount()
{
    return 4;
}

const std::string& SystemInfo::DeviceUniqueIdentifier()
{
    return s_deviceUniqueIdentifier;
}

void SystemInfo::SetDeviceUniqueIdentifier(std::string identifier)
{
    s_deviceUniqueIdentifier = std::move(identifier);
}

void SystemInfo::Reset()
{
    s_deviceUniqueIdentifier.clear();
}

std::map<std::string, SettingsStore::Value>& SettingsStore::Values()
{
    // Made at first use, so the store also works for code that runs during static initialisation.
    static std::map<std::string, Value> values;
    return values;
}

int SettingsStore::GetInt(const std::string& key, int defaultValue)
{
    const auto it = Values().find(key);
    // get_if gives null when the key holds another type, so a missing key and a wrong type both
    // end in the default. Nothing is converted: after SetFloat("x", 1.0f), GetInt("x", 5) gives 5.
    const int* value = it != Values().end() ? std::get_if<int>(&it->second) : nullptr;
    return value != nullptr ? *value : defaultValue;
}

float SettingsStore::GetFloat(const std::string& key, float defaultValue)
{
    const auto it = Values().find(key);
    const float* value = it != Values().end() ? std::get_if<float>(&it->second) : nullptr;
    return value != nullptr ? *value : defaultValue;
}

std::string SettingsStore::GetString(const std::string& key, const std::string& defaultValue)
{
    const auto it = Values().find(key);
    const std::string* value = it != Values().end() ? std::get_if<std::string>(&it->second) : nullptr;
    return value != nullptr ? *value : defaultValue;
}

void SettingsStore::SetInt(const std::string& key, int value)
{
    // Assignment replaces the type along with the value: a key that held a float holds an int
    // afterwards.
    Values()[key] = value;
}

void SettingsStore::SetFloat(const std::string& key, float value)
{
    Values()[key] = value;
}

void SettingsStore::SetString(const std::string& key, std::string value)
{
    Values()[key] = std::move(value);
}

bool SettingsStore::HasKey(const std::string& key)
{
    return Values().contains(key);
}

void SettingsStore::DeleteKey(const std::string& key)
{
    Values().erase(key);
}

void SettingsStore::DeleteAll()
{
    // Leaves the save count alone, unlike Reset.
    Values().clear();
}

void SettingsStore::Save()
{
    ++s_saveCount;
}

int SettingsStore::SaveCount()
{
    return s_saveCount;
}

void SettingsStore::Reset()
{
    Values().clear();
    s_saveCount = 0;
}

bool Cursor::Visible()
{
    return s_cursorVisible;
}

void Cursor::SetVisible(bool visible)
{
    s_cursorVisible = visible;
}

CursorLockMode Cursor::LockState()
{
    return s_cursorLock;
}

void Cursor::SetLockState(CursorLockMode mode)
{
    s_cursorLock = mode;
}

void Cursor::Reset()
{
    s_cursorVisible = true;
    s_cursorLock = CursorLockMode::None;
}

} // namespace Ostrel
