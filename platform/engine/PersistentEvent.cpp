// Listener slots of the persistent events.
#include "platform/engine/PersistentEvent.h"

#include <algorithm>

namespace Ostrel::Events
{

// Keeps the listener slots that an event's invocations walk. Removal empties a slot's function
// before dropping the slot, because a running invocation holds its own pointers to the slots and
// skips those whose function is null.
PersistentEventBase::~PersistentEventBase()
{
    RemoveAllListeners();
}

PersistentEventBase::ListenerId PersistentEventBase::AddSlot(std::shared_ptr<void> function)
{
    // Ids count up from 1, and a removed listener's id is not handed out again.
    auto slot = std::make_shared<Slot>(Slot{m_nextId++, std::move(function)});
    m_slots.push_back(slot);
    return slot->id;
}

void PersistentEventBase::RemoveListener(ListenerId id)
{
    const auto found = std::find_if(m_slots.begin(), m_slots.end(),
                                    [id](const std::shared_ptr<Slot>& s) { return s->id == id; });
    if (found == m_slots.end())
        return;
    (*found)->function.reset();
    m_slots.erase(found);
}

void PersistentEventBase::RemoveAllListeners()
{
    for (const std::shared_ptr<Slot>& slot : m_slots)
        slot->function.reset();
    m_slots.clear();
}

} // namespace Ostrel::Events
