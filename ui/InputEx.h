// InputEx: the one place through which the client and the scripts read
// input. It forwards to the engine's input and extends the touch list by
// the simulated fingers (after the engine's touches, finger ids -1000 -
// index). It keeps the engine's keyboard key names in two tables, code to
// name and back. While the PC game assistant's raw input is active
// (RwGameAssistantInput), keys, mouse buttons, the mouse position, the wheel
// and the any-key state come from the assistant, keys by name through
// TryGetKeyCode, and the engine touch that the assistant's mouse drives
// follows the mouse.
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

    // The engine touch that the assistant's mouse drives; it follows the
    // mouse once the mouse has moved more than c_touchMoveThreshold pixels.
    static constexpr float c_touchMoveThreshold = 2.0f;
    static void SetMouseControlledTouch(const TouchEx& touch);
    static void ClearMouseControlledTouch() { m_mouseControlledTouchFingerId = -1; }
    static int MouseControlledTouchFingerId() { return m_mouseControlledTouchFingerId; }

    // ---- Keys and mouse: the assistant's while its input is active ----
    static bool GetKey(Ostrel::KeyCode key);
    static bool GetKeyDown(Ostrel::KeyCode key);
    static bool GetKeyUp(Ostrel::KeyCode key);
    // By the engine's key name; an unknown name is the engine's error, or
    // TryGetKeyCode's while the assistant is active.
    static bool GetKey(std::string_view name);
    static bool GetKeyDown(std::string_view name);
    static bool GetKeyUp(std::string_view name);
    static bool AnyKey();
    static bool AnyKeyDown();
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    // Origin bottom left.
    static Ostrel::Vector3 MousePosition();
    static Ostrel::Vector2 MouseScrollDelta();

    // The code of a key name; an unknown name logs "Invalid key name: NAME"
    // and answers 0 (no key).
    static int TryGetKeyCode(std::string_view name);
    // The 103 keyboard keys: code to name, and name to code.
    static const std::map<int, std::string>& OstrelKeyCode2KeyNameMap();
    static const std::map<std::string, int, std::less<>>& OstrelKeyName2KeyCodeMap();

    // Forgets the simulated touches and the mouse-controlled touch.
    static void ClearStaticState();

private:
    // The engine touch of index, moved by the assistant's mouse when it is
    // the mouse-controlled one.
    static Ostrel::Touch RwGameAssistantInput_GetTouchRaw(int index);

    static inline std::optional<std::vector<SimuTouch>> m_simuTouches;
    static inline int m_mouseControlledTouchFingerId = -1;
    static inline Ostrel::Vector2 m_mouseControlledTouchBeginPos;
    static inline bool m_mouseControlledTouchHasMoved = false;
};

KT_HOST_TYPE(InputEx);
