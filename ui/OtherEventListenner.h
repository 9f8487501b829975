// OtherEventListenner (spelled so): at creation it listens to the value
// events of the input field, toggle, scrollbar, slider, dropdown and scroll
// view on its own scene object and calls the matching slot, when set, with
// that scene object; the new value is ignored. No one in the client fills
// the slots; they are not visible to Lua. Main thread only.
#pragma once

#include "platform/engine/Behaviour.h"

#include <functional>

namespace Ostrel
{
class SceneObject;
}

class OtherEventListenner : public Ostrel::Behaviour
{
public:
    using ValueChangeAction = std::function<void(Ostrel::SceneObject*)>;

    OtherEventListenner() = default;

    ValueChangeAction inputvalueChangeAction;
    ValueChangeAction inputeditEndAction;
    ValueChangeAction togglevalueChangeAction;
    ValueChangeAction scrollbarvalueChangeAction;
    ValueChangeAction slidervalueChangeAction;
    ValueChangeAction dropdownvalueChangeAction;
    ValueChangeAction scrollrectvalueChangeAction;

protected:
    void Awake() override;
};
