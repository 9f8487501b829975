// UpdateMsgBoxSleepControl: keeps the screen awake for a while when an
// update dialog opens. AddSleepControl adds it to the dialog: a controller
// that never lets the screen sleep at wakePriority, replaced after wakeTime
// seconds by one with the system's own setting at sleepPriority, so the
// system's setting wins over lower priorities afterwards. Both are removed
// when the dialog goes. Main thread only.
#pragma once

#include "platform/engine/Behaviour.h"
#include "platform/engine/SceneObject.h"

#include <optional>

class UpdateMsgBoxSleepControl : public Ostrel::Behaviour
{
public:
    UpdateMsgBoxSleepControl() = default;

    // sleepPriority defaults to wakePriority.
    static UpdateMsgBoxSleepControl* AddSleepControl(Ostrel::SceneObject& obj, int wakeTime, int wakePriority,
                                                     std::optional<int> sleepPriority = std::nullopt);

    // Ids of the two SleepTimeoutManager controllers, 0 while there is none.
    int m_wakeSleepId = 0;
    int m_sleepSleepId = 0;

protected:
    void OnDestroy() override;

private:
    Ostrel::Routine WakeThenSleep(int wakeTime, int sleepPriority);
};
