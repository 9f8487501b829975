// The main-thread task queue: scheduling, the per-frame budget and the
// action and routine passes.
#include "util/TaskQueue.h"

#include "platform/engine/Lifecycle.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "util/StopGameCleaner.h"
#include "util/TaskQueueBehaviour.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

// Work enters through the Schedule methods, into per-priority queues or locked submission lists,
// and leaves through Update, which works out the frame's budget and advances RunPasses by one
// step. Both passes open a task with TryBeginTask and close it with EndTask. These share
// m_taskDepth, m_topTaskBeginTime and m_taskUsedTime, so a nested task is timed once, as part of
// the outermost one. Work refused by the budget keeps its place for a later frame.
std::shared_ptr<TaskQueue> TaskQueue::m_instance;
bool TaskQueue::m_disableQueue = false;

namespace
{

// Exists for the side effect of its initialiser, which registers the reset during static
// initialisation.
[[maybe_unused]] const bool s_resetRegistered = StopGameCleaner::Register(&TaskQueue::ClearStaticState);

} // namespace

TaskQueue::TaskQueue(std::string sceneObjectName)
    : m_sceneObjectName(std::move(sceneObjectName)),
      m_preUpdateUseTimeStat(4.0f, [] { return Ostrel::Time::RealtimeSinceStartupAsDouble(); })
{
}

TaskQueue& TaskQueue::Instance()
{
    if (!m_instance)
    {
        // The shared_ptr must own the queue before CheckInit runs, because weak_from_this() would
        // otherwise hand the driver an empty pointer.
        m_instance = std::shared_ptr<TaskQueue>(new TaskQueue("TaskQueue"));
        m_instance->CheckInit();
    }
    return *m_instance;
}

void TaskQueue::ClearStaticState()
{
    // m_instance is emptied before Clear, so work that calls Instance() while being destroyed gets
    // a new queue, not the one being emptied. The local pointer keeps the old one alive until
    // Clear returns.
    if (const std::shared_ptr<TaskQueue> queue = std::exchange(m_instance, nullptr))
    {
        queue->Clear();
    }
}

void TaskQueue::CheckInit()
{
    if (m_behaviour)
    {
        return;
    }
    Ostrel::SceneObject* sceneObject =
        Ostrel::SceneObject::Create(m_sceneObjectName.empty() ? "TaskQueue" : m_sceneObjectName);
    Ostrel::Scenes::DontDestroyOnLoad(sceneObject);
    TaskQueueBehaviour* behaviour = sceneObject->AddComponent<TaskQueueBehaviour>();
    if (behaviour != nullptr)
    {
        behaviour->self = weak_from_this();
    }
    m_behaviour = behaviour;
}

float TaskQueue::CurrentTime()
{
    return Ostrel::Time::RealtimeSinceStartup();
}

void TaskQueue::CheckPriority(TaskQueuePriority priority)
{
    const auto value = static_cast<std::int32_t>(priority);
    constexpr auto begin = static_cast<std::int32_t>(TaskQueuePriority::Begin);
    constexpr auto end = static_cast<std::int32_t>(TaskQueuePriority::End);
    // The value later indexes the four action queues, so End (4) is refused while RealTime (3)
    // passes.
    if (value < begin || value >= end)
    {
        throw std::out_of_range("invalid priority '" + std::to_string(value) + "' (expect " +
                                std::to_string(begin) + " <= priority < " + std::to_string(end) + ")");
    }
}

void TaskQueue::ScheduleAction(Action action, TaskQueuePriority priority)
{
    CheckPriority(priority);
    if (m_disableQueue)
    {
        // No BeginTask here, so the time is not charged and a throw goes straight to the caller.
        action();
    }
    else if (priority == TaskQueuePriority::RealTime)
    {
        RunAction(action);
    }
    else
    {
        m_currentActionQueues[static_cast<std::size_t>(priority)].push_back(std::move(action));
    }
}

void TaskQueue::ScheduleActionInSubThread(Action action, TaskQueuePriority priority)
{
    // Checked on the submitting thread, so a bad priority throws there and RunActionsOnce can
    // index by it unchecked.
    CheckPriority(priority);
    std::lock_guard<std::mutex> guard(m_newActionListLock);
    m_newActionList.push_back(ActionAndPriority{std::move(action), priority});
}

void TaskQueue::ScheduleCoroutine(StepRoutine routine)
{
    std::lock_guard<std::mutex> guard(m_newCoroutineListLock);
    m_newCoroutineList.push_back(std::move(routine));
}

void TaskQueue::ScheduleCoroutineInSubThread(StepRoutine routine)
{
    ScheduleCoroutine(std::move(routine));
}

void TaskQueue::RunAction(const Action& action)
{
    BeginTask();
    try
    {
        action();
    }
    catch (...)
    {
        // Without this the depth would stay above 0 after a throw, and later tasks would count as
        // nested and go uncharged.
        EndTask();
        throw;
    }
    EndTask();
}

void TaskQueue::AddPressure(float pressureTime)
{
    // Inside a task the outermost task's elapsed time is charged by EndTask instead.
    if (m_taskDepth == 0)
    {
        m_taskUsedTime += pressureTime;
    }
}

void TaskQueue::Clear()
{
    // Taken out under the locks and destroyed after them, so that work whose
    // destruction submits again does not deadlock.
    std::vector<ActionAndPriority> newActions;
    {
        std::lock_guard<std::mutex> guard(m_newActionListLock);
        newActions.swap(m_newActionList);
    }
    std::vector<StepRoutine> newCoroutines;
    {
        std::lock_guard<std::mutex> guard(m_newCoroutineListLock);
        newCoroutines.swap(m_newCoroutineList);
    }
    std::array<std::deque<Action>, 4> actionQueues;
    // The swap exchanges contents and leaves the deques in place, so when an action calls Clear,
    // the reference held by RunActionsOnce stays valid and its loop finds the queue empty.
    actionQueues.swap(m_currentActionQueues);
    std::vector<std::unique_ptr<CoroutineState>> coroutines;
    coroutines.swap(m_currentCoroutineList);

    m_taskTimeLimit = 0.0f;
    if (TaskQueueBehaviour* behaviour = m_behaviour.Get())
    {
        Ostrel::Object::Destroy(behaviour->GetSceneObject());
    }
    m_behaviour = nullptr;
}

void TaskQueue::BeginTask()
{
    if (m_taskDepth == 0)
    {
        m_topTaskBeginTime = CurrentTime();
    }
    ++m_taskDepth;
}

bool TaskQueue::TryBeginTask()
{
    const float limit = m_currenTaskTimeLimit;
    const float now = CurrentTime();
    if (m_taskDepth == 0)
    {
        // The comparison is strict: 0 used against a budget of 0 is refused.
        if (!(m_taskUsedTime < limit))
        {
            return false;
        }
        // The outermost task's time is not yet in m_taskUsedTime, so a nested task adds it here.
        // With 0.002 used, 0.003 running and a limit of 0.004, the sum 0.005 is refused.
        m_topTaskBeginTime = now;
    }
    else if (!(m_taskUsedTime + (now - m_topTaskBeginTime) < limit))
    {
        return false;
    }
    ++m_taskDepth;
    return true;
}

void TaskQueue::EndTask()
{
    --m_taskDepth;
    if (m_taskDepth == 0)
    {
        m_taskUsedTime += CurrentTime() - m_topTaskBeginTime;
    }
}

void TaskQueue::RunBegunAction(const Action& action)
{
    try
    {
        action();
    }
    catch (...)
    {
        Ostrel::Lifecycle::LogCallbackException(std::current_exception());
    }
    EndTask();
}

void TaskQueue::Update()
{
    m_isDuringUpdate = true;
    const float pre = Ostrel::Time::RealtimeSinceStartup() - Ostrel::Time::UnscaledTime();
    // The meter takes whole numbers, so seconds are stored as tenths of a millisecond, fractions
    // cut off: 0.00525 becomes 52.
    m_preUpdateUseTimeStat.AddEvents(static_cast<int>(pre * 10000.0f));
    const float avg = m_preUpdateUseTimeStat.GetAverage();
    // With a limit of 0.010 and a mean of 50 (0.005 s), a frame that took 0.008 gets 0.007, and a
    // quicker one that took 0.004 gets 0.011.
    m_currenTaskTimeLimit = m_taskTimeLimit - (pre - avg / 10000.0f);

    if (!m_TaskCoroutine.IsValid())
    {
        m_TaskCoroutine = RunPasses();
    }
    m_TaskCoroutine.MoveNext();
    m_isDuringUpdate = false;
}

StepRoutine TaskQueue::RunPasses()
{
    // The frame step that makes this routine runs no pass.
    co_yield 0.0f;
    while (true)
    {
        RunActionsOnce();
        RunCoroutinesOnce();
        // Reset after the passes, so time charged since the last frame step still counts in them.
        // An overrun is not carried into the next frame.
        m_taskUsedTime = 0.0f;
        co_yield 0.0f;
    }
}

void TaskQueue::RunActionsOnce()
{
    {
        // The lock covers just the transfer. Actions run without it, so they can submit again from
        // inside.
        std::lock_guard<std::mutex> guard(m_newActionListLock);
        for (ActionAndPriority& item : m_newActionList)
        {
            m_currentActionQueues[static_cast<std::size_t>(item.priority)].push_back(std::move(item.action));
        }
        m_newActionList.clear();
    }
    // Counts down from 4 to 1 and uses index - 1, since an unsigned index cannot go below 0 to end
    // the loop.
    for (std::size_t index = m_currentActionQueues.size(); index > 0; --index)
    {
        std::deque<Action>& queue = m_currentActionQueues[index - 1];
        // An action that schedules into its own queue extends this loop. One scheduled into a
        // higher queue waits for the next frame, as that queue has been passed.
        while (!queue.empty())
        {
            if (!TryBeginTask())
            {
                return;
            }
            // Off the queue before it runs: a throwing action is not retried,
            // and Clear() from inside the action cannot destroy it mid-call.
            const Action action = std::move(queue.front());
            queue.pop_front();
            RunBegunAction(action);
        }
    }
}

void TaskQueue::RunCoroutinesOnce()
{
    {
        std::lock_guard<std::mutex> guard(m_newCoroutineListLock);
        for (StepRoutine& routine : m_newCoroutineList)
        {
            auto state = std::make_unique<CoroutineState>();
            state->enumerator = std::move(routine);
            m_currentCoroutineList.push_back(std::move(state));
        }
        m_newCoroutineList.clear();
    }
    // One reading serves the whole pass, so all routines are judged, and their new waits counted,
    // from the same moment.
    const float passStart = CurrentTime();
    // Clear() from inside a step empties the list; the size is read anew.
    for (std::size_t index = 0; index < m_currentCoroutineList.size(); ++index)
    {
        CoroutineState& state = *m_currentCoroutineList[index];
        if (state.waitDueTime != 0.0f)
        {
            if (passStart < state.waitDueTime)
            {
                continue;
            }
            // Cleared before the step is tried, so a routine the budget then refuses stays due in
            // the next pass.
            state.waitDueTime = 0.0f;
        }
        if (!StepCoroutine(index, passStart))
        {
            // Breaks instead of returning, so that the slots of ended routines are still erased
            // below.
            break;
        }
    }
    std::erase(m_currentCoroutineList, nullptr);
}

bool TaskQueue::StepCoroutine(std::size_t index, float passStart)
{
    while (true)
    {
        // Asked before the slot is emptied, so a refused routine stays in the list.
        if (!TryBeginTask())
        {
            return false;
        }
        // Out of its slot while it steps, so that Clear() from inside the
        // step does not destroy the running coroutine.
        std::unique_ptr<CoroutineState> state = std::move(m_currentCoroutineList[index]);
        bool yielded = false;
        try
        {
            yielded = state->enumerator.MoveNext();
        }
        catch (...)
        {
            // yielded stays false after a throw, so the routine is dropped just like one that has
            // ended.
            Ostrel::Lifecycle::LogCallbackException(std::current_exception());
        }
        EndTask();
        // An index past the end means the step called Clear. The routine is then destroyed on
        // return, not put back.
        if (index >= m_currentCoroutineList.size() || !yielded)
        {
            return true;
        }
        const float value = state->enumerator.Current();
        if (value > 0.0f)
        {
            // Counted from the start of the pass: a yield of 0.5 in a pass begun at 10.0 is due at
            // 10.5, however long the step took.
            state->waitDueTime = passStart + value;
        }
        // Put back before looping, because the next round takes the routine from its slot again.
        m_currentCoroutineList[index] = std::move(state);
        // A yield of 0 or more ends this frame's turn. A negative one steps the routine again at
        // once if the budget allows.
        if (!(value < 0.0f))
        {
            return true;
        }
    }
}
