// The screen kept awake while an update dialog is new.
#include "update/UpdateMsgBoxSleepControl.h"

#include "util/SleepTimeoutManager.h"

namespace
{

constexpr int kNeverSleep = -1;
constexpr int kSystemSetting = -2;

// Returns the new controller's id, which the caller has to keep because removal needs it.
int AddController(int priority, int value)
{
    SleepTimeoutManager& manager = SleepTimeoutManager::Instance();
    const int id = manager.addController();
    manager.setController(id, priority, value);
    return id;
}

} // namespace

UpdateMsgBoxSleepControl* UpdateMsgBoxSleepControl::AddSleepControl(Ostrel::SceneObject& obj, int wakeTime,
                                                                    int wakePriority,
                                                                    std::optional<int> sleepPriority)
{
    auto* control = obj.AddComponent<UpdateMsgBoxSleepControl>();
    if (control == nullptr)
        return nullptr;
    // The id is stored before the routine starts, since WakeThenSleep reads it when the wait is
    // over.
    control->m_wakeSleepId = AddController(wakePriority, kNeverSleep);
    // With wakePriority 5 and no sleepPriority, the second controller also gets 5.
    control->StartRoutine(control->WakeThenSleep(wakeTime, sleepPriority.value_or(wakePriority)));
    return control;
}

Ostrel::Routine UpdateMsgBoxSleepControl::WakeThenSleep(int wakeTime, int sleepPriority)
{
    co_yield Ostrel::WaitSeconds{static_cast<float>(wakeTime)};
    // The waking controller goes before its successor comes, so this component holds at most one
    // at a time.
    SleepTimeoutManager::Instance().removeController(m_wakeSleepId);
    m_wakeSleepId = 0;
    m_sleepSleepId = AddController(sleepPriority, kSystemSetting);
}

void UpdateMsgBoxSleepControl::OnDestroy()
{
    // Which id is set depends on whether the wait had ended, so both are handled here.
    SleepTimeoutManager& manager = SleepTimeoutManager::Instance();
    manager.removeController(m_wakeSleepId);
    manager.removeController(m_sleepSleepId);
    m_wakeSleepId = 0;
    m_sleepSleepId = 0;
}
