// GlobalEventHandler: the component that tells subscribed handlers when the
// screen's size or orientation changes. Every frame it compares the screen
// with what it saw last: a new size goes to the size handlers (old width,
// old height, new width, new height), then a new orientation to the
// orientation handlers (old, new), each in subscription order. Instance
// makes the scene object "GlobalEventHandler" with the component when
// there is none. Handlers are removed by the id their subscription
// returned. Main thread only.
#pragma once

#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Screen.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class GlobalEventHandler : public Ostrel::Behaviour
{
public:
    using ForceUpdateHandler = std::function<void()>;
    using ScreenResolutionChangeHandler =
        std::function<void(int oldWidth, int oldHeight, int newWidth, int newHeight)>;
    using ScreenOrientationChangeHandler = std::function<void(Ostrel::ScreenOrientation oldOrientation,
                                                              Ostrel::ScreenOrientation newOrientation)>;
    using HandlerId = std::uint64_t;

    GlobalEventHandler() = default;

    static GlobalEventHandler& Instance();
    // The component when it exists, without making one.
    static GlobalEventHandler* ExistingInstance();

    HandlerId AddScreenResolutionChangeHandler(ScreenResolutionChangeHandler handler);
    void RemoveScreenResolutionChangeHandler(HandlerId id);
    HandlerId AddScreenOrientationChangeHandler(ScreenOrientationChangeHandler handler);
    void RemoveScreenOrientationChangeHandler(HandlerId id);
    HandlerId AddForceUpdateHandler(ForceUpdateHandler handler);
    void RemoveForceUpdateHandler(HandlerId id);
    // Calls the force-update handlers, then logs "EditorForceUpdate: " and
    // the reason.
    void ForceUpdate(const std::string& reason);

protected:
    void Awake() override;
    void Update() override;

private:
    template <class F> using HandlerList = std::vector<std::pair<HandlerId, F>>;

    template <class F> HandlerId Add(HandlerList<F>& list, F handler)
    {
        list.emplace_back(++m_lastId, std::move(handler));
        return m_lastId;
    }
    template <class F> static void Remove(HandlerList<F>& list, HandlerId id)
    {
        std::erase_if(list, [id](const auto& entry) { return entry.first == id; });
    }

    static inline Ostrel::Handle<GlobalEventHandler> m_instance;
    HandlerList<ForceUpdateHandler> OnForceUpdate;
    HandlerList<ScreenResolutionChangeHandler> OnScreenResolutionChange;
    HandlerList<ScreenOrientationChangeHandler> OnScreenOrientationChange;
    int m_screenWidth = -1;
    int m_screenHeight = -1;
    Ostrel::ScreenOrientation m_screenOrientation = Ostrel::ScreenOrientation::LandscapeLeft;
    HandlerId m_lastId = 0;
};
