// The assistant's per-frame input states, its key map, the Lua delivery of
// chosen messages, the cursor messages and the mouse-controlled touch.
#include "ui/RwGameAssistantInput.h"

#include "luabridge/LuaDLL.h"
#include "luabridge/LuaProtectedCall.h"
#include "luabridge/LuaState.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Input.h"
#include "platform/engine/Screen.h"
#include "platform/engine/ScreenKeyboard.h"
#include "platform/engine/Time.h"
#include "ui/InputEx.h"

#include <algorithm>
#include <exception>

namespace RWGameAssistant
{

namespace
{

// An index outside the array reads as false. The sign is tested before the cast, because a
// negative int would become a huge size_t: with N = 1000, both -1 and 1000 give false.
template <std::size_t N> bool StateOf(const std::array<bool, N>& states, int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < N && states[static_cast<std::size_t>(index)];
}

// No root is taken, so callers compare with a squared limit: offsets of 30 and 40 give 2500, below
// 80 * 80 = 6400.
float SquaredDistance(const Ostrel::Vector2& a, const Ostrel::Vector2& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

} // namespace

RwGameAssistantInput& RwGameAssistantInput::Instance()
{
    static RwGameAssistantInput instance;
    return instance;
}

RwGameAssistantInput::~RwGameAssistantInput()
{
    m_rawInput.Stop();
}

// Turns the code of a key message into an index of the key state arrays: 30 becomes 97.
// UpdateOneKeyState indexes with the result unchecked, so a new entry must stay within 0 to
// KeyStateCount - 1.
const std::map<int, int>& RwGameAssistantInput::RWGA2OstrelKeyCodeMap()
{
    static const std::map<int, int> s_map = {
        {14, 8},    {15, 9},    {28, 13},   {0, 19},    {158, 27},  {57, 32},   {40, 39},   {51, 44},
        {12, 45},   {52, 46},   {53, 47},   {11, 48},   {2, 49},    {3, 50},    {4, 51},    {5, 52},
        {6, 53},    {7, 54},    {8, 55},    {9, 56},    {10, 57},   {39, 59},   {13, 61},   {26, 91},
        {43, 92},   {27, 93},   {41, 96},   {30, 97},   {48, 98},   {46, 99},   {32, 100},  {18, 101},
        {33, 102},  {34, 103},  {35, 104},  {23, 105},  {36, 106},  {37, 107},  {38, 108},  {50, 109},
        {49, 110},  {24, 111},  {25, 112},  {16, 113},  {19, 114},  {31, 115},  {20, 116},  {22, 117},
        {47, 118},  {17, 119},  {45, 120},  {21, 121},  {44, 122},  {111, 127}, {98, 267},  {55, 268},
        {74, 269},  {78, 270},  {103, 273}, {108, 274}, {106, 275}, {105, 276}, {110, 277}, {102, 278},
        {107, 279}, {104, 280}, {109, 281}, {59, 282},  {60, 283},  {61, 284},  {62, 285},  {63, 286},
        {64, 287},  {65, 288},  {66, 289},  {67, 290},  {88, 293},  {69, 300},  {58, 301},  {70, 302},
        {42, 304},  {97, 305},  {29, 306},  {56, 308},
    };
    return s_map;
}

void RwGameAssistantInput::Start()
{
    if (m_isActive)
        return;
    m_rawInput.Start();
    m_isActive = true;
}

void RwGameAssistantInput::Stop()
{
    if (!m_isActive)
        return;
    m_isActive = false;
    m_rawInput.Stop();
    // Messages still queued are not applied any more, and a key-up may be among them, so what is
    // held is cleared here.
    ReleaseAll();
}

void RwGameAssistantInput::Reset()
{
    // Stopping first ends the reader thread, so nothing is queued while the states are being
    // cleared.
    Stop();
    m_thisFrameKeyStates.fill(false);
    m_lastFrameKeyStates.fill(false);
    m_thisFrameMouseButtonStates.fill(false);
    m_lastFrameMouseButtonStates.fill(false);
    m_anyKey = m_anyKeyDown = m_anyKeyLastFrame = false;
    m_mouseDisplayCounter = 0;
    m_touchBeginData.clear();
    m_mouseLeftDownData = NoPress();
    m_mousePosition = {};
    m_mouseWheelDelta = 0;
    m_performanceData.clear();
    m_receivedMessages.clear();
    // This also empties the reader's queue, except for a connection end, and lets later messages
    // through again.
    m_rawInput.SetPause(false);
}

// Clears this frame's states alone. The last frame's stay, so a key held when the connection ends
// reads as GetKeyUp in that frame.
void RwGameAssistantInput::ReleaseAll()
{
    m_thisFrameKeyStates.fill(false);
    m_thisFrameMouseButtonStates.fill(false);
}

void RwGameAssistantInput::OnApplicationPause(bool paused)
{
    if (m_isActive)
        m_rawInput.SetPause(paused);
}

int RwGameAssistantInput::RegisterNewMessageType(std::string_view name, MessageParamFormat format)
{
    return m_rawInput.RegisterNewMessageType(name, format);
}

void RwGameAssistantInput::EnableMessageHandlerForLua(int type, bool enabled)
{
    if (enabled)
        m_messageHandlerForLuaSet.insert(type);
    else
        m_messageHandlerForLuaSet.erase(type);
}

bool RwGameAssistantInput::SendMessage(const SentMessage& message)
{
    // Connected is asked first because SendData logs an error when no pipe is open; without a
    // connection the answer is a quiet false.
    return m_isActive && m_rawInput.Connected() && m_rawInput.SendMessage(message);
}

bool RwGameAssistantInput::SendRawMessage(std::string_view text)
{
    return m_isActive && m_rawInput.Connected() && m_rawInput.SendData(text);
}

int RwGameAssistantInput::ShowCursor(bool show)
{
    if (SendMessage({SentMessageType::ShowCursor, show ? 1 : 0, 0}))
        m_mouseDisplayCounter = show ? 0 : -1;
    return m_mouseDisplayCounter;
}

bool RwGameAssistantInput::SetCursorPos(int x, int y)
{
    return SendMessage({SentMessageType::SetCursorPos, x, y});
}

void RwGameAssistantInput::ProcessInputEveryFrame()
{
    if (!m_isActive)
        return;
    // The snapshot must come before the messages: GetKeyDown and GetKeyUp compare the two arrays,
    // and a copy made afterwards would hide every change.
    m_lastFrameKeyStates = m_thisFrameKeyStates;
    m_lastFrameMouseButtonStates = m_thisFrameMouseButtonStates;
    m_mouseWheelDelta = 0;

    // Drained also between connections, so that the messages of a
    // connection that ended and its release apply at once.
    m_rawInput.GetMessages(m_receivedMessages);
    for (const ReceivedMessage& message : m_receivedMessages)
    {
        // Applied before delivery, so a Lua handler runs with the states already updated.
        ApplyMessage(message);
        if (message.type >= 0 && m_messageHandlerForLuaSet.count(message.type) != 0)
            DeliverToLua(message);
    }

    if (Ostrel::ScreenKeyboard::Visible())
    {
        // While the on-screen keyboard shows, keys read as up. Their last states are cleared too,
        // so no GetKeyUp follows; a mouse button held until now does read as GetMouseButtonUp.
        m_thisFrameKeyStates.fill(false);
        m_lastFrameKeyStates.fill(false);
        m_thisFrameMouseButtonStates.fill(false);
    }

    bool any = false;
    bool anyNew = false;
    for (std::size_t i = 0; i < m_thisFrameKeyStates.size(); ++i)
    {
        any = any || m_thisFrameKeyStates[i];
        anyNew = anyNew || (m_thisFrameKeyStates[i] && !m_lastFrameKeyStates[i]);
    }
    for (std::size_t i = 0; i < m_thisFrameMouseButtonStates.size(); ++i)
    {
        any = any || m_thisFrameMouseButtonStates[i];
        anyNew = anyNew || (m_thisFrameMouseButtonStates[i] && !m_lastFrameMouseButtonStates[i]);
    }
    m_anyKey = any;
    // A further key pressed while another is held does not count: anyNew is true then, but
    // m_anyKeyLastFrame blocks it.
    m_anyKeyDown = anyNew && !m_anyKeyLastFrame;
    m_anyKeyLastFrame = m_anyKey;

    // Comes last because it asks GetMouseButtonDown and GetMousePosition, which need this frame's
    // messages applied.
    ProcessUITouchEveryFrame();
}

void RwGameAssistantInput::ApplyMessage(const ReceivedMessage& message)
{
    // The reader queues this type itself when it closes a pipe. That connection can send no more
    // key-ups, so everything held is released.
    if (message.type == RwGameAssistantRawInput::ConnectionEndedType)
    {
        ReleaseAll();
        return;
    }
    switch (static_cast<ReceivedMessageType>(message.type))
    {
    case ReceivedMessageType::KeyDown:
    case ReceivedMessageType::SysKeyDown:
        // Plain and system key messages share one state, so a SysKeyUp also ends a KeyDown.
        UpdateOneKeyState(message.arg1, true);
        break;
    case ReceivedMessageType::KeyUp:
    case ReceivedMessageType::SysKeyUp:
        UpdateOneKeyState(message.arg1, false);
        break;
    case ReceivedMessageType::LButtonDown:
        UpdateOneMouseButtonState(0, true);
        break;
    case ReceivedMessageType::LButtonUp:
        UpdateOneMouseButtonState(0, false);
        break;
    case ReceivedMessageType::RButtonDown:
        UpdateOneMouseButtonState(1, true);
        break;
    case ReceivedMessageType::RButtonUp:
        UpdateOneMouseButtonState(1, false);
        break;
    case ReceivedMessageType::MButtonDown:
        UpdateOneMouseButtonState(2, true);
        break;
    case ReceivedMessageType::MButtonUp:
        UpdateOneMouseButtonState(2, false);
        break;
    case ReceivedMessageType::MouseMove:
        UpdateMousePosition(message.arg1, message.arg2);
        break;
    case ReceivedMessageType::MouseWheel:
        UpdateMouseWheelValue(message.arg3);
        break;
    // Unknown messages and types registered at run time change no state here, but can still reach
    // Lua.
    default:
        break;
    }
}

// Calls the global with the type first, then one text or three integers: "KEYDOWN:30" arrives as
// (1, 30, 0, 0). An unknown message has the format Invalid and passes its type alone.
void RwGameAssistantInput::DeliverToLua(const ReceivedMessage& message)
{
    if (!wLua::L)
        return;
    LuaState& lua = *wLua::L;
    lua_State* L = lua.L();
    // Reserves room for the function and up to four arguments, since the pushes below do not check
    // for space.
    if (L == nullptr || !LuaDLL::lua_checkstack(L, 10))
        return;
    const int height = LuaDLL::lua_gettop(L);
    try
    {
        LuaProtectedGetGlobal(L, "OnRwGameAssistInputMessage");
    }
    catch (const std::exception& error)
    {
        // Going back to the noted height drops whatever the failed lookup left, so the stack stays
        // balanced for other users of this state.
        LuaDLL::lua_settop(L, height);
        Ostrel::EngineLog::LogError(std::string("LuaError: ") + error.what());
        return;
    }
    if (!LuaDLL::lua_isfunction(L, -1))
    {
        LuaDLL::lua_pop(L, 1);
        return;
    }
    LuaDLL::lua_pushinteger(L, message.type);
    int nArgs = 1;
    if (message.paramFormat == MessageParamFormat::String)
    {
        const std::string* text = message.data.get();
        // Passing the length keeps zero bytes inside the text. A null text becomes an empty
        // string, so the handler still gets two arguments.
        LuaDLL::lua_pushlstring(L, text != nullptr ? text->data() : "",
                                text != nullptr ? static_cast<int>(text->size()) : 0);
        nArgs = 2;
    }
    else if (message.paramFormat == MessageParamFormat::Integers)
    {
        LuaDLL::lua_pushinteger(L, message.arg1);
        LuaDLL::lua_pushinteger(L, message.arg2);
        LuaDLL::lua_pushinteger(L, message.arg3);
        nArgs = 4;
    }
    lua.Call(nArgs);
}

bool RwGameAssistantInput::GetKey(int code) const
{
    return StateOf(m_thisFrameKeyStates, code);
}

// Compares with the snapshot of ProcessInputEveryFrame, so the answer stays the same until that
// runs again.
bool RwGameAssistantInput::GetKeyDown(int code) const
{
    return StateOf(m_thisFrameKeyStates, code) && !StateOf(m_lastFrameKeyStates, code);
}

bool RwGameAssistantInput::GetKeyUp(int code) const
{
    return StateOf(m_lastFrameKeyStates, code) && !StateOf(m_thisFrameKeyStates, code);
}

bool RwGameAssistantInput::GetMouseButton(int button) const
{
    return StateOf(m_thisFrameMouseButtonStates, button);
}

bool RwGameAssistantInput::GetMouseButtonDown(int button) const
{
    return StateOf(m_thisFrameMouseButtonStates, button) && !StateOf(m_lastFrameMouseButtonStates, button);
}

bool RwGameAssistantInput::GetMouseButtonUp(int button) const
{
    return StateOf(m_lastFrameMouseButtonStates, button) && !StateOf(m_thisFrameMouseButtonStates, button);
}

Ostrel::Vector3 RwGameAssistantInput::GetMousePosition() const
{
    // The extra 1 keeps the flip on the pixel grid: with a height of 1080, raw y 0 becomes 1079
    // and raw y 1079 becomes 0.
    return {m_mousePosition.x, static_cast<float>(Ostrel::Screen::Height()) - m_mousePosition.y - 1.0f, 0.0f};
}

Ostrel::Vector3 RwGameAssistantInput::GetMousePositionRaw() const
{
    return {m_mousePosition.x, m_mousePosition.y, 0.0f};
}

Ostrel::Vector2 RwGameAssistantInput::GetMouseScrollDelta() const
{
    // The integer division comes before the cast and drops partial steps: 240 gives 2, 60 gives 0
    // and -180 gives -1.
    return {0.0f, static_cast<float>(m_mouseWheelDelta / 120)};
}

std::string RwGameAssistantInput::GetPerformanceData()
{
    // The first text that is not empty is kept, so later reports from the reader do not show until
    // Reset; while the cache is empty, each call asks the reader again.
    if (m_performanceData.empty())
        m_performanceData = m_rawInput.PerformanceData();
    return m_performanceData;
}

void RwGameAssistantInput::UpdateOneKeyState(int rwgaKeyCode, bool down)
{
    const auto& map = RWGA2OstrelKeyCodeMap();
    const auto found = map.find(rwgaKeyCode);
    if (found == map.end())
    {
        Ostrel::EngineLog::LogError("RwGameAssistantInput: Invalid rwgaKeyCode: " +
                                    std::to_string(rwgaKeyCode));
        return;
    }
    m_thisFrameKeyStates[static_cast<std::size_t>(found->second)] = down;
}

void RwGameAssistantInput::UpdateOneMouseButtonState(int button, bool down)
{
    if (button >= 0 && button < MouseButtonStateCount)
        m_thisFrameMouseButtonStates[static_cast<std::size_t>(button)] = down;
}

void RwGameAssistantInput::UpdateMousePosition(int x, int y)
{
    m_mousePosition = {static_cast<float>(x), static_cast<float>(y)};
}

void RwGameAssistantInput::UpdateMouseWheelValue(int delta)
{
    // One frame may bring several wheel messages, so they add up. Unsigned arithmetic wraps on
    // overflow, where signed addition would be undefined.
    m_mouseWheelDelta =
        static_cast<int>(static_cast<unsigned>(m_mouseWheelDelta) + static_cast<unsigned>(delta));
}

void RwGameAssistantInput::UpdatePerformanceData(std::string text)
{
    m_performanceData = std::move(text);
}

// Touch and button press may arrive in either order, so there are two searches: new touches
// against the recorded press, then a new press against the recorded touch beginnings.
void RwGameAssistantInput::ProcessUITouchEveryFrame()
{
    const int frame = Ostrel::Time::FrameCount();
    const std::vector<Ostrel::Touch>& touches = Ostrel::Input::Touches();
    for (const Ostrel::Touch& touch : touches)
    {
        if (touch.phase == Ostrel::TouchPhase::Began)
            m_touchBeginData[touch.fingerId] = {frame, touch.position};
        else if (touch.phase == Ostrel::TouchPhase::Ended || touch.phase == Ostrel::TouchPhase::Canceled)
            m_touchBeginData.erase(touch.fingerId);
    }

    const float threshold = static_cast<float>(MouseTouchDistanceThreshold);
    // Both searches share this limit. It starts at 6400 by default and shrinks to the nearest
    // match, so a later candidate must be strictly closer to replace it.
    float best = threshold * threshold;
    // With the default of 1, frame 10 accepts frames 10 and 9. The wider type keeps the
    // subtraction from overflowing, and the -1000 of NoPress is too old even at frame 0.
    const auto recent = [](int now, int then)
    { return static_cast<long long>(now) - then <= static_cast<long long>(RecentTouchFrameCount); };
    for (const Ostrel::Touch& touch : touches)
    {
        // This frame's press is not stored yet, so new touches are measured against a press from
        // an earlier frame.
        if (touch.phase != Ostrel::TouchPhase::Began || !recent(frame, m_mouseLeftDownData.frameCount))
            continue;
        const float distance = SquaredDistance(touch.position, m_mouseLeftDownData.position);
        if (distance < best)
        {
            InputEx::SetMouseControlledTouch(TouchEx(touch));
            best = distance;
        }
    }

    if (GetMouseButtonDown(0))
    {
        // Touches are compared with the flipped position, not the raw one. It is the position
        // after all of this frame's messages, so a move queued behind the press counts too.
        const Ostrel::Vector3 mouse = GetMousePosition();
        m_mouseLeftDownData = {frame, {mouse.x, mouse.y}};
        for (const auto& [fingerId, begin] : m_touchBeginData)
        {
            if (!recent(frame, begin.frameCount))
                continue;
            const float distance = SquaredDistance(begin.position, m_mouseLeftDownData.position);
            if (distance >= best)
                continue;
            // The record holds just the beginning, while TouchEx needs the whole touch, so the
            // finger is looked up again; one that is no longer listed cannot be chosen.
            const auto current =
                std::find_if(touches.begin(), touches.end(),
                             [id = fingerId](const Ostrel::Touch& t) { return t.fingerId == id; });
            if (current != touches.end())
            {
                InputEx::SetMouseControlledTouch(TouchEx(*current));
                best = distance;
            }
        }
    }

    // -1 means that no touch is controlled. An ended touch stays controlled while it is still
    // listed and is cleared in the first frame without its finger.
    const int controlled = InputEx::MouseControlledTouchFingerId();
    if (controlled != -1 &&
        std::none_of(touches.begin(), touches.end(),
                     [controlled](const Ostrel::Touch& t) { return t.fingerId == controlled; }))
        InputEx::ClearMouseControlledTouch();
}

} // namespace RWGameAssistant
