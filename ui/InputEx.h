// InputEx: the one place through which the client and the scripts read
// input. It forwards to the engine's input and extends the touch list by
// the simulated fingers (after the engine's touches, finger ids -1000 -
// index). It keeps the engine's keyboard key names in two tables, code to
// name and back. The answers that come from the PC game assistant while its
// raw input is active come with the assistant's pipe; until then the
// assistant is never active (RwGameAssistantInput).
// Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/Input.h"
#include "ui/TouchEx.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class InputEx
{
public:
    // ---- Touches ----
    // The engine's touches plus the simulated ones.
    static int TouchCount();
    static int TouchCountWithOutSimu();
    // std::out_of_range for an index outside 0..TouchCount()-1.
    static TouchEx GetTouch(int index);
    static std::vector<TouchEx> Touches();
    // Replaces the simulated touches; nullopt removes them all.
    static void SetSimuTouches(std::optional<std::vector<SimuTouch>> touches);
    static const std::optional<std::vector<SimuTouch>>& SimuTouches() { return m_simuTouches; }

    // The engine touch that the assistant's mouse drives.
    static void SetMouseControlledTouch(const TouchEx& touch);
    static void ClearMouseControlledTouch() { m_mouseControlledTouchFingerId = -1; }
    static int MouseControlledTouchFingerId() { return m_mouseControlledTouchFingerId; }

    // ---- Keys and mouse ----
    static bool GetKey(Ostrel::KeyCode key) { return Ostrel::Input::GetKey(key); }
    static bool GetKeyDown(Ostrel::KeyCode key) { return Ostrel::Input::GetKeyDown(key); }
    static bool GetKeyUp(Ostrel::KeyCode key) { return Ostrel::Input::GetKeyUp(key); }
    // By the engine's key name; an unknown name is the engine's error.
    static bool GetKey(std::string_view name) { return Ostrel::Input::GetKey(name); }
    static bool GetKeyDown(std::string_view name) { return Ostrel::Input::GetKeyDown(name); }
    static bool GetKeyUp(std::string_view name) { return Ostrel::Input::GetKeyUp(name); }
    static bool AnyKey() { return Ostrel::Input::AnyKey(); }
    static bool AnyKeyDown() { return Ostrel::Input::AnyKeyDown(); }
    static bool GetMouseButton(int button) { return Ostrel::Input::GetMouseButton(button); }
    static bool GetMouseButtonDown(int button) { return Ostrel::Input::GetMouseButtonDown(button); }
    static bool GetMouseButtonUp(int button) { return Ostrel::Input::GetMouseButtonUp(button); }
    static Ostrel::Vector3 MousePosition() { return Ostrel::Input::MousePosition(); }
    static Ostrel::Vector2 MouseScrollDelta() { return Ostrel::Input::MouseScrollDelta(); }

    // The code of a key name; an unknown name logs "Invalid key name: NAME"
    // and answers 0 (no key).
    static int TryGetKeyCode(std::string_view name);
    // The 103 keyboard keys: code to name, and name to code.
    static const std::map<int, std::string>& OstrelKeyCode2KeyNameMap();
    static const std::map<std::string, int, std::less<>>& OstrelKeyName2KeyCodeMap();

    // Forgets the simulated touches and the mouse-controlled touch.
    static void ClearStaticState();

private:
    static inline std::optional<std::vector<SimuTouch>> m_simuTouches;
    static inline int m_mouseControlledTouchFingerId = -1;
    static inline Ostrel::Vector2 m_mouseControlledTouchBeginPos;
    static inline bool m_mouseControlledTouchHasMoved = false;
};

KT_HOST_TYPE(InputEx);
