// The screen-sleep controllers.
#include "util/SleepTimeoutManager.h"

#include "platform/services/DeviceServices.h"
#include "util/StopGameCleaner.h"

namespace
{

constexpr int kNeverSleep = -1;
constexpr int kSystemSetting = -2;

// -1 ranks highest, then a number of seconds by its size, then -2.
int Rank(int value)
{
    if (value == kNeverSleep)
        return 2;
    // Every value other than -1 and -2 ranks as seconds, 0 included.
    return value == kSystemSetting ? 0 : 1;
}

} // namespace

SleepTimeoutManager& SleepTimeoutManager::Instance()
{
    // The function-local static registers the reset once per process, even when the instance is
    // built again after ClearStaticState.
    static const bool s_registered = StopGameCleaner::Register(&SleepTimeoutManager::ClearStaticState);
    (void)s_registered;
    if (!m_instance)
        m_instance = std::make_unique<SleepTimeoutManager>();
    return *m_instance;
}

int SleepTimeoutManager::addController()
{
    const int id = GenUniqueId();
    // This default item equals the starting choice in RefreshSystemSetting, so adding it cannot
    // change the winner and needs no refresh.
    m_settingMap[id] = SettingItem{};
    return id;
}

void SleepTimeoutManager::setController(int id, int priority, int sleepTimeoutType)
{
    const auto it = m_settingMap.find(id);
    if (it == m_settingMap.end())
        return;
    it->second = SettingItem{priority, sleepTimeoutType};
    RefreshSystemSetting();
}

void SleepTimeoutManager::removeController(int id)
{
    if (m_settingMap.erase(id) > 0)
        RefreshSystemSetting();
}

void SleepTimeoutManager::RefreshSystemSetting() const
{
    // With no controllers this default is applied, and a controller with a negative priority never
    // beats it. With 60 and -1 both at priority 10000 and 300 at priority 0, -1 wins whatever the
    // id order.
    SettingItem chosen{};
    for (const auto& [id, item] : m_settingMap)
    {
        if (item.priority > chosen.priority ||
            (item.priority == chosen.priority &&
             compareSleepTimeoutType(item.sleepTimeoutType, chosen.sleepTimeoutType) > 0))
            chosen = item;
    }
    DeviceServices::SetSleepTimeout(chosen.sleepTimeoutType);
}

int SleepTimeoutManager::compareSleepTimeoutType(int left, int right)
{
    const int leftRank = Rank(left);
    const int rightRank = Rank(right);
    if (leftRank != rightRank)
        return leftRank > rightRank ? 1 : -1;
    // Ranks 2 and 0 each stand for a single value, so only seconds need comparing: 120 against 60
    // gives 1.
    if (leftRank != 1 || left == right)
        return 0;
    return left > right ? 1 : -1;
}

void SleepTimeoutManager::ClearStaticState()
{
    // References obtained from Instance() earlier dangle after this; the next call builds an empty
    // manager.
    m_instance.reset();
}
