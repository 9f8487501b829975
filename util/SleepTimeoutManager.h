// SleepTimeoutManager: prioritised controllers of the screen's sleep timeout.
// Each holder (the start-up, the update dialogs, the scripts) keeps one
// controller with a priority and a value (-1 never sleep, -2 the system's
// setting, else seconds); the winning controller decides the engine's
// setting. Its reset, registered with StopGameCleaner, forgets the instance,
// so the ids start from 1 again. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

class SleepTimeoutManager
{
public:
    struct Priority
    {
        static constexpr int Default = 0;
        static constexpr int Game = 10000;
        static constexpr int Update = 20000;
        static constexpr int MessageBox = 30000;
    };
    struct SettingItem
    {
        std::int32_t priority = 0;
        std::int32_t sleepTimeoutType = -2;
    };

    static SleepTimeoutManager& Instance();
    // A new controller (priority 0, value -2); the engine setting is not
    // touched.
    int addController();
    // Ids that do not exist are ignored.
    void setController(int id, int priority, int sleepTimeoutType);
    void removeController(int id);
    // Applies the winning value: the highest priority (starting from -2 at
    // priority 0), ties broken by compareSleepTimeoutType.
    void RefreshSystemSetting() const;
    // 1 when left ranks higher, -1 when lower, 0 when equal: -1 above
    // everything, then more seconds above fewer, then -2.
    static int compareSleepTimeoutType(int left, int right);
    int GenUniqueId() { return ++m_currentId; }
    static void ClearStaticState();

private:
    static inline std::unique_ptr<SleepTimeoutManager> m_instance;
    std::int32_t m_currentId = 0;
    std::map<std::int32_t, SettingItem> m_settingMap;
};
