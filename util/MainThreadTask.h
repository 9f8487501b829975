// Hands work from any thread to the main thread. The work is an engine
// routine, or an action run as a one-step routine; the component on the
// persistent scene object "MainThreadTask" starts every queued routine in
// its Update, with no time budget, and the engine steps it from then on.
// RunAsync queues and returns; RunUntilFinish (not on the main thread)
// blocks until the routine has finished, the caller's cancel flag is set or
// the component is disabled, polling every 20 ms.
//
// The game-stop reset drops the routines not yet started; a thread waiting
// on one of them is released as if it had finished.
#pragma once

#include "platform/engine/Behaviour.h"
#include "platform/engine/Routine.h"

#include <atomic>
#include <functional>
#include <memory>

class MainThreadTask : public Ostrel::Behaviour
{
public:
    // A flag readable and settable from any thread; new flags are clear.
    class Flag
    {
    public:
        bool IsSet() const { return m_isFinished.load() != 0; }
        void Set() { m_isFinished.store(1); }
        void Clear() { m_isFinished.store(0); }

    private:
        std::atomic<int> m_isFinished{0};
    };

    using Action = std::function<void()>;

    // Main thread, once at start-up: records the main thread and makes the
    // persistent scene object with the component.
    static void Init();
    // True on the thread that called Init; false everywhere before it.
    static bool IsMainThread();

    static void RunAsync(Action action);
    static void RunAsync(Ostrel::Routine routine);

    // On the main thread runs the action at once (what it throws passes
    // on); elsewhere as RunUntilFinish with a one-step routine.
    static void RunUntilFinish(Action action, const Flag* cancelFlag);
    // Any thread but the main one, where it throws std::logic_error and
    // queues nothing. cancelFlag may be null. A return by the cancel flag or
    // the disabled component leaves the routine queued.
    static void RunUntilFinish(Ostrel::Routine routine, const Flag* cancelFlag);

    // The game-stop reset: drops the queued routines. Registered with
    // StopGameCleaner.
    static void ClearStaticState();

protected:
    void OnEnable() override;
    void OnDisable(Ostrel::DisableReason reason) override;
    void Update() override;

private:
    // Sets the finish flag when destroyed, so a routine that is dropped
    // before it ends releases its waiter.
    class FinishFlagSetter
    {
    public:
        explicit FinishFlagSetter(std::shared_ptr<Flag> flag) : m_flag(std::move(flag)) {}
        FinishFlagSetter(FinishFlagSetter&& other) noexcept = default;
        FinishFlagSetter& operator=(FinishFlagSetter&&) = delete;
        ~FinishFlagSetter() { Set(); }

        void Set()
        {
            if (m_flag)
            {
                m_flag->Set();
            }
        }

    private:
        std::shared_ptr<Flag> m_flag;
    };

    static Ostrel::Routine MakeCoroutineFromAction(Action action);
    static Ostrel::Routine WrapCoroutineAndSetFinishFlag(Ostrel::Routine routine,
                                                         FinishFlagSetter finishFlag);
    static void Enqueue(Ostrel::Routine routine);
    static bool TryDequeue(Ostrel::Routine& routine);
};
