// VirtualJoystick: the HUD's movement stick. A pointer press controls it
// (the base can jump to the press and show only while pressed); the knob
// follows drags within the unit circle and springs back on release; the
// output is the raw axis scaled by a curve at its length. Holding the stick
// forward long enough, and auto-run (the knob resting half-way up), are
// reported as events; a tap on the knob is a click. Hotkeys are stored, not
// polled. A joystick or base of width or height 0 gives a normalised point
// of zero. Main thread only.
#pragma once

#include "luabridge/AudioHostTypes.h"
#include "luabridge/CustomOstrelEvent.h"
#include "luabridge/HostType.h"
#include "platform/canvas/EventHandlers.h"
#include "platform/canvas/UIBehaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Input.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"

#include <memory>

class VirtualJoystick : public Ostrel::Events::UIBehaviour,
                        public Ostrel::Events::IPointerDownHandler,
                        public Ostrel::Events::IPointerUpHandler,
                        public Ostrel::Events::IInitializePotentialDragHandler,
                        public Ostrel::Events::IDragHandler,
                        public Ostrel::Events::IDeselectHandler
{
public:
    enum class ControlType
    {
        ByDrag = 0,
        ByHotkey = 1,
    };

    VirtualJoystick() = default;

    bool _isRelocation = false;
    bool _isAutoHide = false;
    Ostrel::Handle<Ostrel::RectLayoutTransform> _joystickGroup;
    Ostrel::Handle<Ostrel::RectLayoutTransform> _joystickGraphic;
    float _spring = 25.0f;
    float _clickRadius = 45.0f;
    // Shared with the scripts' handles; never null (a null set is ignored).
    std::shared_ptr<BoundAnimationCurve> outputCurve =
        std::make_shared<BoundAnimationCurve>(Ostrel::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f));
    std::shared_ptr<BoundAnimationCurve> GetOutputCurve() const { return outputCurve; }
    void SetOutputCurve(std::shared_ptr<BoundAnimationCurve> curve);
    CustomOstrelEvent<Ostrel::Vector2> onValueChange;
    CustomOstrelEvent<bool> onPress;
    CustomOstrelEvent<bool> onContinueForward;
    CustomOstrelEvent<bool> onSetAutoForward;
    CustomOstrelEvent<> onClick;
    float _forwardAngle = 25.0f;
    float _forwardTime = 3.0f;
    float _cancelAutoFwdDist = 0.5f;

    bool IsPressed() const { return _isDragging || _isControlledByHotkey; }
    bool IsAutoForward() const { return _IsAutoForward; }
    void SetIsAutoForward(bool value);
    bool EnableAutoForward() const { return _EnableAutoForward; }
    void SetEnableAutoForward(bool value);
    // The raw axis scaled by the curve at its length.
    Ostrel::Vector2 JoystickAxis() const;
    void SetJoystickAxis(const Ostrel::Vector2& axis) { SetAxis(axis); }
    const Ostrel::Vector2& RawAxis() const { return _axis; }
    Ostrel::RectLayoutTransform* rectTransform();

    void SetAxis(const Ostrel::Vector2& axis);
    void SetHotkey(Ostrel::KeyCode left, Ostrel::KeyCode up, Ostrel::KeyCode right, Ostrel::KeyCode down,
                   int modifier);

    void OnPointerDown(Ostrel::Events::PointerEventData& eventData) override;
    void OnPointerUp(Ostrel::Events::PointerEventData& eventData) override;
    void OnInitializePotentialDrag(Ostrel::Events::PointerEventData& eventData) override;
    void OnDrag(Ostrel::Events::PointerEventData& eventData) override;
    void OnDeselect(Ostrel::Events::BaseEventData& eventData) override;

protected:
    void OnEnable() override;
    void OnDisable(Ostrel::DisableReason reason) override;
    void Update() override;
    void LateUpdate() override;

private:
    void BeginControl(ControlType type);
    void EndControl(bool withEvents);
    bool IsClick();
    // screenPoint in rect's local space, divided by half the joystick's
    // size; zero when either rectangle has no area.
    Ostrel::Vector2 NormalizedPoint(Ostrel::RectLayoutTransform& rect, const Ostrel::Vector2& screenPoint,
                                    const Ostrel::Camera* camera);
    void ShowGroup(bool shown);

    Ostrel::Vector2 _axis;
    bool _InClickArea = false;
    float _continueFwdTime = 0.0f;
    bool _EnableAutoForward = true;
    bool _IsAutoForward = false;
    Ostrel::Handle<Ostrel::RectLayoutTransform> _rectTransform;
    bool _isDragging = false;
    int _draggingPointerId = 0;
    bool _isControlledByHotkey = false;
    bool dontCallEvent = false;
    Ostrel::Vector3 _originalPos;
    Ostrel::Vector2 _pressDownPos;
    bool _movedAfterPress = false;
    Ostrel::KeyCode _hotkeyLeft = Ostrel::KeyCode::None;
    Ostrel::KeyCode _hotkeyUp = Ostrel::KeyCode::None;
    Ostrel::KeyCode _hotkeyRight = Ostrel::KeyCode::None;
    Ostrel::KeyCode _hotkeyDown = Ostrel::KeyCode::None;
    int _hotkeyModifier = 0;
};

KT_HOST_TYPE(VirtualJoystick);
