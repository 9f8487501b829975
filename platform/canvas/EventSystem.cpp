// The event system, its selection and ray casts, and the pointer rules of
// the input modules.
#include "platform/canvas/EventSystem.h"

#include "platform/canvas/Camera.h"
#include "platform/canvas/EventHandlers.h"
#include "platform/engine/Input.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Ostrel::Events
{

namespace
{

// Two presses of one object closer than this (unscaled seconds) count as
// one more click.
constexpr float kDoubleClickTime = 0.3f;

// Gives the lowest object that is on both parent chains, which can be g1 or g2 itself: for
// panel/list/item and panel/button it is the panel, for the item and its list it is the list. Null
// when either is null or they share no ancestor.
SceneObject* FindCommonRoot(SceneObject* g1, SceneObject* g2)
{
    if (g1 == nullptr || g2 == nullptr)
        return nullptr;
    for (Transform* t1 = g1->GetTransform(); t1 != nullptr; t1 = t1->Parent())
    {
        for (Transform* t2 = g2->GetTransform(); t2 != nullptr; t2 = t2->Parent())
        {
            if (t1 == t2)
                return t1->GetSceneObject();
        }
    }
    return nullptr;
}

// The objects from obj up to, not including, stop (to the root for none),
// held: the handlers called along the way may destroy some.
std::vector<Handle<SceneObject>> ChainBelow(SceneObject* obj, SceneObject* stop)
{
    // The chain is complete before any handler runs, so later changes to the hierarchy do not
    // alter who is told.
    std::vector<Handle<SceneObject>> chain;
    for (Transform* t = obj != nullptr ? obj->GetTransform() : nullptr;
         t != nullptr && t->GetSceneObject() != stop; t = t->Parent())
        chain.emplace_back(t->GetSceneObject());
    return chain;
}

bool ShouldStartDrag(const Vector2& pressPos, const Vector2& currentPos, float threshold,
                     bool useDragThreshold)
{
    // Compares squares to spare the root. With a threshold of 10, a move of (6, 8) gives 100 >=
    // 100 and starts the drag.
    return !useDragThreshold || (pressPos - currentPos).SqrMagnitude() >= threshold * threshold;
}

} // namespace

// ---- EventSystem

void EventSystem::RaycastAll(const Vector2& screenPosition, std::vector<RaycastResult>& raycastResults) const
{
    raycastResults.clear();
    // Raycasters append to one shared list, which is why it is cleared first and sorted
    // afterwards.
    for (BaseRaycaster* raycaster : BaseRaycaster::Raycasters())
        raycaster->Raycast(screenPosition, raycastResults);
    // Front first: the higher sorting order wins, then the greater depth. The sort is stable, so
    // hits equal in both keep the order in which the raycasters gave them.
    std::stable_sort(raycastResults.begin(), raycastResults.end(),
                     [](const RaycastResult& a, const RaycastResult& b) {
                         return a.sortingOrder != b.sortingOrder ? a.sortingOrder > b.sortingOrder
                                                                 : a.depth > b.depth;
                     });
}

BaseInputModule* EventSystem::CurrentInputModule() const
{
    return GetSceneObject()->GetComponent<BaseInputModule>();
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const
{
    const BaseInputModule* module = CurrentInputModule();
    // Without an input module there is no pointer, so the answer is false.
    return module != nullptr && module->IsPointerOverGameObject(pointerId);
}

SceneObject* EventSystem::Click(const Vector2& screenPosition)
{
    StandaloneInputModule* module = GetSceneObject()->GetComponent<StandaloneInputModule>();
    // Null both when no active standalone module is on this object and when nothing took the
    // click.
    return module != nullptr && module->IsActive() ? module->ProcessClick(screenPosition) : nullptr;
}

void EventSystem::SetSelectedGameObject(SceneObject* selected, BaseEventData& pointer)
{
    // The guard ignores selection changes made by the deselect and select handlers below, which
    // would otherwise nest inside this one.
    if (m_selectionGuard || selected == m_currentSelected.Get())
        return;
    m_selectionGuard = true;
    // Runs while the old object is still the current selection, so its handler can read it. With
    // nothing selected the target is null and the hook is told of a miss.
    ExecuteEvents::Execute(m_currentSelected.Get(), pointer, &ExecuteEvents::DeselectHandler);
    m_currentSelected = selected;
    ExecuteEvents::Execute(selected, pointer, &ExecuteEvents::SelectHandler);
    m_selectionGuard = false;
}

void EventSystem::SetSelectedGameObject(SceneObject* selected)
{
    BaseEventData eventData;
    SetSelectedGameObject(selected, eventData);
}

void EventSystem::Update()
{
    // Several event systems may exist, but only the current one processes input; otherwise one
    // press would be handled more than once.
    if (s_current.Get() != this)
        return;
    BaseInputModule* module = CurrentInputModule();
    if (module != nullptr && module->IsActive())
        module->Process();
}

// ---- BaseInputModule

EventSystem* BaseInputModule::GetEventSystem() const
{
    EventSystem* system = GetSceneObject()->GetComponent<EventSystem>();
    // An inactive event system counts as none; callers have to handle null.
    return system != nullptr && system->IsActive() ? system : nullptr;
}

RaycastResult BaseInputModule::FindFirstRaycast(const std::vector<RaycastResult>& candidates)
{
    for (const RaycastResult& hit : candidates)
    {
        // The candidates come sorted front first, so this is the front hit whose object still
        // exists. An empty result stands for no hit.
        if (hit.sceneObject.Get() != nullptr)
            return hit;
    }
    return {};
}

// Moves the hover state from the old target to the new one. Going from panel/list/item to
// panel/button sends exits to the item and the list and an enter to the button; the panel contains
// both and hears nothing.
void BaseInputModule::HandlePointerExitAndEnter(PointerEventData& currentPointerData,
                                                SceneObject* newEnterTarget)
{
    std::vector<Handle<SceneObject>>& hovered = currentPointerData.Hovered();
    // Leaving everything, or entering from nowhere: exit all hovered.
    if (newEnterTarget == nullptr || currentPointerData.PointerEnter() == nullptr)
    {
        // A copy, so the walk does not depend on the stored list while exit handlers run.
        const std::vector<Handle<SceneObject>> left = hovered;
        for (const Handle<SceneObject>& held : left)
        {
            if (SceneObject* obj = held.Get())
                ExecuteEvents::Execute(obj, currentPointerData, &ExecuteEvents::PointerExitHandler);
        }
        hovered.clear();
        // When entering from nowhere the method goes on: the common root is then null and the
        // enters run up to the top of the hierarchy.
        if (newEnterTarget == nullptr)
        {
            currentPointerData.SetPointerEnter(nullptr);
            return;
        }
    }
    if (currentPointerData.PointerEnter() == newEnterTarget)
        return;

    SceneObject* commonRoot = FindCommonRoot(currentPointerData.PointerEnter(), newEnterTarget);
    // An exit handler may destroy the new target; the pointer is then in nothing and the enter
    // loop has an empty chain.
    const Handle<SceneObject> target(newEnterTarget);
    for (const Handle<SceneObject>& held : ChainBelow(currentPointerData.PointerEnter(), commonRoot))
    {
        SceneObject* obj = held.Get();
        if (obj == nullptr)
            continue;
        ExecuteEvents::Execute(obj, currentPointerData, &ExecuteEvents::PointerExitHandler);
        // Entries of destroyed objects are dropped along with the one just left.
        std::erase_if(hovered,
                      [obj](const Handle<SceneObject>& h) { return h.Get() == nullptr || h.Get() == obj; });
    }
    // Set between the exits and the enters, so enter handlers already see the new target.
    currentPointerData.SetPointerEnter(target.Get());
    // Enters run from the target upward, child before parent.
    for (const Handle<SceneObject>& held : ChainBelow(target.Get(), commonRoot))
    {
        SceneObject* obj = held.Get();
        if (obj == nullptr)
            continue;
        ExecuteEvents::Execute(obj, currentPointerData, &ExecuteEvents::PointerEnterHandler);
        hovered.emplace_back(obj);
    }
}

// ---- PointerInputModule

bool PointerInputModule::IsPointerOverGameObject(int pointerId) const
{
    const PointerEventData* data = GetLastPointerEventData(pointerId);
    // Relies on the enter target kept up to date by HandlePointerExitAndEnter, so it reflects the
    // last processed input, not a new ray cast.
    return data != nullptr && data->PointerEnter() != nullptr;
}

PointerEventData* PointerInputModule::GetLastPointerEventData(int pointerId) const
{
    auto found = m_pointerData.find(pointerId);
    return found != m_pointerData.end() ? found->second.get() : nullptr;
}

PointerEventData& PointerInputModule::GetPointerData(int pointerId, bool& created)
{
    // Indexing adds an empty slot for an unknown id, which is how creation is detected. The data
    // is held by pointer and keeps its address when more ids are added; ProcessMouseEvent relies
    // on this while it holds the left button's data.
    std::unique_ptr<PointerEventData>& slot = m_pointerData[pointerId];
    created = slot == nullptr;
    if (created)
    {
        slot = std::make_unique<PointerEventData>();
        slot->SetPointerId(pointerId);
    }
    return *slot;
}

void PointerInputModule::RemovePointerData(int pointerId)
{
    // The next use of this id starts with new data, which callers see as created and give a zero
    // delta.
    m_pointerData.erase(pointerId);
}

void PointerInputModule::UpdateCurrentRaycast(PointerEventData& pointerEvent)
{
    // Stays empty without an active event system, so the pointer is then over nothing and has no
    // camera.
    std::vector<RaycastResult> hits;
    if (EventSystem* system = GetEventSystem())
        system->RaycastAll(pointerEvent.Position(), hits);
    const RaycastResult first = FindFirstRaycast(hits);
    pointerEvent.SetPointerCurrentRaycast(first);
    BaseRaycaster* module = first.module.Get();
    pointerEvent.SetEnterEventCamera(module != nullptr ? module->EventCamera() : nullptr);
}

void PointerInputModule::DeselectIfSelectionChanged(SceneObject* currentOverGo, BaseEventData& pointerEvent)
{
    EventSystem* system = GetEventSystem();
    if (system == nullptr)
        return;
    // Looks upward from the hit, so pressing a label inside the selected button finds the button
    // and keeps the selection. Pressing empty space finds null and clears it. Selecting the new
    // object is not done here.
    SceneObject* selectHandler = ExecuteEvents::GetEventHandler<ISelectHandler>(currentOverGo);
    if (selectHandler != system->CurrentSelectedGameObject())
        system->SetSelectedGameObject(nullptr, pointerEvent);
}

// Runs the press part before the release part, so a press and release within one frame still make
// a complete click. Answers the object that was clicked, or null for no click, as well as when the
// click handler destroyed it.
SceneObject* PointerInputModule::ProcessPress(PointerEventData& pointerEvent, bool pressed, bool released,
                                              bool isTouch)
{
    // Held: the handlers called below may destroy it.
    const Handle<SceneObject> currentOver = pointerEvent.PointerCurrentRaycast().sceneObject;
    if (pressed)
    {
        pointerEvent.SetEligibleForClick(true);
        pointerEvent.SetDelta({});
        pointerEvent.SetDragging(false);
        // Set before the potential-drag event below, so a handler of that event can switch the
        // threshold off for this press.
        pointerEvent.SetUseDragThreshold(true);
        // The drag threshold is measured from here.
        pointerEvent.SetPressPosition(pointerEvent.Position());
        pointerEvent.SetPointerPressRaycast(pointerEvent.PointerCurrentRaycast());
        pointerEvent.SetPressEventCamera(pointerEvent.EnterEventCamera());
        DeselectIfSelectionChanged(currentOver.Get(), pointerEvent);
        // A finger does not hover before it lands, so the enter events have to precede the
        // pointer-down event.
        if (isTouch && pointerEvent.PointerEnter() != currentOver.Get())
        {
            HandlePointerExitAndEnter(pointerEvent, currentOver.Get());
            pointerEvent.SetPointerEnter(currentOver.Get());
        }

        SceneObject* newPressed = ExecuteEvents::ExecuteHierarchy(currentOver.Get(), pointerEvent,
                                                                  &ExecuteEvents::PointerDownHandler);
        // An object that handles clicks but not pointer-down still has to be remembered as
        // pressed, or the comparison on release would not match it.
        if (newPressed == nullptr)
            newPressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(currentOver.Get());
        const float time = Time::UnscaledTime();
        if (newPressed != nullptr && newPressed == pointerEvent.LastPress())
        {
            // Measured from the previous press, not the first: presses at 1.0, 1.2 and 1.6 count
            // 1, 2 and then 1 again, as 0.4 is over the limit.
            const float diffTime = time - pointerEvent.ClickTime();
            pointerEvent.SetClickCount(diffTime < kDoubleClickTime ? pointerEvent.ClickCount() + 1 : 1);
        }
        else
        {
            pointerEvent.SetClickCount(1);
        }
        pointerEvent.SetPointerPress(newPressed);
        pointerEvent.SetRawPointerPress(currentOver.Get());
        pointerEvent.SetClickTime(time);

        // Searched separately from the pressed object and may be another one, such as a scrolling
        // list around a pressed button.
        pointerEvent.SetPointerDrag(ExecuteEvents::GetEventHandler<IDragHandler>(currentOver.Get()));
        if (SceneObject* drag = pointerEvent.PointerDrag())
            ExecuteEvents::Execute(drag, pointerEvent, &ExecuteEvents::InitializePotentialDragHandler);
    }

    Handle<SceneObject> clicked;
    if (released)
    {
        // Goes to the object that was pressed, wherever the pointer is now.
        ExecuteEvents::Execute(pointerEvent.PointerPress(), pointerEvent, &ExecuteEvents::PointerUpHandler);
        SceneObject* pointerUpHandler =
            ExecuteEvents::GetEventHandler<IPointerClickHandler>(currentOver.Get());
        // A click needs the release over the same click handler as the press and no drag that took
        // over. Sliding off a button before letting go gives no click. If both are null the branch
        // runs with a null target and clicked stays null.
        if (pointerEvent.PointerPress() == pointerUpHandler && pointerEvent.EligibleForClick())
        {
            clicked = pointerEvent.PointerPress();
            ExecuteEvents::Execute(clicked.Get(), pointerEvent, &ExecuteEvents::PointerClickHandler);
        }
        else if (pointerEvent.PointerDrag() != nullptr && pointerEvent.Dragging())
        {
            // The drop goes to what is under the pointer, not to the dragged object, and comes
            // before that object's end-drag event.
            ExecuteEvents::ExecuteHierarchy(currentOver.Get(), pointerEvent, &ExecuteEvents::DropHandler);
        }

        pointerEvent.SetEligibleForClick(false);
        pointerEvent.SetPointerPress(nullptr);
        pointerEvent.SetRawPointerPress(nullptr);

        // The drag fields are cleared after this, since both the test and the handler may read
        // them.
        if (pointerEvent.PointerDrag() != nullptr && pointerEvent.Dragging())
            ExecuteEvents::Execute(pointerEvent.PointerDrag(), pointerEvent, &ExecuteEvents::EndDragHandler);
        pointerEvent.SetDragging(false);
        pointerEvent.SetPointerDrag(nullptr);

        if (isTouch)
        {
            // A lifted finger leaves everything it was in.
            HandlePointerExitAndEnter(pointerEvent, nullptr);
        }
        else if (currentOver.Get() != pointerEvent.PointerEnter())
        {
            // The mouse stays: refresh what it is in.
            HandlePointerExitAndEnter(pointerEvent, nullptr);
            // The preceding call emptied the hover list, so this one sends enters for the whole
            // chain again.
            HandlePointerExitAndEnter(pointerEvent, currentOver.Get());
        }
    }
    return clicked.Get();
}

void PointerInputModule::ProcessMove(PointerEventData& pointerEvent)
{
    // Over nothing the object is null, which exits all that was hovered.
    HandlePointerExitAndEnter(pointerEvent, pointerEvent.PointerCurrentRaycast().sceneObject.Get());
}

void PointerInputModule::ProcessDrag(PointerEventData& pointerEvent)
{
    // A still pointer sends no drag events, even in the middle of a drag.
    if (!pointerEvent.IsPointerMoving() || pointerEvent.PointerDrag() == nullptr)
        return;
    EventSystem* system = GetEventSystem();
    // Without an event system the threshold is zero, so any movement starts the drag.
    const float threshold = system != nullptr ? static_cast<float>(system->PixelDragThreshold()) : 0.0f;
    if (!pointerEvent.Dragging() && ShouldStartDrag(pointerEvent.PressPosition(), pointerEvent.Position(),
                                                    threshold, pointerEvent.UseDragThreshold()))
    {
        // The begin-drag handler runs while Dragging is still false.
        ExecuteEvents::Execute(pointerEvent.PointerDrag(), pointerEvent, &ExecuteEvents::BeginDragHandler);
        pointerEvent.SetDragging(true);
    }
    if (!pointerEvent.Dragging())
        return;
    // A drag takes over the press: the pressed object is released unclicked.
    if (pointerEvent.PointerPress() != pointerEvent.PointerDrag())
    {
        ExecuteEvents::Execute(pointerEvent.PointerPress(), pointerEvent, &ExecuteEvents::PointerUpHandler);
        // Keeps the release from counting as a click after a drag that began on a pressed child.
        pointerEvent.SetEligibleForClick(false);
        pointerEvent.SetPointerPress(nullptr);
        pointerEvent.SetRawPointerPress(nullptr);
    }
    // Read again because the handlers above may have destroyed the dragged object.
    if (SceneObject* drag = pointerEvent.PointerDrag())
        ExecuteEvents::Execute(drag, pointerEvent, &ExecuteEvents::DragHandler);
}

void PointerInputModule::ProcessScroll(PointerEventData& pointerEvent)
{
    if (!pointerEvent.IsScrolling())
        return;
    SceneObject* scrollHandler = ExecuteEvents::GetEventHandler<IScrollHandler>(
        pointerEvent.PointerCurrentRaycast().sceneObject.Get());
    // The first object tried is the handler just found. With none found the root is null, and the
    // call merely tells the hook of a miss.
    ExecuteEvents::ExecuteHierarchy(scrollHandler, pointerEvent, &ExecuteEvents::ScrollHandler);
}

// ---- StandaloneInputModule

void StandaloneInputModule::Process()
{
    EventSystem* system = GetEventSystem();
    if (system == nullptr)
        return;
    // The selected object is served before the pointers; if it uses the event, the move and submit
    // events of this frame are withheld.
    bool usedEvent = SendUpdateEventToSelectedObject();
    // Touches take precedence: the mouse is handled only in a frame without any.
    if (!ProcessTouchEvents() && Input::MousePresent())
        ProcessMouseEvent();
    if (system->SendNavigationEvents())
    {
        if (!usedEvent)
            usedEvent = SendMoveEventToSelectedObject();
        // A used move event also holds back submit and cancel.
        if (!usedEvent)
            SendSubmitEventToSelectedObject();
    }
}

bool StandaloneInputModule::SendUpdateEventToSelectedObject()
{
    EventSystem* system = GetEventSystem();
    SceneObject* selected = system != nullptr ? system->CurrentSelectedGameObject() : nullptr;
    if (selected == nullptr)
        return false;
    BaseEventData eventData;
    ExecuteEvents::Execute(selected, eventData, &ExecuteEvents::UpdateSelectedHandler);
    return eventData.Used();
}

bool StandaloneInputModule::SendMoveEventToSelectedObject()
{
    constexpr float kMoveDeadZone = 0.6f;
    const Vector2 move{Input::GetAxisRaw("Horizontal"), Input::GetAxisRaw("Vertical")};
    // Stored on every call, including inside the dead zone, so letting the stick return to the
    // centre makes the next push count as new.
    const Vector2 last = std::exchange(m_lastMoveVector, move);
    // Compares squares: (0.5, 0.3) gives 0.34, below 0.36, and is ignored.
    if (move.SqrMagnitude() < kMoveDeadZone * kMoveDeadZone)
        return false;
    // Holding a direction sends one move, without repeats. A new one needs a return to the dead
    // zone or a turn of more than 90 degrees: (1, 0) to (-1, 0) has dot product -1 and counts, (1,
    // 0) to (0, 1) has 0 and does not.
    const bool fresh = last.SqrMagnitude() < kMoveDeadZone * kMoveDeadZone || Vector2::Dot(move, last) < 0.0f;
    EventSystem* system = GetEventSystem();
    SceneObject* selected = system != nullptr ? system->CurrentSelectedGameObject() : nullptr;
    if (!fresh || selected == nullptr)
        return false;
    AxisEventData axisEventData;
    axisEventData.SetMoveVector(move);
    // The larger axis decides and a tie goes to the vertical one, so (1, 1) is Up.
    if (std::fabs(move.x) > std::fabs(move.y))
        axisEventData.SetMoveDir(move.x > 0.0f ? MoveDirection::Right : MoveDirection::Left);
    else
        axisEventData.SetMoveDir(move.y > 0.0f ? MoveDirection::Up : MoveDirection::Down);
    ExecuteEvents::Execute(selected, axisEventData, &ExecuteEvents::MoveHandler);
    return axisEventData.Used();
}

bool StandaloneInputModule::SendSubmitEventToSelectedObject()
{
    EventSystem* system = GetEventSystem();
    SceneObject* selected = system != nullptr ? system->CurrentSelectedGameObject() : nullptr;
    if (selected == nullptr)
        return false;
    // One event serves both buttons; if both go down in one frame, use by either handler makes the
    // answer true.
    BaseEventData eventData;
    if (Input::GetButtonDown("Submit"))
        ExecuteEvents::Execute(selected, eventData, &ExecuteEvents::SubmitHandler);
    if (Input::GetButtonDown("Cancel"))
        ExecuteEvents::Execute(selected, eventData, &ExecuteEvents::CancelHandler);
    return eventData.Used();
}

bool StandaloneInputModule::ProcessTouchEvents()
{
    // A copy: a handler may inject input for the next frame.
    const std::vector<Touch> touches = Input::Touches();
    for (const Touch& touch : touches)
    {
        if (touch.type == TouchType::Indirect)
            continue;
        bool created = false;
        PointerEventData& pointerEvent = GetPointerData(touch.fingerId, created);
        pointerEvent.Reset();
        // Has to precede SetPosition, as the stored position is still last frame's. From x 100 to
        // 108 the delta is 8; a new finger has no earlier position and gets zero.
        pointerEvent.SetDelta(created ? Vector2{} : touch.position - pointerEvent.Position());
        pointerEvent.SetPosition(touch.position);
        pointerEvent.SetButton(InputButton::Left);
        if (touch.phase == TouchPhase::Canceled)
        {
            // A cancelled touch is released over nothing, so a pressed object gets its pointer-up
            // but no click.
            pointerEvent.SetPointerCurrentRaycast({});
            pointerEvent.SetEnterEventCamera(nullptr);
        }
        else
        {
            UpdateCurrentRaycast(pointerEvent);
        }
        const bool pressed = touch.phase == TouchPhase::Began;
        const bool released = touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled;
        ProcessPress(pointerEvent, pressed, released, true);
        // ProcessPress has already sent the exits for a lifted finger; a move now would enter the
        // object under it again.
        if (released)
        {
            RemovePointerData(touch.fingerId);
            continue;
        }
        ProcessMove(pointerEvent);
        ProcessDrag(pointerEvent);
    }
    // Indirect touches are skipped above but still count here, so they too keep the mouse from
    // being processed.
    return !touches.empty();
}

PointerEventData& StandaloneInputModule::GetMouseButtonData(int pointerId, InputButton button,
                                                            const PointerEventData& left)
{
    bool created = false;
    PointerEventData& data = GetPointerData(pointerId, created);
    data.Reset();
    // The right and middle buttons share the left one's position and ray cast, so the scene is
    // cast once per frame for the mouse.
    data.SetPosition(left.Position());
    data.SetDelta(left.Delta());
    data.SetScrollDelta(left.ScrollDelta());
    data.SetPointerCurrentRaycast(left.PointerCurrentRaycast());
    data.SetEnterEventCamera(left.EnterEventCamera());
    // Hovering is tracked on the left button's data alone. Copying its target lets ProcessPress
    // see no difference on release and send no extra exits and enters.
    data.SetPointerEnter(left.PointerEnter());
    data.SetButton(button);
    return data;
}

void StandaloneInputModule::ProcessMouseEvent()
{
    const Vector3 mouse = Input::MousePosition();
    const Vector2 position{mouse.x, mouse.y};
    bool created = false;
    PointerEventData& left = GetPointerData(kMouseLeftId, created);
    left.Reset();
    left.SetDelta(created ? Vector2{} : position - left.Position());
    left.SetPosition(position);
    left.SetScrollDelta(Input::MouseScrollDelta());
    left.SetButton(InputButton::Left);
    UpdateCurrentRaycast(left);

    // Press, move, drag: the press records the drag object and start position that ProcessDrag
    // needs.
    ProcessPress(left, Input::GetMouseButtonDown(0), Input::GetMouseButtonUp(0), false);
    ProcessMove(left);
    ProcessDrag(left);

    // Taken after the left button's move, so the copied enter target is this frame's. ProcessMove
    // is not called for it, which would send the hover events twice.
    PointerEventData& right = GetMouseButtonData(kMouseRightId, InputButton::Right, left);
    ProcessPress(right, Input::GetMouseButtonDown(1), Input::GetMouseButtonUp(1), false);
    ProcessDrag(right);
    PointerEventData& middle = GetMouseButtonData(kMouseMiddleId, InputButton::Middle, left);
    ProcessPress(middle, Input::GetMouseButtonDown(2), Input::GetMouseButtonUp(2), false);
    ProcessDrag(middle);

    // The wheel belongs to no button and is handled once, through the left data.
    ProcessScroll(left);
}

SceneObject* StandaloneInputModule::ProcessClick(const Vector2& screenPosition)
{
    // Its own pointer id, apart from the fingers and the mouse buttons.
    constexpr int kClickPointerId = -100;
    bool created = false;
    PointerEventData& pointerEvent = GetPointerData(kClickPointerId, created);
    pointerEvent.Reset();
    pointerEvent.SetPosition(screenPosition);
    pointerEvent.SetDelta({});
    UpdateCurrentRaycast(pointerEvent);
    // Press and release are separate calls at one position, played as a touch: the press enters
    // the object and the release leaves it, so no hover state remains.
    ProcessPress(pointerEvent, true, false, true);
    pointerEvent.Reset();
    SceneObject* clicked = ProcessPress(pointerEvent, false, true, true);
    // Removed so that the next simulated click starts with new data.
    RemovePointerData(kClickPointerId);
    return clicked;
}

} // namespace Ostrel::Events
