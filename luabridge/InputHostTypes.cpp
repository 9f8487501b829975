// The engine's input classes as Lua sees them.
#include "luabridge/InputHostTypes.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"

using namespace Ostrel;

namespace
{

// Input::GetKey takes either a key code or a key name. The binder receives functions as template
// arguments, where an overloaded name does not say which one is meant, so each form gets a wrapper
// with a name and signature of its own. The down and up queries below are split in the same way.
bool GetKeyByCode(KeyCode key)
{
    return Input::GetKey(key);
}
bool GetKeyByName(std::string_view name)
{
    return Input::GetKey(name);
}
bool GetKeyDownByCode(KeyCode key)
{
    return Input::GetKeyDown(key);
}
bool GetKeyDownByName(std::string_view name)
{
    return Input::GetKeyDown(name);
}
bool GetKeyUpByCode(KeyCode key)
{
    return Input::GetKeyUp(key);
}
bool GetKeyUpByName(std::string_view name)
{
    return Input::GetKeyUp(name);
}
// Returns the touch by value, so the caller holds a snapshot that does not follow the engine's
// later changes. The index goes to the engine as it is, without a range check here.
Touch GetTouchCopy(int index)
{
    return Input::GetTouch(index);
}
// Each read of the touches property comes through here and yields a new vector. A script that
// loops over the touches does better to read the property once and keep the result.
std::vector<Touch> TouchesCopy()
{
    return Input::Touches();
}
std::vector<std::string> JoystickNames()
{
    return Input::GetJoystickNames();
}
// Returns an owning string, so the text does not depend on storage inside the engine.
// CompositionStringCopy does the same for the composition text.
std::string InputStringCopy()
{
    return Input::InputString();
}
std::string CompositionStringCopy()
{
    return Input::CompositionString();
}

} // namespace

// A name listed twice, such as GetKey, has one entry for the key code and one for the key name;
// both must stay for scripts to use either form. A property with nullptr in the setter's place has
// no setter. Only multiTouchEnabled, compensateSensors, imeCompositionMode and
// compositionCursorPos are given one.
KT_BIND_CLASS(
    Ostrel::Input, HostObject, "Ostrel.Input", true, LuaBind::StaticMethod<&GetKeyByCode>("GetKey"),
    LuaBind::StaticMethod<&GetKeyByName>("GetKey"), LuaBind::StaticMethod<&GetKeyDownByCode>("GetKeyDown"),
    LuaBind::StaticMethod<&GetKeyDownByName>("GetKeyDown"),
    LuaBind::StaticMethod<&GetKeyUpByCode>("GetKeyUp"), LuaBind::StaticMethod<&GetKeyUpByName>("GetKeyUp"),
    LuaBind::StaticMethod<&Input::GetMouseButton>("GetMouseButton"),
    LuaBind::StaticMethod<&Input::GetMouseButtonDown>("GetMouseButtonDown"),
    LuaBind::StaticMethod<&Input::GetMouseButtonUp>("GetMouseButtonUp"),
    LuaBind::StaticMethod<&GetTouchCopy>("GetTouch"), LuaBind::StaticMethod<&Input::GetAxis>("GetAxis"),
    LuaBind::StaticMethod<&Input::GetAxisRaw>("GetAxisRaw"),
    LuaBind::StaticMethod<&Input::GetButton>("GetButton"),
    LuaBind::StaticMethod<&Input::GetButtonDown>("GetButtonDown"),
    LuaBind::StaticMethod<&Input::GetButtonUp>("GetButtonUp"),
    LuaBind::StaticMethod<&JoystickNames>("GetJoystickNames"),
    LuaBind::StaticMethod<&Input::ResetInputAxes>("ResetInputAxes"),
    LuaBind::Property<&Input::AnyKey, nullptr>("anyKey"),
    LuaBind::Property<&Input::AnyKeyDown, nullptr>("anyKeyDown"),
    LuaBind::Property<&Input::MousePosition, nullptr>("mousePosition"),
    LuaBind::Property<&Input::MouseScrollDelta, nullptr>("mouseScrollDelta"),
    LuaBind::Property<&Input::TouchCount, nullptr>("touchCount"),
    LuaBind::Property<&TouchesCopy, nullptr>("touches"),
    LuaBind::Property<&Input::MultiTouchEnabled, &Input::SetMultiTouchEnabled>("multiTouchEnabled"),
    LuaBind::Property<&Input::TouchSupported, nullptr>("touchSupported"),
    LuaBind::Property<&Input::MousePresent, nullptr>("mousePresent"),
    LuaBind::Property<&Input::CompensateSensors, &Input::SetCompensateSensors>("compensateSensors"),
    LuaBind::Property<&Input::Acceleration, nullptr>("acceleration"),
    LuaBind::Property<&Input::AccelerationEventCount, nullptr>("accelerationEventCount"),
    LuaBind::Property<&Input::Gyro, nullptr>("gyro"),
    LuaBind::Property<&InputStringCopy, nullptr>("inputString"),
    LuaBind::Property<&Input::ImeCompositionMode, &Input::SetImeCompositionMode>("imeCompositionMode"),
    LuaBind::Property<&CompositionStringCopy, nullptr>("compositionString"),
    LuaBind::Property<&Input::CompositionCursorPos, &Input::SetCompositionCursorPos>("compositionCursorPos"),
    LuaBind::Property<&Input::ImeIsSelected, nullptr>("imeIsSelected"));
// The data members are bound directly, without accessor functions. As GetTouch and touches hand
// out copies, a write to a field of such a touch changes that copy and not the engine's state.
KT_BIND_CLASS(Ostrel::Touch, HostObject, "Ostrel.Touch", true, LuaBind::Field<&Touch::fingerId>("fingerId"),
              LuaBind::Field<&Touch::position>("position"),
              LuaBind::Field<&Touch::deltaPosition>("deltaPosition"),
              LuaBind::Field<&Touch::deltaTime>("deltaTime"), LuaBind::Field<&Touch::tapCount>("tapCount"),
              LuaBind::Field<&Touch::phase>("phase"), LuaBind::Field<&Touch::type>("type"));
// Scripts can set enabled and updateInterval. The sensor readings are given no setter. Input's
// gyro property above is the way to a gyroscope from Lua.
KT_BIND_CLASS(Ostrel::Gyroscope, HostObject, "Ostrel.Gyroscope", true,
              LuaBind::Property<&Gyroscope::Enabled, &Gyroscope::SetEnabled>("enabled"),
              LuaBind::Property<&Gyroscope::UpdateInterval, &Gyroscope::SetUpdateInterval>("updateInterval"),
              LuaBind::Property<&Gyroscope::Attitude, nullptr>("attitude"),
              LuaBind::Property<&Gyroscope::RotationRate, nullptr>("rotationRate"),
              LuaBind::Property<&Gyroscope::RotationRateUnbiased, nullptr>("rotationRateUnbiased"),
              LuaBind::Property<&Gyroscope::Gravity, nullptr>("gravity"),
              LuaBind::Property<&Gyroscope::UserAcceleration, nullptr>("userAcceleration"));
// Only the visible state is bound, and without a setter, so a script can ask whether the keyboard
// shows but cannot open or close it through this member.
KT_BIND_CLASS(Ostrel::ScreenKeyboard, HostObject, "Ostrel.ScreenKeyboard", true,
              LuaBind::Property<&ScreenKeyboard::Visible, nullptr>("visible"));
