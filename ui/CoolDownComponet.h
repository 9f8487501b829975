// CoolDownComponet: shows the cool-down of one slot of the game core's
// cool-down table on the image beside it, as a radial fill that runs down
// (forward) or up (backward), and greys an optional graphic while the slot
// cools down. The table lives above this layer: the game core installs the
// hook that reads a slot (SetTimeManagerHook); without it the component does
// nothing. The script library sets it up; activating the object shows the
// slot's cool-down. Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/canvas/Graphic.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

#include <functional>
#include <optional>

class CoolDownComponet : public Ostrel::Behaviour
{
public:
    // What the table holds for one slot: seconds left and the full duration.
    struct CoolDownData
    {
        float CurTime = 0.0f;
        float MaxTime = 0.0f;
    };
    // Reads a slot of the cool-down table; none for a slot without data.
    using TimeManager = std::function<std::optional<CoolDownData>(int index)>;

    // Installed by the game core at start-up; an empty hook removes it.
    static void SetTimeManagerHook(TimeManager hook);

    // The grey of GrayGraphic while cooling down (110/255).
    static constexpr float kCoolingGray = 110.0f / 255.0f;

    int CDIndex = 0;
    bool IsForward = true;
    Ostrel::Handle<Ostrel::UI::Graphic> GrayGraphic;

    // Shows the slot's state now.
    void Refresh();

protected:
    void Start() override;
    void OnEnable() override;
    void Update() override;

private:
    void TakeTimeManager();

    TimeManager m_timeMgr;
    Ostrel::Handle<Ostrel::UI::Image> m_image;
};

KT_HOST_TYPE(CoolDownComponet);
