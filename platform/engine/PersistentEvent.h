// Persistent events: the event objects that components expose (a click, a
// value change, a drag ...), with zero to four typed arguments. Listeners are
// host functions, added under an id and removed by it; Invoke calls them in
// order of addition. A listener removed while the event is being invoked is
// not called any more in that invocation; one added is first called by the
// next. A listener may invoke the event again (the inner invocation runs
// first to its end) and may end the event's own life: the running
// invocation keeps what it calls alive and stops.
//
// Events are owned engine objects (OwnedObject): usually members of their
// component, whose handles read as null once the component is gone. Derived
// classes add nothing but their own name (the client's serialisable events).
// Main thread only.
#pragma once

#include "platform/engine/OwnedObject.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Ostrel::Events
{

class PersistentEventBase : public OwnedObject
{
public:
    using ListenerId = std::uint64_t;

    ~PersistentEventBase() override;

    // Removes the listener; an unknown id does nothing.
    void RemoveListener(ListenerId id);
    void RemoveAllListeners();
    int ListenerCount() const { return static_cast<int>(m_slots.size()); }

protected:
    PersistentEventBase() = default;

    // One listener: its id and its function (a std::function of the
    // event's own signature), cleared when it is removed.
    struct Slot
    {
        ListenerId id = 0;
        std::shared_ptr<void> function;
    };
    using SlotList = std::vector<std::shared_ptr<Slot>>;

    ListenerId AddSlot(std::shared_ptr<void> function);
    // The listeners at the start of an invocation; a slot whose function
    // has become null was removed meanwhile.
    SlotList Snapshot() const { return m_slots; }
    const SlotList& Slots() const { return m_slots; }

private:
    SlotList m_slots;
    ListenerId m_nextId = 1;
};

template <class... A> class PersistentEvent : public PersistentEventBase
{
    static_assert(sizeof...(A) <= 4, "an event has at most four arguments");

public:
    using Listener = std::function<void(const A&...)>;

    PersistentEvent() = default;

    ListenerId AddListener(Listener listener)
    {
        return AddSlot(std::make_shared<Listener>(std::move(listener)));
    }

    void Invoke(const A&... args)
    {
        const auto life = Life();
        // The snapshot of a few listeners lives on the stack, so that an
        // event raised at every scroll step allocates nothing.
        if (Slots().size() <= kInlineSnapshot)
        {
            std::shared_ptr<Slot> snapshot[kInlineSnapshot];
            const std::size_t count = Slots().size();
            std::copy(Slots().begin(), Slots().end(), snapshot);
            CallAll(life, snapshot, snapshot + count, args...);
            return;
        }
        const SlotList snapshot = Snapshot();
        CallAll(life, snapshot.data(), snapshot.data() + snapshot.size(), args...);
    }

private:
    static constexpr std::size_t kInlineSnapshot = 4;

    static void CallAll(const std::shared_ptr<const ObjectLife>& life, const std::shared_ptr<Slot>* begin,
                        const std::shared_ptr<Slot>* end, const A&... args)
    {
        for (const std::shared_ptr<Slot>* slot = begin; slot != end; ++slot)
        {
            if (!life->alive)
                return;
            // A copy, so that removal by the listener itself does not free it.
            const std::shared_ptr<void> function = (*slot)->function;
            if (function != nullptr)
                (*static_cast<const Listener*>(function.get()))(args...);
        }
    }
};

} // namespace Ostrel::Events
