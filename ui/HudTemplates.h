// The object-template settings of the HUD controls:
//   VirtualJoystick          JoystickGroup, JoystickGraphic (node paths),
//                            IsRelocation, IsAutoHide, EnableAutoForward,
//                            Spring, ClickRadius, ForwardAngle, ForwardTime,
//                            CancelAutoFwdDist
//   CooldownButton           CooldownTime, EnableCooldown, CooldownSlider
//                            (a node path), interactable
//   CoolDownComponet         CDIndex, IsForward, GrayGraphic (a node path)
//   CircularSlider           bar, barHead (node paths),
//                            showBarHeadAtZeroPoint, headFillAmountMinValue,
//                            headFillAmountMaxValue
//   ProgressBarSlowDecrease  foreground, background (node paths), delay,
//                            velocity
//   SwitchColor              none (its colours are the defaults)
//   KTReturnComponent        nType (1-3), TargetObj (a node path),
//                            TargetPanelName, TargetObjName, nPriority
//   KeyBinding               keyCode, modifier (0-4), action (0-3)
// Register may be called any number of times; the UI root calls it.
#pragma once

class HudTemplates
{
public:
    static void Register();
};
