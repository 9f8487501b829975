// Pooled one-shot callbacks for hot main-thread paths. Generate binds one
// extra value to a shared executor and hands out a ready callback; calling it
// with the call arguments runs executor(arguments..., extra) and then returns
// the callback to its pool, to be handed out again with another executor and
// extra value. After warm-up neither Generate nor the call allocates, and a
// callback fits std::function's small buffer, so storing it there does not
// allocate either.
//
// ActionCache<> hands out callbacks without arguments, ActionCache<T1> to
// ActionCache<T1, T2, T3> callbacks of one to three arguments. Every
// combination of argument types and extra type has its own pool of states,
// reused last in, first out. Main thread only: the pools are unlocked.
//
// A callback is called exactly once. A second call of the same loan, after
// which its state may already serve another loan, raises std::logic_error
// instead of running anything.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

template <class... Args> class ActionCache
{
    static_assert(sizeof...(Args) <= 3, "ActionCache callbacks take at most three arguments");

    class StateBase
    {
    public:
        virtual void Invoke(std::uint64_t loan, Args... args) = 0;

    protected:
        ~StateBase() = default;
    };

public:
    // A handed-out callback. Copies refer to the same loan.
    class Action
    {
    public:
        Action() = default;

        void operator()(Args... args) const
        {
            if (m_state == nullptr)
                throw std::bad_function_call();
            m_state->Invoke(m_loan, std::forward<Args>(args)...);
        }

        explicit operator bool() const { return m_state != nullptr; }

        // Equal when both are the same pooled callback object, whichever
        // loan each came from.
        friend bool operator==(const Action& x, const Action& y) { return x.m_state == y.m_state; }

    private:
        friend class ActionCache;
        Action(StateBase* state, std::uint64_t loan) : m_state(state), m_loan(loan) {}

        StateBase* m_state = nullptr;
        std::uint64_t m_loan = 0;
    };
    static_assert(std::is_trivially_copyable_v<Action> && sizeof(Action) <= 16,
                  "a callback must fit std::function's small buffer");

    template <class TExtra> using Executor = void (*)(Args..., TExtra);

    // A callback that runs executor(arguments..., argExtra) once. Any function
    // or captureless lambda of that signature serves as executor.
    template <class TExtra>
    static Action Generate(TExtra argExtra, std::type_identity_t<Executor<TExtra>> executor)
    {
        return ActionState<TExtra>::Lend(std::move(argExtra), executor);
    }

private:
    template <class TExtra> class ActionState final : public StateBase
    {
    public:
        static Action Lend(TExtra&& argExtra, Executor<TExtra> executor)
        {
            Pool& pool = GetPool();
            ActionState* state;
            if (pool.stack.empty())
            {
                state = &pool.states.emplace_back();
                // Room for every state, so that returning one never allocates.
                pool.stack.reserve(pool.states.size());
            }
            else
            {
                state = pool.stack.back();
                pool.stack.pop_back();
            }
            state->m_executor = executor;
            state->m_argExtra.emplace(std::move(argExtra));
            state->m_onLoan = true;
            return Action(state, ++state->m_loan);
        }

        void Invoke(std::uint64_t loan, Args... args) override
        {
            if (!m_onLoan || loan != m_loan)
                throw std::logic_error("ActionCache: callback called more than once");
            m_onLoan = false;
            // Back to the pool once the executor is done, also when it throws:
            // the loan has ended either way.
            struct ReturnToPool
            {
                ActionState* state;
                ~ReturnToPool()
                {
                    state->m_argExtra.reset();
                    GetPool().stack.push_back(state);
                }
            } returnToPool{this};
            m_executor(std::forward<Args>(args)..., std::move(*m_argExtra));
        }

    private:
        struct Pool
        {
            std::deque<ActionState> states;  // owns every state, addresses stable
            std::vector<ActionState*> stack; // the free ones
        };

        static Pool& GetPool()
        {
            static Pool s_pool;
            return s_pool;
        }

        Executor<TExtra> m_executor = nullptr;
        std::optional<TExtra> m_argExtra;
        std::uint64_t m_loan = 0;
        bool m_onLoan = false;
    };
};
