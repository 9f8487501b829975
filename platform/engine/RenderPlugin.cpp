// The registered render-plugin callbacks and the events waiting for the
// render phase.
#include "platform/engine/RenderPlugin.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Ostrel
{

namespace
{

// Keeps a list of registered callbacks and a queue of issued events. Registration is checked
// twice, when an event is issued and again just before its call. Reset empties the queue but not
// the list.
struct IssuedEvent
{
    RenderPlugin::EventCallback callback = nullptr;
    int eventId = 0;
};

struct PluginState
{
    std::vector<RenderPlugin::EventCallback> callbacks;
    std::vector<IssuedEvent> pending;
};

PluginState& State()
{
    static PluginState s_state;
    return s_state;
}

RenderPlugin::EventCallback FindCallback(const void* address)
{
    for (RenderPlugin::EventCallback callback : State().callbacks)
    {
        // The address is only compared, never cast to a function pointer; what gets queued and
        // called is the pointer from the list.
        if (reinterpret_cast<const void*>(callback) == address)
            return callback;
    }
    return nullptr;
}

} // namespace

void RenderPlugin::RegisterCallback(EventCallback callback)
{
    if (callback != nullptr && FindCallback(reinterpret_cast<const void*>(callback)) == nullptr)
        State().callbacks.push_back(callback);
}

void RenderPlugin::UnregisterCallback(EventCallback callback)
{
    std::erase(State().callbacks, callback);
}

bool RenderPlugin::IsRegistered(const void* address)
{
    return address != nullptr && FindCallback(address) != nullptr;
}

bool RenderPlugin::IssuePluginEvent(const void* address, int eventId)
{
    EventCallback callback = address != nullptr ? FindCallback(address) : nullptr;
    if (callback == nullptr)
        return false;
    State().pending.push_back({callback, eventId});
    return true;
}

void RenderPlugin::RunIssuedEvents()
{
    // Empties the queue before the first call, so an event issued by a callback lands in a fresh
    // vector and cannot disturb this loop.
    std::vector<IssuedEvent> events = std::exchange(State().pending, {});
    for (const IssuedEvent& event : events)
    {
        // Looked up for each event, because an earlier callback in this loop may have unregistered
        // this one.
        if (FindCallback(reinterpret_cast<const void*>(event.callback)) != nullptr)
            event.callback(event.eventId);
    }
}

std::size_t RenderPlugin::PendingCount()
{
    return State().pending.size();
}

void RenderPlugin::Reset()
{
    State().pending.clear();
}

} // namespace Ostrel
