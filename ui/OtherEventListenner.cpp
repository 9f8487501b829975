// The value-event listener of the stock widgets.
#include "ui/OtherEventListenner.h"

#include "platform/canvas/Dropdown.h"
#include "platform/canvas/InputField.h"
#include "platform/canvas/ScrollRect.h"
#include "platform/canvas/Scrollbar.h"
#include "platform/canvas/Selectable.h"
#include "platform/canvas/Toggle.h"
#include "platform/engine/Handle.h"
#include "platform/engine/SceneObject.h"

namespace
{

// A listener that calls the slot of the listener component while it lives.
template <class... A>
std::function<void(const A&...)> CallSlot(OtherEventListenner* owner,
                                          OtherEventListenner::ValueChangeAction OtherEventListenner::*slot)
{
    // The listener keeps a handle and a pointer to the member, not the raw component and its
    // current action. The handle reads null once the component is gone, and the member pointer
    // lets a slot filled after Awake take effect at the next event.
    const Ostrel::Handle<OtherEventListenner> held(owner);
    return [held, slot](const A&...)
    {
        OtherEventListenner* listener = held.Get();
        if (listener == nullptr)
            return;
        // A copy: the slot may be replaced while it runs.
        const OtherEventListenner::ValueChangeAction action = listener->*slot;
        // An unassigned slot is skipped. The event's own value is dropped: the action gets the
        // scene object and has to read the new value from the widget there.
        if (action)
            action(listener->GetSceneObject());
    };
}

} // namespace

// Each widget type is looked up independently, so an object carrying several gets a listener for
// each, and a type it lacks is passed over. Widgets added after Awake are not heard. The listener
// ids are not kept; once the component is gone, the handle check in CallSlot makes its listeners
// do nothing.
void OtherEventListenner::Awake()
{
    using namespace Ostrel::UI;
    Ostrel::SceneObject* obj = GetSceneObject();
    if (auto* field = obj->GetComponent<InputField>())
    {
        // The template argument must be spelled out, since CallSlot cannot deduce the event's
        // argument type from its parameters. Value changes and the end of editing go to separate
        // slots.
        field->OnValueChanged().AddListener(
            CallSlot<std::string>(this, &OtherEventListenner::inputvalueChangeAction));
        field->OnEndEdit().AddListener(CallSlot<std::string>(this, &OtherEventListenner::inputeditEndAction));
    }
    if (auto* toggle = obj->GetComponent<Toggle>())
        toggle->OnValueChanged().AddListener(
            CallSlot<bool>(this, &OtherEventListenner::togglevalueChangeAction));
    if (auto* scrollbar = obj->GetComponent<Scrollbar>())
        scrollbar->OnValueChanged().AddListener(
            CallSlot<float>(this, &OtherEventListenner::scrollbarvalueChangeAction));
    if (auto* slider = obj->GetComponent<Slider>())
        slider->OnValueChanged().AddListener(
            CallSlot<float>(this, &OtherEventListenner::slidervalueChangeAction));
    if (auto* dropdown = obj->GetComponent<Dropdown>())
        dropdown->OnValueChanged().AddListener(
            CallSlot<int>(this, &OtherEventListenner::dropdownvalueChangeAction));
    // The event carries a Vector2, but the slot has the same form as the others and gets just the
    // object.
    if (auto* scrollRect = obj->GetComponent<ScrollRect>())
        scrollRect->OnValueChanged().AddListener(
            CallSlot<Ostrel::Vector2>(this, &OtherEventListenner::scrollrectvalueChangeAction));
}
