// The controller's frame step: mouse buttons as touches, the touch slots,
// the UI-touch set, the idle time, the filter, and its Lua calls.
#include "ui/KTInputCtrl.h"

#include "luabridge/LuaDLL.h"
#include "luabridge/LuaProtectedCall.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "platform/canvas/EventSystem.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"
#include "ui/InputEx.h"

#include <algorithm>
#include <exception>
#include <string>

namespace
{

// Rebuilds the touch slots once a frame and then lets the current filter act on them. Tick first
// runs TickTouchStates, which sends mouse buttons and then the touches of InputEx through
// TakeTouch; that either drops a touch as the UI's or passes it to FillNextSlot. The filter holds
// a reference back to this controller and reads the slots and their count from it, so the slots
// must be filled before it ticks. The set of UI finger ids is the memory between frames that ties
// a touch's later phases to where it began.
constexpr int kUILayer = 5;
constexpr int kUIForeverLayer = 13;

// Without a current event system nothing counts as UI, so touches go on to the game world.
bool IsPointerOverUI(int pointerId)
{
    const Ostrel::Events::EventSystem* system = Ostrel::Events::EventSystem::Current();
    return system != nullptr && system->IsPointerOverGameObject(pointerId);
}

} // namespace

KTInputCtrl::~KTInputCtrl() = default;

void KTInputCtrl::SetHostHooks(std::function<bool()> isDesktop, std::function<void()> onDebugTouch)
{
    m_isDesktop = std::move(isDesktop);
    m_onDebugTouch = std::move(onDebugTouch);
}

bool KTInputCtrl::Init()
{
    TouchStates.fill(TouchState{});
    return InitFilter();
}

bool KTInputCtrl::InitFilter()
{
    // Without a filter the type reads INVALID, so this also covers the first start. A main filter
    // that is already current stays, together with its drag state.
    if (CurFilterType() != e_InputFilter_Type::INPUTFILTER_TYPE_HP)
    {
        m_curFilter = CreateFilter(e_InputFilter_Type::INPUTFILTER_TYPE_HP);
    }
    return m_curFilter != nullptr;
}

bool KTInputCtrl::Tick(float deltaTime)
{
    TickTouchStates(deltaTime);
    // The slots, the idle time and OnClickScreen have been dealt with by now, so DisableCurFilter
    // stops just the filter's own work.
    if (DisableCurFilter || !m_curFilter)
    {
        return true;
    }
    return m_curFilter->Tick(deltaTime);
}

bool KTInputCtrl::SetCurFilter(e_InputFilter_Type type)
{
    // False has two meanings here: the type was current already, or CreateFilter knows no such
    // type. In the second case the old filter is gone as well, since the null result replaces it.
    if (CurFilterType() == type)
    {
        return false;
    }
    m_curFilter = CreateFilter(type);
    return m_curFilter != nullptr;
}

std::unique_ptr<KTInputFilter> KTInputCtrl::CreateFilter(e_InputFilter_Type type)
{
    if (type == e_InputFilter_Type::INPUTFILTER_TYPE_HP)
    {
        return std::make_unique<KTHPInputFilter>(*this);
    }
    return nullptr;
}

e_InputFilter_Type KTInputCtrl::CurFilterType() const
{
    return m_curFilter ? m_curFilter->Type : e_InputFilter_Type::INPUTFILTER_TYPE_INVALID;
}

bool KTInputCtrl::OnLeaveGameWorld()
{
    DisableCurFilter = false;
    return true;
}

bool KTInputCtrl::IsTouchOnUI(const Touch3& touch) const
{
    const Ostrel::Vector2 position = touch.Position();
    // The event system is asked about the pointer id first; the ray-cast at the position runs only
    // if that says no, and it accepts hits on the two UI layers alone.
    return IsPointerOverUI(touch.FingerId()) || IsPointerPositionOnUI(position.x, position.y);
}

bool KTInputCtrl::IsPointerPositionOnUI(float x, float y)
{
    // The result buffer is static and shared by all callers, so each call overwrites the hits of
    // the one before.
    TouchRayCast(x, y, s_raycastResult);
    return std::any_of(s_raycastResult.begin(), s_raycastResult.end(),
                       [](const auto& hit)
                       {
                           // A hit without a scene object gets layer -1, which matches neither UI
                           // layer.
                           const int layer = hit.sceneObject != nullptr ? hit.sceneObject->Layer() : -1;
                           return layer == kUILayer || layer == kUIForeverLayer;
                       });
}

void KTInputCtrl::TouchRayCast(float x, float y, std::vector<Ostrel::Events::RaycastResult>& results)
{
    results.clear();
    if (const Ostrel::Events::EventSystem* system = Ostrel::Events::EventSystem::Current())
    {
        system->RaycastAll({x, y}, results);
    }
}

void KTInputCtrl::SetTouchCount(int count)
{
    // Only the number changes; slots at or beyond the count keep their old contents, so readers
    // must go by the count.
    m_iTouchCount = std::clamp(count, 0, MaxTouchCount);
}

void KTInputCtrl::UpdateMouseTouch()
{
    for (int button = 0; button < 3; ++button)
    {
        const bool down = InputEx::GetMouseButtonDown(button);
        const bool up = InputEx::GetMouseButtonUp(button);
        const bool held = InputEx::GetMouseButton(button);
        // On the release frame the button may no longer be held; counting up as well keeps it for
        // that frame, so its Ended phase still reaches TakeTouch.
        m_hasMouseTouches[button] = held || up;
        Touch3& touch = m_mouseTouches3[button];
        touch.isMoushTouch = true;
        touch.isUITouch = button == 2;
        // Buttons 0, 1 and 2 become ids -1, -2 and -3, well apart from the simulated fingers,
        // which start at -1000 and go down.
        touch.mouseTouch.fingerId = -1 - button;
        const Ostrel::Vector3 mouse = InputEx::MousePosition();
        touch.mouseTouch.position = {mouse.x, mouse.y};
        using Ostrel::TouchPhase;
        // The order matters: a frame that reports both down and held must give Began, not Moved. A
        // held button reads Moved even while the mouse rests.
        touch.mouseTouch.phase = down   ? TouchPhase::Began
                                 : up   ? TouchPhase::Ended
                                 : held ? TouchPhase::Moved
                                        : TouchPhase::Ended;
    }
}

void KTInputCtrl::TickTouchStates(float deltaTime)
{
    // The count doubles as the index of the next free slot, so it has to be zero before the first
    // TakeTouch.
    m_iTouchCount = 0;
    bool anyMouse = false;
    if (IsDesktop())
    {
        UpdateMouseTouch();
        for (int button = 0; button < 3 && m_iTouchCount < MaxTouchCount; ++button)
        {
            const Touch3& touch = m_mouseTouches3[button];
            if (!m_hasMouseTouches[button] || touch.isUITouch)
            {
                continue;
            }
            const bool isUIBegin = touch.Phase() == Ostrel::TouchPhase::Began && IsTouchOnUI(touch);
            TakeTouch(touch, isUIBegin, button == 0);
        }
        // This looks at all three buttons, so holding the middle one also keeps the idle time at
        // zero although it gets no slot.
        anyMouse =
            std::find(m_hasMouseTouches.begin(), m_hasMouseTouches.end(), true) != m_hasMouseTouches.end();
    }
    const int count = InputEx::TouchCount();
    if (m_onDebugTouch)
    {
        // The hook runs every frame, even with no touches. The count is already read and GetTouch
        // throws past the end, so the hook must not remove touches.
        m_onDebugTouch();
    }
    // Mouse buttons and touches share the five slots: with two buttons taken, at most three
    // touches fit.
    for (int index = 0; index < count && m_iTouchCount < MaxTouchCount; ++index)
    {
        Touch3 touch;
        touch.touch2 = InputEx::GetTouch(index);
        // Only a Began touch is tested against the UI; one that begins in the world and slides
        // over the UI later keeps its slot.
        const bool isUIBegin =
            touch.Phase() == Ostrel::TouchPhase::Began && IsPointerOverUI(touch.FingerId());
        TakeTouch(touch, isUIBegin, index == 0);
    }
    IdleTime = count > 0 || anyMouse ? 0.0f : IdleTime + deltaTime;
}

void KTInputCtrl::TakeTouch(const Touch3& touch, bool isUIBegin, bool clickable)
{
    const int fingerId = touch.FingerId();
    const Ostrel::TouchPhase phase = touch.Phase();
    if (isUIBegin)
    {
        // Example: finger 3 begins over a button and is stored here. Its Moved frames find the id
        // in the set and get no slot, and its Ended frame erases the id, again without a slot.
        m_uiTouchSet.insert(fingerId);
        return;
    }
    if (!m_uiTouchSet.contains(fingerId))
    {
        if (clickable && phase == Ostrel::TouchPhase::Began)
        {
            const Ostrel::Vector2 position = touch.Position();
            // The script is called before the slot is filled, so TouchCount does not include this
            // touch yet.
            CallLuaGlobal("OnClickScreen",
                          [position](lua_State* L)
                          {
                              LuaStatic::WriteVector2ToLua(L, position);
                              return 1;
                          });
        }
        FillNextSlot(touch);
        return;
    }
    // A touch that began over the UI: it leaves the set when it ends or is
    // canceled, so the next touch with its finger id counts again.
    if (phase == Ostrel::TouchPhase::Ended || phase == Ostrel::TouchPhase::Canceled)
    {
        m_uiTouchSet.erase(fingerId);
    }
}

void KTInputCtrl::FillNextSlot(const Touch3& touch)
{
    // The loops in TickTouchStates check the count against MaxTouchCount before each touch, which
    // keeps this index in range. Slots follow the order of the frame's touches, not finger ids.
    TouchState& slot = TouchStates[static_cast<size_t>(m_iTouchCount)];
    // Switch runs while the slot still holds its previous touch, and Update once the new one is
    // in. The filter relies on the resulting LastTouch, BeginTouch and HasMoved.
    slot.Switch();
    slot.ThisTouch = touch;
    slot.Update();
    SetTouchCount(m_iTouchCount + 1);
}

void KTInputCtrl::CallLuaGlobal(const char* name, const std::function<int(lua_State*)>& pushArgs)
{
    if (!wLua::L)
    {
        return;
    }
    LuaState& lua = *wLua::L;
    lua_State* L = lua.L();
    // The stack height is kept so that a failed push can drop whatever was already pushed, the
    // function included.
    const int height = LuaDLL::lua_gettop(L);
    int nArgs = 0;
    try
    {
        LuaProtectedGetGlobal(L, name);
        // The function lies below its arguments, and pushArgs must answer exactly how many it
        // pushed, as Call is given that number: 3 for OnDragScreen, 1 for OnClickScreen.
        nArgs = pushArgs(L);
    }
    catch (const std::exception& error)
    {
        LuaDLL::lua_settop(L, height);
        Ostrel::EngineLog::LogError(std::string("LuaError: ") + error.what());
        return;
    }
    lua.Call(nArgs);
}
