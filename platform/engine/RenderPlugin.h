// RenderPlugin: the render-plugin events of native code. Native code
// registers its event callbacks; a script hands one back as a light userdata
// with an event id, and the engine calls it with that id in the frame's
// render phase, after the cameras have rendered (there is no render thread).
// Only a registered callback is ever called: any other address is refused
// when the event is issued. Registrations stay across engine resets (remove
// what you add); events not yet run are dropped by a reset. Main thread only.
#pragma once

#include <cstddef>

namespace Ostrel
{

class RenderPlugin
{
public:
    using EventCallback = void (*)(int eventId);

    // Registering twice keeps one entry; null is ignored.
    static void RegisterCallback(EventCallback callback);
    static void UnregisterCallback(EventCallback callback);
    // Whether address is a registered callback.
    static bool IsRegistered(const void* address);
    // Queues the event for the render phase; false, and nothing queued,
    // when address is not a registered callback.
    static bool IssuePluginEvent(const void* address, int eventId);
    // The render phase's step: calls the queued events in the order they
    // were issued; one whose callback was unregistered meanwhile is
    // dropped. Events issued by a callback wait for the next frame.
    static void RunIssuedEvents();
    static std::size_t PendingCount();

private:
    friend class Engine;
    static void Reset();
};

} // namespace Ostrel
