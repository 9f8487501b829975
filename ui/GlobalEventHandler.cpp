// The screen-change notifications.
#include "ui/GlobalEventHandler.h"

#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"

// Calls subscribed handlers when the polled screen size or orientation differs from the stored
// one, and calls a third list on request through ForceUpdate(). The public add and remove methods
// just choose a list for the shared Add and Remove templates, which take ids from one counter per
// component. Awake() stores the starting values, so that the first Update() does not report the
// initial defaults as a change. Only Instance() fills the static handle, so ExistingInstance()
// does not find a component added in another way.
GlobalEventHandler& GlobalEventHandler::Instance()
{
    GlobalEventHandler* handler = ExistingInstance();
    if (handler == nullptr)
    {
        handler = Ostrel::SceneObject::Create("GlobalEventHandler")->AddComponent<GlobalEventHandler>();
        m_instance = handler;
    }
    return *handler;
}

GlobalEventHandler* GlobalEventHandler::ExistingInstance()
{
    GlobalEventHandler* handler = m_instance.Get();
    // A component marked for destruction counts as absent, so Instance() replaces it. The
    // replacement starts with empty lists, and old subscriptions do not carry over.
    return handler != nullptr && !handler->IsMarkedForDestroy() ? handler : nullptr;
}

// The first id is 1, because the counter is raised before use; 0 can stand for no subscription.
GlobalEventHandler::HandlerId
GlobalEventHandler::AddScreenResolutionChangeHandler(ScreenResolutionChangeHandler handler)
{
    return Add(OnScreenResolutionChange, std::move(handler));
}

// An unknown id removes nothing. Neither does an id from another list, as the three lists share
// the counter.
void GlobalEventHandler::RemoveScreenResolutionChangeHandler(HandlerId id)
{
    Remove(OnScreenResolutionChange, id);
}

GlobalEventHandler::HandlerId
GlobalEventHandler::AddScreenOrientationChangeHandler(ScreenOrientationChangeHandler handler)
{
    return Add(OnScreenOrientationChange, std::move(handler));
}

void GlobalEventHandler::RemoveScreenOrientationChangeHandler(HandlerId id)
{
    Remove(OnScreenOrientationChange, id);
}

GlobalEventHandler::HandlerId GlobalEventHandler::AddForceUpdateHandler(ForceUpdateHandler handler)
{
    return Add(OnForceUpdate, std::move(handler));
}

void GlobalEventHandler::RemoveForceUpdateHandler(HandlerId id)
{
    Remove(OnForceUpdate, id);
}

void GlobalEventHandler::ForceUpdate(const std::string& reason)
{
    // Copies: a handler may change the list.
    for (const auto& [id, handler] : HandlerList<ForceUpdateHandler>(OnForceUpdate))
        handler();
    Ostrel::EngineLog::Log("EditorForceUpdate: " + reason);
}

void GlobalEventHandler::Awake()
{
    m_screenWidth = Ostrel::Screen::Width();
    m_screenHeight = Ostrel::Screen::Height();
    m_screenOrientation = Ostrel::Screen::Orientation();
}

void GlobalEventHandler::Update()
{
    const int width = Ostrel::Screen::Width();
    const int height = Ostrel::Screen::Height();
    if (width != m_screenWidth || height != m_screenHeight)
    {
        // Loops over a copy, so a handler may add or remove entries; such changes take effect from
        // the next notification. The stored size is updated after the loop because the handlers
        // need the old one: going from 1920 x 1080 to 1280 x 720 passes (1920, 1080, 1280, 720).
        for (const auto& [id, handler] : HandlerList<ScreenResolutionChangeHandler>(OnScreenResolutionChange))
            handler(m_screenWidth, m_screenHeight, width, height);
        m_screenWidth = width;
        m_screenHeight = height;
    }
    const Ostrel::ScreenOrientation orientation = Ostrel::Screen::Orientation();
    if (orientation != m_screenOrientation)
    {
        for (const auto& [id, handler] :
             HandlerList<ScreenOrientationChangeHandler>(OnScreenOrientationChange))
            handler(m_screenOrientation, orientation);
        m_screenOrientation = orientation;
    }
}
