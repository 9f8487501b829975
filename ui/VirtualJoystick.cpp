// The movement stick and its description.
#include "ui/VirtualJoystick.h"

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/canvas/EventSystem.h"
#include "platform/canvas/RectLayoutUtility.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "ui/EventHandlerFromLua.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using Ostrel::RectLayoutTransform;
using Ostrel::Vector2;
using Ostrel::Vector3;
using Ostrel::Events::PointerEventData;

namespace
{

// Turns pointer positions into an axis no longer than 1, places the knob by it and reports it
// through events. The pointer handlers begin, steer and end control; Update repeats the value and
// times a sustained push forward; LateUpdate lets a released stick spring back. Auto forward holds
// the axis without a pointer until it is switched off or a press or drag cancels it.
// dontCallEvent, set by the handlers and cleared in LateUpdate, holds back further value events
// within a frame.
bool LocalPoint(const RectLayoutTransform& rect, const Vector2& screenPoint, const Ostrel::Camera* camera,
                Vector2& local)
{
    Vector3 world;
    if (!Ostrel::RectLayoutUtility::ScreenPointToWorldPointInRectangle(rect, screenPoint, camera, world))
        return false;
    const Vector3 p = rect.InverseTransformPoint(world);
    local = {p.x, p.y};
    return true;
}

// Guards the divisions in NormalizedPoint against a rectangle that has no width or height.
bool HasArea(const RectLayoutTransform& rect)
{
    const Ostrel::Rect r = rect.GetRect();
    return r.width != 0.0f && r.height != 0.0f;
}

} // namespace

// Looked up again whenever the handle is empty; null when the object's transform is not a
// rectangle, which callers must check.
RectLayoutTransform* VirtualJoystick::rectTransform()
{
    if (_rectTransform.Get() == nullptr)
        _rectTransform = dynamic_cast<RectLayoutTransform*>(GetSceneObject()->GetTransform());
    return _rectTransform.Get();
}

Vector2 VirtualJoystick::JoystickAxis() const
{
    return _axis * outputCurve->Evaluate(_axis.Magnitude());
}

void VirtualJoystick::SetOutputCurve(std::shared_ptr<BoundAnimationCurve> curve)
{
    // A null curve is ignored because JoystickAxis uses outputCurve without a check.
    if (curve != nullptr)
        outputCurve = std::move(curve);
}

// Common path for every change of the axis. Longer input is cut to length 1 with its direction
// kept, so (3, 4) becomes (0.6, 0.8). Listeners are told before the knob is moved.
void VirtualJoystick::SetAxis(const Vector2& axis)
{
    _axis = axis.SqrMagnitude() > 1.0f ? axis.Normalized() : axis;
    if (!dontCallEvent && IsPressed())
    {
        onValueChange.Invoke(JoystickAxis());
        // Any reported value other than the one at the press rules out a click, see IsClick.
        if (!(JoystickAxis() == _pressDownPos))
            _movedAfterPress = true;
    }
    RectLayoutTransform* own = rectTransform();
    RectLayoutTransform* knob = _joystickGraphic.Get();
    if (own != nullptr && knob != nullptr)
    {
        const Ostrel::Rect r = own->GetRect();
        // The knob travels half the longer side: in a 200 by 100 rectangle, axis (0.6, 0.8) puts
        // it at (60, 80).
        const Vector2 p = _axis * (std::max(r.width, r.height) * 0.5f);
        knob->SetLocalPosition({p.x, p.y, 0.0f});
    }
}

void VirtualJoystick::SetHotkey(Ostrel::KeyCode left, Ostrel::KeyCode up, Ostrel::KeyCode right,
                                Ostrel::KeyCode down, int modifier)
{
    _hotkeyLeft = left;
    _hotkeyUp = up;
    _hotkeyRight = right;
    _hotkeyDown = down;
    _hotkeyModifier = modifier;
}

// The point is taken relative to rect but divided by half the size of the stick's own rectangle:
// with a width of 200, a local x of 50 gives 0.5. The result may exceed 1, which SetAxis cuts. A
// point that cannot be projected counts as the centre.
Vector2 VirtualJoystick::NormalizedPoint(RectLayoutTransform& rect, const Vector2& screenPoint,
                                         const Ostrel::Camera* camera)
{
    RectLayoutTransform* own = rectTransform();
    Vector2 local;
    if (own == nullptr || !HasArea(*own) || !HasArea(rect) || !LocalPoint(rect, screenPoint, camera, local))
        return Vector2::Zero();
    const Ostrel::Rect r = own->GetRect();
    return {local.x / (r.width * 0.5f), local.y / (r.height * 0.5f)};
}

void VirtualJoystick::OnPointerDown(PointerEventData& eventData)
{
    // While the stick is held, a second finger is ignored.
    if (!IsActive() || IsPressed())
        return;
    RectLayoutTransform* own = rectTransform();
    if (own == nullptr)
        return;
    const Vector2& point = eventData.Position();
    const Ostrel::Camera* camera = eventData.PressEventCamera();
    RectLayoutTransform* knob = _joystickGraphic.Get();
    RectLayoutTransform* group = _joystickGroup.Get();
    _InClickArea = knob != nullptr && Ostrel::RectLayoutUtility::RectangleContainsScreenPoint(*knob, point);
    Ostrel::Events::EventSystem* system = Ostrel::Events::EventSystem::Current();
    // During auto forward a press on the knob only notes its position, so that OnDrag can tell
    // whether to cancel. A press elsewhere in the group cancels at once and steers. A press
    // outside both changes neither axis nor mode, yet still begins control below.
    if (_IsAutoForward)
    {
        if (_InClickArea)
        {
            _pressDownPos = NormalizedPoint(*own, point, camera);
        }
        else if (group != nullptr && Ostrel::RectLayoutUtility::RectangleContainsScreenPoint(*group, point))
        {
            SetIsAutoForward(false);
            if (system != nullptr)
                system->SetSelectedGameObject(GetSceneObject(), eventData);
            SetAxis(NormalizedPoint(*group, point, camera));
            _pressDownPos = JoystickAxis();
        }
    }
    else
    {
        // The group moves under the pointer before the point is measured, so the press itself
        // reads as about zero.
        if (_isRelocation && group != nullptr)
        {
            auto* parent = dynamic_cast<RectLayoutTransform*>(group->Parent());
            Vector2 local;
            if (parent != nullptr && LocalPoint(*parent, point, camera, local))
                group->SetLocalPosition({local.x, local.y, 0.0f});
        }
        if (system != nullptr)
            system->SetSelectedGameObject(GetSceneObject(), eventData);
        SetAxis(NormalizedPoint(group != nullptr ? *group : *own, point, camera));
        _pressDownPos = JoystickAxis();
    }
    // Reset after SetAxis, which may have set it.
    _movedAfterPress = false;
    _draggingPointerId = eventData.PointerId();
    // Keeps Update from reporting the press position as a movement in this frame.
    dontCallEvent = true;
    BeginControl(ControlType::ByDrag);
}

void VirtualJoystick::BeginControl(ControlType type)
{
    // The flag is set before onPress is raised, so listeners find control already begun.
    if (type == ControlType::ByDrag)
        _isDragging = true;
    else
        _isControlledByHotkey = true;
    onPress.Invoke(true);
    if (_isAutoHide)
        ShowGroup(true);
}

void VirtualJoystick::OnInitializePotentialDrag(PointerEventData& eventData)
{
    if (IsActive())
        eventData.SetUseDragThreshold(false);
}

void VirtualJoystick::OnDrag(PointerEventData& eventData)
{
    if (!_isDragging || _isControlledByHotkey)
        return;
    RectLayoutTransform* own = rectTransform();
    if (own == nullptr)
        return;
    RectLayoutTransform* group = _joystickGroup.Get();
    const Vector2 point =
        NormalizedPoint(group != nullptr ? *group : *own, eventData.Position(), eventData.PressEventCamera());
    if (_IsAutoForward)
    {
        // Auto forward survives small movements: with _pressDownPos (0, 0.5) and a limit of 0.3, a
        // point at (0.4, 0.5) is 0.4 away and cancels it, while (0.2, 0.5) does not.
        if (!_InClickArea || Vector2::Distance(point, _pressDownPos) <= _cancelAutoFwdDist)
            return;
        SetIsAutoForward(false);
    }
    SetAxis(point);
    // Set after SetAxis, so the first drag of a frame may raise the event while later drags and
    // Update stay silent.
    dontCallEvent = true;
}

void VirtualJoystick::OnPointerUp(PointerEventData& eventData)
{
    // Only the pointer that pressed can let go; after OnDeselect there is nothing left to end.
    if (!_isDragging || eventData.PointerId() != _draggingPointerId)
        return;
    RectLayoutTransform* knob = _joystickGraphic.Get();
    // A click needs both press and release on the knob.
    if (_InClickArea)
        _InClickArea = knob != nullptr &&
                       Ostrel::RectLayoutUtility::RectangleContainsScreenPoint(*knob, eventData.Position());
    EndControl(true);
}

// Without events this is a silent reset for enabling and disabling: it raises nothing and leaves a
// relocated group where it is. With events, onPress(false) comes first and onClick last.
void VirtualJoystick::EndControl(bool withEvents)
{
    _isDragging = false;
    _isControlledByHotkey = false;
    if (withEvents)
        onPress.Invoke(false);
    if (_isAutoHide)
        ShowGroup(false);
    // Must be settled before the group goes back, since IsClick measures how far it lies from
    // _originalPos.
    const bool click = IsClick();
    RectLayoutTransform* group = _joystickGroup.Get();
    if (_isRelocation && group != nullptr && withEvents)
        group->SetLocalPosition(_originalPos);
    if (click && withEvents)
        onClick.Invoke();
}

// Also asked by Update while the stick is held, so no repeated values are sent as long as the
// press may still become a click.
bool VirtualJoystick::IsClick()
{
    if (!_InClickArea)
        return false;
    RectLayoutTransform* group = _joystickGroup.Get();
    // With a radius of 10, a group relocated by (6, 8) is exactly 10 away and no longer counts as
    // a click.
    if (group != nullptr && Vector3::Distance(group->LocalPosition(), _originalPos) >= _clickRadius)
        return false;
    return !_movedAfterPress;
}

void VirtualJoystick::ShowGroup(bool shown)
{
    if (RectLayoutTransform* group = _joystickGroup.Get())
        group->GetSceneObject()->SetActive(shown);
}

// Drops only the two control flags; unlike EndControl it raises no event and leaves the group as
// it is.
void VirtualJoystick::OnDeselect(Ostrel::Events::BaseEventData& /*eventData*/)
{
    _isDragging = false;
    _isControlledByHotkey = false;
}

void VirtualJoystick::OnEnable()
{
    // The position at enabling becomes the rest position that a relocated group returns to and
    // clicks are measured from.
    if (RectLayoutTransform* group = _joystickGroup.Get())
        _originalPos = group->LocalPosition();
    EndControl(false);
}

void VirtualJoystick::OnDisable(Ostrel::DisableReason /*reason*/)
{
    EndControl(false);
}

void VirtualJoystick::Update()
{
    // A stick held still gets no drag events, so its value is repeated here in each frame.
    if (IsPressed() && !_IsAutoForward && !dontCallEvent && !IsClick())
        onValueChange.Invoke(JoystickAxis());
    if (!_EnableAutoForward || _IsAutoForward)
        return;
    // The angle is measured from straight up, alike to both sides: (-0.2, 0.8) lies about 14
    // degrees off and (0.5, 0.5) lies 45, so a limit of 30 admits only the first. Requiring y
    // above 0 excludes the resting stick.
    const bool forward = _axis.y > 0.0f && std::atan2(std::fabs(_axis.x), _axis.y) <
                                               _forwardAngle * (std::numbers::pi_v<float> / 180.0f);
    if (forward)
    {
        const bool reached = _continueFwdTime >= _forwardTime;
        _continueFwdTime += Ostrel::Time::UnscaledDeltaTime();
        // Fires only in the frame that crosses the limit: with a limit of 1, going from 0.9 to 1.1
        // raises it once, and later frames find it reached.
        if (!reached && _continueFwdTime >= _forwardTime)
            onContinueForward.Invoke(true);
        return;
    }
    // The push ended; false is sent only if it had lasted long enough to be announced.
    if (_continueFwdTime >= _forwardTime)
        onContinueForward.Invoke(false);
    _continueFwdTime = 0.0f;
}

void VirtualJoystick::LateUpdate()
{
    if (!IsPressed() && !_IsAutoForward && !(_axis.x == 0.0f && _axis.y == 0.0f))
    {
        // Each frame takes away a share of the axis: 0.02 seconds at a spring of 25 halves it. The
        // clamp keeps a long frame from throwing the stick to the opposite side.
        const Vector2 a = _axis * std::clamp(1.0f - Ostrel::Time::UnscaledDeltaTime() * _spring, 0.0f, 1.0f);
        // Below a length of 0.01 the axis snaps to zero, which ends the shrinking.
        SetAxis(a.SqrMagnitude() > 0.0001f ? a : Vector2::Zero());
    }
    dontCallEvent = false;
}

// Switching on takes control away from the pointer and sets the axis halfway up. Switching off
// leaves the axis alone, so LateUpdate springs it back or a drag takes over. The event is raised
// on every call, even when the value stays the same.
void VirtualJoystick::SetIsAutoForward(bool value)
{
    _IsAutoForward = value;
    _continueFwdTime = 0.0f;
    if (value)
    {
        _isDragging = false;
        _isControlledByHotkey = false;
        SetAxis({0.0f, 0.5f});
    }
    onSetAutoForward.Invoke(value);
}

// Enabling only lets Update time the forward push; it does not start auto forward. Disabling also
// ends one in progress.
void VirtualJoystick::SetEnableAutoForward(bool value)
{
    _EnableAutoForward = value;
    if (!value)
        SetIsAutoForward(false);
}

namespace
{

// Makes one getter per event member. The pointer leads into the stick itself and is valid only as
// long as the stick lives.
template <auto Member> Ostrel::Events::PersistentEventBase* EventOf(VirtualJoystick& stick)
{
    return &(stick.*Member);
}

bool IsPressedOf(VirtualJoystick& stick)
{
    return stick.IsPressed();
}

} // namespace

// Entries bound as fields are written directly, while outputCurve, IsAutoForward and
// EnableAutoForward pass through their setters, so the null check and the events also apply to
// scripts. The pointer handlers are bound as well, which lets scripts forward pointer events to
// the stick.
KT_BIND_CLASS(
    VirtualJoystick, Ostrel::Events::UIBehaviour, "Ostrel.UI.VirtualJoystick", true,
    LuaBind::Field<&VirtualJoystick::_isRelocation>("IsRelocation"),
    LuaBind::Field<&VirtualJoystick::_isAutoHide>("IsAutoHide"),
    LuaBind::Field<&VirtualJoystick::_joystickGroup>("JoystickGroup"),
    LuaBind::Field<&VirtualJoystick::_joystickGraphic>("JoystickGraphic"),
    LuaBind::Field<&VirtualJoystick::_spring>("Spring"),
    LuaBind::Field<&VirtualJoystick::_clickRadius>("ClickRadius"),
    LuaBind::Property<&IsPressedOf, nullptr>("IsPressed"),
    LuaBind::Field<&VirtualJoystick::_forwardAngle>("ForwardAngle"),
    LuaBind::Field<&VirtualJoystick::_forwardTime>("ForwardTime"),
    LuaBind::Field<&VirtualJoystick::_cancelAutoFwdDist>("CancelAutoFwdDist"),
    LuaBind::Property<&VirtualJoystick::EnableAutoForward, &VirtualJoystick::SetEnableAutoForward>(
        "EnableAutoForward"),
    LuaBind::Property<&VirtualJoystick::IsAutoForward, &VirtualJoystick::SetIsAutoForward>("IsAutoForward"),
    LuaBind::Property<&VirtualJoystick::JoystickAxis, &VirtualJoystick::SetJoystickAxis>("JoystickAxis"),
    LuaBind::Property<&VirtualJoystick::rectTransform, nullptr>("rectTransform"),
    LuaBind::Property<&VirtualJoystick::GetOutputCurve, &VirtualJoystick::SetOutputCurve>("outputCurve"),
    LuaBind::Property<&EventOf<&VirtualJoystick::onValueChange>, nullptr>("onValueChange"),
    LuaBind::Property<&EventOf<&VirtualJoystick::onPress>, nullptr>("onPress"),
    LuaBind::Property<&EventOf<&VirtualJoystick::onContinueForward>, nullptr>("onContinueForward"),
    LuaBind::Property<&EventOf<&VirtualJoystick::onSetAutoForward>, nullptr>("onSetAutoForward"),
    LuaBind::Property<&EventOf<&VirtualJoystick::onClick>, nullptr>("onClick"),
    LuaBind::Method<&VirtualJoystick::SetAxis>("SetAxis"),
    LuaBind::Method<&VirtualJoystick::SetHotkey>("SetHotkey"),
    LuaBind::Extension<&EventHandlerFromLua<&VirtualJoystick::OnPointerDown>::Call>("OnPointerDown"),
    LuaBind::Extension<&EventHandlerFromLua<&VirtualJoystick::OnPointerUp>::Call>("OnPointerUp"),
    LuaBind::Extension<&EventHandlerFromLua<&VirtualJoystick::OnInitializePotentialDrag>::Call>(
        "OnInitializePotentialDrag"),
    LuaBind::Extension<&EventHandlerFromLua<&VirtualJoystick::OnDrag>::Call>("OnDrag"));
