// The device-wide settings scripts read and change: the quality levels, what
// the system reports of the device, the persistent key-value settings store,
// the mouse cursor and the screen resolution. Headless, they are only kept;
// the engine's reset restores the defaults and empties the store. Main
// thread only.
#pragma once

#include <map>
#include <string>
#include <variant>
#include <vector>

namespace Ostrel
{

// A screen resolution in pixels and its refresh rate in hertz.
struct Resolution
{
    int width = 0;
    int height = 0;
    int refreshRate = 0;
};

class QualitySettings
{
public:
    // The quality level names, lowest first: "Low", "Medium", "High".
    static const std::vector<std::string>& Names();
    // 2 after a reset; SetLevel clamps into the names' range.
    static int Level();
    static void SetLevel(int level);
    // Vertical syncs per frame (0 to 4, clamped); 1 after a reset.
    static int VSyncCount();
    static void SetVSyncCount(int count);
    // Samples of multi-sample anti-aliasing: 0, 2, 4 or 8 (others read as
    // 0); 0 after a reset.
    static int AntiAliasing();
    static void SetAntiAliasing(int samples);
    // The largest texture mip level dropped (0 to 3, clamped); 0 after a
    // reset.
    static int MasterTextureLimit();
    static void SetMasterTextureLimit(int limit);

private:
    friend class Engine;
    static void Reset();
};

class SystemInfo
{
public:
    // The stand-in's fixed device description.
    static std::string DeviceModel();
    static std::string DeviceName();
    static std::string OperatingSystem();
    static std::string GraphicsDeviceName();
    // Megabytes.
    static int SystemMemorySize();
    static int GraphicsMemorySize();
    static int ProcessorCount();
    // Set by the host (a stable identifier of its own); "" after a reset.
    static const std::string& DeviceUniqueIdentifier();
    static void SetDeviceUniqueIdentifier(std::string identifier);

private:
    friend class Engine;
    static void Reset();
};

// The persistent key-value settings: integers, numbers and texts by key. A
// key holds one value; reading it as another kind gives the default.
class SettingsStore
{
public:
    static int GetInt(const std::string& key, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);
    static void SetString(const std::string& key, std::string value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Counts the saves asked for; the values are kept in memory.
    static void Save();
    static int SaveCount();

private:
    friend class Engine;
    static void Reset();
    using Value = std::variant<int, float, std::string>;
    static std::map<std::string, Value>& Values();
};

// The mouse cursor: shown or hidden, and how it is confined.
enum class CursorLockMode
{
    None = 0,
    Locked = 1,
    Confined = 2,
};

class Cursor
{
public:
    // Shown, not confined after a reset.
    static bool Visible();
    static void SetVisible(bool visible);
    static CursorLockMode LockState();
    static void SetLockState(CursorLockMode mode);

private:
    friend class Engine;
    static void Reset();
};

} // namespace Ostrel
