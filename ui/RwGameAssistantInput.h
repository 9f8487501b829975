// RwGameAssistantInput: the PC game assistant's raw keyboard and mouse on
// the main thread. Once a frame, while started, it drains the messages of
// its pipe reader (RwGameAssistantRawInput) into per-frame key,
// mouse-button, mouse-position and wheel states, which InputEx answers from
// while the input is active; it hands chosen message types to the Lua global
// OnRwGameAssistInputMessage and picks the engine touch that the
// assistant's mouse drives. When a connection ends or the input stops,
// everything the assistant held down is released. Nothing in the client
// starts it. Main thread only (the pipe reader has its own thread).
#pragma once

#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"
#include "ui/RwGameAssistantMessages.h"
#include "ui/RwGameAssistantRawInput.h"

#include <array>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace RWGameAssistant
{

class RwGameAssistantInput
{
public:
    // A touch is the mouse's when it begins closer than this many pixels to
    // the assistant's left-button press and at most this many frames apart.
    static inline int MouseTouchDistanceThreshold = 80;
    static inline int RecentTouchFrameCount = 1;

    static constexpr int KeyStateCount = 1000;
    static constexpr int MouseButtonStateCount = 10;

    // Made on first use, with its pipe reader; stopped at process exit.
    static RwGameAssistantInput& Instance();

    bool IsActive() const { return m_isActive; }
    // Starts the pipe reader and becomes active; nothing while active.
    void Start();
    // Becomes inactive, stops the pipe reader and releases every key and
    // button; nothing while inactive.
    void Stop();

    // Stops, then sets every per-frame state, the cursor counter, the cached
    // performance text and the mouse's press back to their first values (the
    // type table and the Lua set stay).
    void Reset();

    void ProcessInputEveryFrame();
    void OnApplicationPause(bool paused);

    int RegisterNewMessageType(std::string_view name, MessageParamFormat format);
    void EnableMessageHandlerForLua(int type, bool enabled);

    // False unless active and connected.
    bool SendMessage(const SentMessage& message);
    bool SendRawMessage(std::string_view text);
    // The display counter after a sent show (0) or hide (-1); the stored
    // counter when nothing was sent.
    int ShowCursor(bool show);
    bool SetCursorPos(int x, int y);

    // By engine key code; codes outside the states read as not pressed.
    bool GetKey(int code) const;
    bool GetKeyDown(int code) const;
    bool GetKeyUp(int code) const;
    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;
    bool GetAnyKey() const { return m_anyKey; }
    bool GetAnyKeyDown() const { return m_anyKeyDown; }
    // Origin bottom left.
    Ostrel::Vector3 GetMousePosition() const;
    // As received, origin top left.
    Ostrel::Vector3 GetMousePositionRaw() const;
    // (0, the frame's wheel sum / 120).
    Ostrel::Vector2 GetMouseScrollDelta() const;
    std::string GetPerformanceData();

    // The state changes of the messages. A key code missing from the key map
    // logs "RwGameAssistantInput: Invalid rwgaKeyCode: CODE".
    void UpdateOneKeyState(int rwgaKeyCode, bool down);
    void UpdateOneMouseButtonState(int button, bool down);
    void UpdateMousePosition(int x, int y);
    void UpdateMouseWheelValue(int delta);
    void UpdatePerformanceData(std::string text);

    // The assistant's key codes (the kernel's input-event codes) to engine
    // key codes; 84 entries.
    static const std::map<int, int>& RWGA2OstrelKeyCodeMap();

    RwGameAssistantRawInput& RawInput() { return m_rawInput; }

    // Chooses and clears the mouse-controlled touch of InputEx.
    void ProcessUITouchEveryFrame();

private:
    RwGameAssistantInput() = default;
    ~RwGameAssistantInput();

    // A press long before any frame.
    static PointerDownData NoPress() { return {-1000, {}}; }
    void ApplyMessage(const ReceivedMessage& message);
    void ReleaseAll();
    static void DeliverToLua(const ReceivedMessage& message);

    std::array<bool, KeyStateCount> m_thisFrameKeyStates{};
    std::array<bool, KeyStateCount> m_lastFrameKeyStates{};
    std::array<bool, MouseButtonStateCount> m_thisFrameMouseButtonStates{};
    std::array<bool, MouseButtonStateCount> m_lastFrameMouseButtonStates{};
    bool m_anyKey = false;
    bool m_anyKeyDown = false;
    bool m_anyKeyLastFrame = false;
    int m_mouseDisplayCounter = 0;
    std::map<int, PointerDownData> m_touchBeginData;
    PointerDownData m_mouseLeftDownData = NoPress();
    Ostrel::Vector2 m_mousePosition;
    int m_mouseWheelDelta = 0;
    std::string m_performanceData;
    std::vector<ReceivedMessage> m_receivedMessages;
    RwGameAssistantRawInput m_rawInput;
    bool m_isActive = false;
    std::set<int> m_messageHandlerForLuaSet;
};

} // namespace RWGameAssistant
