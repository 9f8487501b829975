// The main-thread task queue: spreads work over frames so that no frame
// spends more than TaskTimeLimit seconds of real time on it. Work is either
// an action (run once, by priority) or a step routine (stepped until it
// ends, waiting as its yields say). Once per frame, after all frame updates,
// the driver component on the persistent scene object "TaskQueue" calls
// Update: the queued actions run from the highest priority down, then the
// routines are stepped in order of arrival, each task beginning only while
// the frame's budget lasts. A task that begins runs to its end.
//
// The frame's budget is TaskTimeLimit less how much longer than the mean of
// the last 4 seconds the frame's other work took before the queue's step.
// Time charged between two frame steps (RunAction, RealTime actions,
// AddPressure) counts against the next one.
//
// Threads: everything is main-thread only except ScheduleActionInSubThread,
// ScheduleCoroutine and ScheduleCoroutineInSubThread, which append to locked
// submission lists that the next frame step takes in. Instance() itself is
// main-thread only; a thread that submits across a game stop keeps the queue
// alive through shared_from_this().
//
// An action or routine step that throws inside the frame step is logged as
// an exception and dropped; the pass goes on with the next one.
#pragma once

#include "platform/engine/Handle.h"
#include "util/AverageMeter.h"
#include "util/StepRoutine.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TaskQueueBehaviour;

enum class TaskQueuePriority : std::int32_t
{
    Begin = 0,
    Low = 0,
    Normal = 1,
    High = 2,
    RealTime = 3,
    End = 4,
};

class TaskQueue : public std::enable_shared_from_this<TaskQueue>
{
public:
    using Action = std::function<void()>;

    // The one queue; made on first use together with its driver.
    static TaskQueue& Instance();
    // Whether the queue has been made (and not reset since).
    static bool HasInstance() { return m_instance != nullptr; }
    // The game-stop reset: Clear() and forget the queue, so the next use
    // makes a fresh one. Registered with StopGameCleaner.
    static void ClearStaticState();

    // When set, ScheduleAction runs every action at once, outside the budget.
    static bool DisableQueue() { return m_disableQueue; }
    static void SetDisableQueue(bool disable) { m_disableQueue = disable; }

    // Seconds per frame; 0 at creation and after Clear, so nothing queued
    // runs until it is set.
    float TaskTimeLimit() const { return m_taskTimeLimit; }
    void SetTaskTimeLimit(float seconds) { m_taskTimeLimit = seconds; }

    // Makes the driver's scene object and component when there is none.
    void CheckInit();

    // Throws std::out_of_range, "invalid priority 'P' (expect 0 <= priority
    // < 4)", for a priority outside Low..RealTime.
    static void CheckPriority(TaskQueuePriority priority);
    // Checks the priority first. With DisableQueue the action runs at once;
    // a RealTime one runs at once through RunAction; others wait in their
    // priority's queue.
    void ScheduleAction(Action action, TaskQueuePriority priority = TaskQueuePriority::Normal);
    // Any thread: queued for the next frame step (RealTime too).
    void ScheduleActionInSubThread(Action action, TaskQueuePriority priority = TaskQueuePriority::Normal);
    // Any thread: stepped from the next frame step on.
    void ScheduleCoroutine(StepRoutine routine);
    void ScheduleCoroutineInSubThread(StepRoutine routine);

    // Runs the action now, charging its time to the budget without checking
    // it. What the action throws passes on after the accounting is closed.
    void RunAction(const Action& action);
    // Charges seconds to the budget when no task is running.
    void AddPressure(float pressureTime);
    // Drops everything queued without running it, sets the limit to 0 and
    // destroys the driver's scene object.
    void Clear();

    // The frame step; the driver calls it once per frame.
    void Update();

    // The queue's clock: the engine's real time since start-up, in seconds.
    static float CurrentTime();

    // The budget of the latest frame step.
    float CurrentTaskTimeLimit() const { return m_currenTaskTimeLimit; }
    // Time charged since the end of the last pass.
    float TaskUsedTime() const { return m_taskUsedTime; }
    // Tasks running now, nested ones included.
    int TaskDepth() const { return m_taskDepth; }
    bool IsDuringUpdate() const { return m_isDuringUpdate; }

private:
    struct ActionAndPriority
    {
        Action action;
        TaskQueuePriority priority;
    };

    struct CoroutineState
    {
        StepRoutine enumerator;
        // Real-time clock seconds; 0 when not waiting.
        float waitDueTime = 0.0f;
    };

    explicit TaskQueue(std::string sceneObjectName);

    void BeginTask();
    bool TryBeginTask();
    void EndTask();
    // Runs a begun task's action and ends the task; a throw is logged.
    void RunBegunAction(const Action& action);

    StepRoutine RunPasses();
    void RunActionsOnce();
    void RunCoroutinesOnce();
    // Steps the routine in the given slot while it yields below 0; false
    // when the budget refused a step.
    bool StepCoroutine(std::size_t index, float passStart);

    static std::shared_ptr<TaskQueue> m_instance;
    static bool m_disableQueue;

    float m_taskTimeLimit = 0.0f;
    std::string m_sceneObjectName;
    Ostrel::Handle<TaskQueueBehaviour> m_behaviour;

    std::mutex m_newActionListLock;
    std::vector<ActionAndPriority> m_newActionList;
    std::array<std::deque<Action>, 4> m_currentActionQueues;

    std::mutex m_newCoroutineListLock;
    std::vector<StepRoutine> m_newCoroutineList;
    // A slot is null while its routine steps and after it ended, until the
    // end of the pass.
    std::vector<std::unique_ptr<CoroutineState>> m_currentCoroutineList;

    bool m_isDuringUpdate = false;
    AverageMeter m_preUpdateUseTimeStat;
    float m_currenTaskTimeLimit = 0.0f;
    float m_taskUsedTime = 0.0f;
    float m_topTaskBeginTime = 0.0f;
    int m_taskDepth = 0;
    StepRoutine m_TaskCoroutine;
};
