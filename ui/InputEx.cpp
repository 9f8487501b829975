// The facade's touch list, the mouse-controlled touch and the key tables.
#include "ui/InputEx.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/InputHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/KeyNames.h"
#include "ui/RwGameAssistantInput.h"
#include "util/StopGameCleaner.h"

#include <stdexcept>
#include <utility>

namespace
{

using RWGameAssistant::RwGameAssistantInput;

// Runs during static initialisation for its side effect: it hands ClearStaticState to
// StopGameCleaner, so the touch state below is reset through that cleaner. The bool exists only to
// give the call somewhere to run.
[[maybe_unused]] const bool s_resetRegistered = StopGameCleaner::Register(&InputEx::ClearStaticState);

// Adds every (name, code) of the code-to-name table; a name given twice is
// an error.
std::map<std::string, int, std::less<>> GenerateInversedMap(const std::map<int, std::string>& byCode)
{
    // The transparent comparator std::less<> lets TryGetKeyCode search with a string_view without
    // building a std::string for each lookup.
    std::map<std::string, int, std::less<>> byName;
    for (const auto& [code, name] : byCode)
    {
        // emplace leaves an existing entry alone and reports false, so with 1 -> "a" and 2 -> "a"
        // the second pass throws instead of silently dropping code 2.
        if (!byName.emplace(name, code).second)
        {
            throw std::logic_error("Duplicate key name: " + name);
        }
    }
    return byName;
}

} // namespace

// Engine touches and simulated touches form one index range, engine ones first. GetTouch relies on
// this same sum for its range check. No simulated list counts as zero.
int InputEx::TouchCount()
{
    return Ostrel::Input::TouchCount() + (m_simuTouches ? static_cast<int>(m_simuTouches->size()) : 0);
}

int InputEx::TouchCountWithOutSimu()
{
    return Ostrel::Input::TouchCount();
}

// Indices below the engine's count read real touches and the rest read the simulated list. With 2
// engine touches and 3 simulated ones, index 3 is simulated element 1 and index 5 throws.
TouchEx InputEx::GetTouch(int index)
{
    // This check also protects the dereference of m_simuTouches below: an index that passes it and
    // is not below the engine's count can only exist when the list is set and long enough.
    if (index < 0 || index >= TouchCount())
    {
        throw std::out_of_range("Index was out of range: " + std::to_string(index));
    }
    const int engineCount = Ostrel::Input::TouchCount();
    if (index < engineCount)
    {
        // While the assistant is active a real touch goes through the mouse overlay; otherwise the
        // engine's touch is handed out unchanged.
        return TouchEx(RwGameAssistantInput::Instance().IsActive() ? RwGameAssistantInput_GetTouchRaw(index)
                                                                   : Ostrel::Input::GetTouch(index));
    }
    // A copy, so the new finger id below does not alter the stored list.
    SimuTouch simulated = (*m_simuTouches)[static_cast<size_t>(index - engineCount)];
    // The id set by whoever supplied the touch is replaced by one made from the combined index:
    // index 3 gives -1003. Results are -1000 or lower, which keeps them apart from the -1 that
    // ClearStaticState uses for no controlled finger.
    simulated.fingerId = -1000 - index;
    return TouchEx(simulated);
}

// Builds a new list through GetTouch, so each element gets the same mouse overlay and simulated
// finger id as a single query would give.
std::vector<TouchEx> InputEx::Touches()
{
    std::vector<TouchEx> touches;
    const int count = TouchCount();
    touches.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        touches.push_back(GetTouch(i));
    }
    return touches;
}

// Replaces the whole list; nullopt removes it. Engine touches are not affected, but the indices
// after them change meaning at once.
void InputEx::SetSimuTouches(std::optional<std::vector<SimuTouch>> touches)
{
    m_simuTouches = std::move(touches);
}

// Chooses the engine touch that follows the assistant's mouse, matched by finger id. The touch's
// present position becomes the origin for the movement threshold, and clearing the flag makes a
// new drag cross that threshold again.
void InputEx::SetMouseControlledTouch(const TouchEx& touch)
{
    m_mouseControlledTouchFingerId = touch.FingerId();
    m_mouseControlledTouchHasMoved = false;
    m_mouseControlledTouchBeginPos = touch.Position();
}

// Reads an engine touch and, if it is the mouse-controlled one, overlays the assistant's mouse on
// it. The index must be an engine index, as GetTouch ensures. The call can also change state,
// because it may set the moved flag.
Ostrel::Touch InputEx::RwGameAssistantInput_GetTouchRaw(int index)
{
    Ostrel::Touch touch = Ostrel::Input::GetTouch(index);
    if (touch.fingerId != m_mouseControlledTouchFingerId)
        return touch;
    const Ostrel::Vector3 mouse3 = RwGameAssistantInput::Instance().GetMousePosition();
    const Ostrel::Vector2 mouse{mouse3.x, mouse3.y};
    // The flag latches: once the mouse has gone far enough, coming back near the origin does not
    // clear it here.
    if (!m_mouseControlledTouchHasMoved)
    {
        const float dx = mouse.x - m_mouseControlledTouchBeginPos.x;
        const float dy = mouse.y - m_mouseControlledTouchBeginPos.y;
        // Comparing squares avoids a square root. The test is strict, so offsets of 3 and 4, a
        // distance of 5, count as movement only if the threshold is below 5.
        if (dx * dx + dy * dy > c_touchMoveThreshold * c_touchMoveThreshold)
            m_mouseControlledTouchHasMoved = true;
    }
    // A Moved touch takes the mouse position even before the threshold is crossed, while a
    // Stationary one is turned into Moved only after it. Other phases, such as the start and end
    // of a touch, keep the engine's position. Only phase and position are rewritten; the delta
    // fields stay as the engine gave them.
    if (touch.phase == Ostrel::TouchPhase::Moved ||
        (touch.phase == Ostrel::TouchPhase::Stationary && m_mouseControlledTouchHasMoved))
    {
        touch.phase = Ostrel::TouchPhase::Moved;
        touch.position = mouse;
    }
    return touch;
}

namespace
{

// The assistant's input while it is active, else none.
const RwGameAssistantInput* Assistant()
{
    // Asked again on each query, so turning the assistant on or off takes effect with the next
    // call. The pointer refers to the shared instance and is not owned by the caller.
    const RwGameAssistantInput& assistant = RwGameAssistantInput::Instance();
    return assistant.IsActive() ? &assistant : nullptr;
}

} // namespace

// The key and mouse queries from here on share one pattern: the answer comes from the assistant
// alone while it is active and from the engine alone otherwise. The two sources are never
// combined.
bool InputEx::GetKey(Ostrel::KeyCode key)
{
    const RwGameAssistantInput* assistant = Assistant();
    return assistant ? assistant->GetKey(static_cast<int>(key)) : Ostrel::Input::GetKey(key);
}

bool InputEx::GetKeyDown(Ostrel::KeyCode key)
{
    const RwGameAssistantInput* assistant = Assistant();
    return assistant ? assistant->GetKeyDown(static_cast<int>(key)) : Ostrel::Input::GetKeyDown(key);
}

bool InputEx::GetKeyUp(Ostrel::KeyCode key)
{
    const RwGameAssistantInput* assistant = Assistant();
    return assistant ? assistant->GetKeyUp(static_cast<int>(key)) : Ostrel::Input::GetKeyUp(key);
}

// The assistant is asked by code, so the name is translated first; an unknown name logs an error
// and asks for code 0. Without the assistant the name goes to the engine untranslated, so the key
// table plays no part.
bool InputEx::GetKey(std::string_view name)
{
    const RwGameAssistantInput* assistant = Assistant();
    return assistant ? assistant->GetKey(TryGetKeyCode(name)) : Ostrel::Input::GetKey(name);
}

bool InputEx::GetKeyDown(std::string_view name)
{
    const RwGameAssistantInput* assistant = Assistant();
    return assistant ? assistant->GetKeyDown(TryGetKeyCode(name)) : Ostrel::Input::GetKeyDown(name);
}

bool InputEx::GetKeyUp(std::string_view name)
{
    const RwGameAssistantInput* assistant = Assistant();
    return assistant ? assistant->GetKeyUp(TryGetKeyCode(name)) : Ostrel::Input::GetKeyUp(name);
}

bool InputEx::AnyKey()
{
    const RwGameAssistantInput* assistant = Assistant();
    return assistant ? assistant->GetAnyKey() : Ostrel::Input::AnyKey();
}

bool InputEx::AnyKeyDown()
{
    const RwGameAssistantInput* assistant = Assistant();
    return assistant ? assistant->GetAnyKeyDown() : Ostrel::Input::AnyKeyDown();
}

bool InputEx::GetMouseButton(int button)
{
    const RwGameAssistantInput* assistant = Assistant();
    return assistant ? assistant->GetMouseButton(button) : Ostrel::Input::GetMouseButton(button);
}

bool InputEx::GetMouseButtonDown(int button)
{
    const RwGameAssistantInput* assistant = Assistant();
    return assistant ? assistant->GetMouseButtonDown(button) : Ostrel::Input::GetMouseButtonDown(button);
}

bool InputEx::GetMouseButtonUp(int button)
{
    const RwGameAssistantInput* assistant = Assistant();
    return assistant ? assistant->GetMouseButtonUp(button) : Ostrel::Input::GetMouseButtonUp(button);
}

// GetTouch's overlay reads this same assistant position, so a moved controlled touch and the mouse
// agree while the assistant is active.
Ostrel::Vector3 InputEx::MousePosition()
{
    const RwGameAssistantInput* assistant = Assistant();
    return assistant ? assistant->GetMousePosition() : Ostrel::Input::MousePosition();
}

Ostrel::Vector2 InputEx::MouseScrollDelta()
{
    const RwGameAssistantInput* assistant = Assistant();
    return assistant ? assistant->GetMouseScrollDelta() : Ostrel::Input::MouseScrollDelta();
}

// Looks up the exact name, case included. The first call builds both key tables.
int InputEx::TryGetKeyCode(std::string_view name)
{
    const auto& byName = OstrelKeyName2KeyCodeMap();
    const auto found = byName.find(name);
    if (found == byName.end())
    {
        // An unknown name is logged on every call, so polling one each frame repeats the message.
        // The caller gets 0 rather than an exception.
        Ostrel::EngineLog::LogError("Invalid key name: " + std::string(name));
        return 0;
    }
    return found->second;
}

const std::map<int, std::string>& InputEx::OstrelKeyCode2KeyNameMap()
{
    // Built once on first use and then shared; the returned reference stays valid because the map
    // is a function-local static.
    static const std::map<int, std::string> s_byCode = []
    {
        std::map<int, std::string> byCode;
        for (const Ostrel::KeyName& key : Ostrel::KeyNames::All())
        {
            // Codes from Mouse0 upward are left out, so TryGetKeyCode reports their names as
            // invalid.
            if (key.code < Ostrel::KeyCode::Mouse0)
            {
                // If a code is listed under several names, the first one is kept and the later
                // ones are missing from both tables.
                byCode.emplace(static_cast<int>(key.code), std::string(key.name));
            }
        }
        return byCode;
    }();
    return s_byCode;
}

const std::map<std::string, int, std::less<>>& InputEx::OstrelKeyName2KeyCodeMap()
{
    // The argument builds the code table first, whatever order callers use. If a duplicate name
    // throws, this static stays uninitialised and the next call tries again.
    static const std::map<std::string, int, std::less<>> s_byName =
        GenerateInversedMap(OstrelKeyCode2KeyNameMap());
    return s_byName;
}

// Drops the simulated touches and the controlled finger together with its drag state. The key
// tables are kept, since they come from the engine's key names and not from play.
void InputEx::ClearStaticState()
{
    m_simuTouches.reset();
    m_mouseControlledTouchFingerId = -1;
    m_mouseControlledTouchBeginPos = {};
    m_mouseControlledTouchHasMoved = false;
}

namespace
{

// InputEx::GetKey, GetKeyDown and GetKeyUp are overloaded, so each of these wrappers has a name of
// its own that can serve as a template argument in the bindings below.
bool GetKeyByCode(Ostrel::KeyCode key)
{
    return InputEx::GetKey(key);
}
bool GetKeyByName(std::string_view name)
{
    return InputEx::GetKey(name);
}
bool GetKeyDownByCode(Ostrel::KeyCode key)
{
    return InputEx::GetKeyDown(key);
}
bool GetKeyDownByName(std::string_view name)
{
    return InputEx::GetKeyDown(name);
}
bool GetKeyUpByCode(Ostrel::KeyCode key)
{
    return InputEx::GetKeyUp(key);
}
bool GetKeyUpByName(std::string_view name)
{
    return InputEx::GetKeyUp(name);
}
// Takes a plain vector, so scripts always set a list and never nullopt. An empty one adds nothing
// to TouchCount, just like having no list.
void SetSimuTouchList(std::vector<SimuTouch> touches)
{
    InputEx::SetSimuTouches(std::move(touches));
}
std::vector<std::string> JoystickNames()
{
    return Ostrel::Input::GetJoystickNames();
}
std::string InputString()
{
    return Ostrel::Input::InputString();
}
std::string CompositionString()
{
    return Ostrel::Input::CompositionString();
}

} // namespace

// The constructor is bound as well as the fields, so scripts can create touches, fill them in and
// pass them to SetSimuTouches.
KT_BIND_CLASS(SimuTouch, HostObject, "SimuTouch", true, LuaBind::Ctor<SimuTouch>(),
              LuaBind::Field<&SimuTouch::fingerId>("fingerId"),
              LuaBind::Field<&SimuTouch::position>("position"),
              LuaBind::Field<&SimuTouch::deltaPosition>("deltaPosition"),
              LuaBind::Field<&SimuTouch::deltaTime>("deltaTime"),
              LuaBind::Field<&SimuTouch::tapCount>("tapCount"), LuaBind::Field<&SimuTouch::phase>("phase"));
// No constructor is bound here; scripts receive these objects from GetTouch or touches. The
// properties with a nullptr setter are read-only.
KT_BIND_CLASS(TouchEx, HostObject, "TouchEx", true, LuaBind::Field<&TouchEx::touch>("touch"),
              LuaBind::Field<&TouchEx::m_bSimuTouch>("m_bSimuTouch"),
              LuaBind::Field<&TouchEx::simuTouch>("simuTouch"),
              LuaBind::Property<&TouchEx::FingerId, nullptr>("fingerId"),
              LuaBind::Property<&TouchEx::Position, nullptr>("position"),
              LuaBind::Property<&TouchEx::DeltaPosition, nullptr>("deltaPosition"),
              LuaBind::Property<&TouchEx::DeltaTime, nullptr>("deltaTime"),
              LuaBind::Property<&TouchEx::TapCount, nullptr>("tapCount"),
              LuaBind::Property<&TouchEx::Phase, nullptr>("phase"),
              LuaBind::Property<&TouchEx::Type, nullptr>("type"),
              LuaBind::Method<&TouchEx::IsSimuTouch>("isSimuTouch"));
// Keys, mouse and touches are bound to the InputEx functions, so scripts get the assistant's input
// and simulated touches. Entries bound straight to Ostrel::Input, such as GetAxis and GetButton,
// bypass both. GetKey, GetKeyDown and GetKeyUp are each registered twice under one name, once by
// code and once by name.
KT_BIND_CLASS(
    InputEx, HostObject, "InputEx", true,
    LuaBind::Property<&Ostrel::Input::CompensateSensors, &Ostrel::Input::SetCompensateSensors>(
        "compensateSensors"),
    LuaBind::Property<&Ostrel::Input::Gyro, nullptr>("gyro"),
    LuaBind::Property<&Ostrel::Input::MousePresent, nullptr>("mousePresent"),
    LuaBind::Property<&InputString, nullptr>("inputString"),
    LuaBind::Property<&Ostrel::Input::Acceleration, nullptr>("acceleration"),
    LuaBind::Property<&Ostrel::Input::AccelerationEventCount, nullptr>("accelerationEventCount"),
    LuaBind::Property<&Ostrel::Input::TouchSupported, nullptr>("touchSupported"),
    LuaBind::Property<&Ostrel::Input::MultiTouchEnabled, &Ostrel::Input::SetMultiTouchEnabled>(
        "multiTouchEnabled"),
    LuaBind::Property<&Ostrel::Input::ImeCompositionMode, &Ostrel::Input::SetImeCompositionMode>(
        "imeCompositionMode"),
    LuaBind::Property<&CompositionString, nullptr>("compositionString"),
    LuaBind::Property<&Ostrel::Input::CompositionCursorPos, &Ostrel::Input::SetCompositionCursorPos>(
        "compositionCursorPos"),
    LuaBind::Property<&Ostrel::Input::ImeIsSelected, nullptr>("imeIsSelected"),
    LuaBind::StaticMethod<&Ostrel::Input::GetAxis>("GetAxis"),
    LuaBind::StaticMethod<&Ostrel::Input::GetAxisRaw>("GetAxisRaw"),
    LuaBind::StaticMethod<&Ostrel::Input::GetButton>("GetButton"),
    LuaBind::StaticMethod<&Ostrel::Input::GetButtonDown>("GetButtonDown"),
    LuaBind::StaticMethod<&Ostrel::Input::GetButtonUp>("GetButtonUp"),
    LuaBind::StaticMethod<&JoystickNames>("GetJoystickNames"),
    LuaBind::StaticMethod<&Ostrel::Input::ResetInputAxes>("ResetInputAxes"),
    LuaBind::Property<&InputEx::TouchCountWithOutSimu, nullptr>("touchCountWithOutSimu"),
    LuaBind::Property<&InputEx::MousePosition, nullptr>("mousePosition"),
    LuaBind::Property<&InputEx::MouseScrollDelta, nullptr>("mouseScrollDelta"),
    LuaBind::Property<&InputEx::AnyKey, nullptr>("anyKey"),
    LuaBind::Property<&InputEx::AnyKeyDown, nullptr>("anyKeyDown"),
    LuaBind::StaticMethod<&InputEx::GetMouseButton>("GetMouseButton"),
    LuaBind::StaticMethod<&InputEx::GetMouseButtonDown>("GetMouseButtonDown"),
    LuaBind::StaticMethod<&InputEx::GetMouseButtonUp>("GetMouseButtonUp"),
    LuaBind::StaticMethod<&GetKeyByCode>("GetKey"), LuaBind::StaticMethod<&GetKeyByName>("GetKey"),
    LuaBind::StaticMethod<&GetKeyDownByCode>("GetKeyDown"),
    LuaBind::StaticMethod<&GetKeyDownByName>("GetKeyDown"),
    LuaBind::StaticMethod<&GetKeyUpByCode>("GetKeyUp"), LuaBind::StaticMethod<&GetKeyUpByName>("GetKeyUp"),
    LuaBind::StaticMethod<&InputEx::TryGetKeyCode>("TryGetKeyCode"),
    LuaBind::Property<&InputEx::TouchCount, nullptr>("touchCount"),
    LuaBind::StaticMethod<&InputEx::GetTouch>("GetTouch"),
    LuaBind::Property<&InputEx::Touches, nullptr>("touches"),
    LuaBind::StaticMethod<&SetSimuTouchList>("SetSimuTouches"),
    LuaBind::StaticMethod<&InputEx::SetMouseControlledTouch>("SetMouseControlledTouch"),
    LuaBind::StaticMethod<&InputEx::ClearMouseControlledTouch>("ClearMouseControlledTouch"),
    LuaBind::Property<&InputEx::MouseControlledTouchFingerId, nullptr>("MouseControlledTouchFingerId"));
