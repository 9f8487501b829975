// KTInputCtrl: the input controller that the game core owns and ticks
// every frame. It turns the frame's touches (on the desktop build, the
// three mouse buttons as finger ids -1, -2 and -3; the middle one never
// counts) into up to five touch slots, keeps touches that began over the UI
// away from the game world until they end, tells the scripts about a first
// touch's begin through the Lua call OnClickScreen(position), tracks the
// idle time and ticks the current input filter. The game core hands in
// whether this is the desktop build and the entry's debug-touch record,
// since they live above the UI. Main thread only.
#pragma once

#include "platform/canvas/GraphicRaycaster.h"
#include "ui/KTInputFilter.h"
#include "ui/Touch3.h"

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <vector>

struct lua_State;

class KTInputCtrl
{
public:
    static constexpr int MaxTouchCount = 5;

    KTInputCtrl() = default;
    ~KTInputCtrl();
    KTInputCtrl(const KTInputCtrl&) = delete;
    KTInputCtrl& operator=(const KTInputCtrl&) = delete;

    // What the game core hands in: whether the build is the desktop one,
    // and the entry's record of the frame's first touch or button. Either
    // may be empty (not the desktop; nothing recorded).
    void SetHostHooks(std::function<bool()> isDesktop, std::function<void()> onDebugTouch);

    // Fresh slots; makes the main filter current unless it already is.
    // Answers whether a filter is current.
    bool Init();
    // Fills the slots, then ticks the current filter unless DisableCurFilter
    // and answers its result (true without a filter).
    bool Tick(float deltaTime);

    // Replaces the filter unless it has that type already (none counts as
    // type 0); answers whether a new one was made.
    bool SetCurFilter(e_InputFilter_Type type);
    // Makes the given filter current (null: none).
    void SetCurFilter(std::unique_ptr<KTInputFilter> filter) { m_curFilter = std::move(filter); }
    std::unique_ptr<KTInputFilter> CreateFilter(e_InputFilter_Type type);
    bool InitFilter();
    e_InputFilter_Type CurFilterType() const;
    KTInputFilter* CurFilter() const { return m_curFilter.get(); }

    bool OnLeaveGameWorld();

    // Pointer touch.FingerId() over a UI object, or its position over one.
    bool IsTouchOnUI(const Touch3& touch) const;
    // A UI hit at the screen point on layer "UI" (5) or "UI_Forever" (13).
    static bool IsPointerPositionOnUI(float x, float y);
    // The current event system's ray-cast of every UI hit at the point into
    // results (cleared first; left empty without an event system).
    static void TouchRayCast(float x, float y, std::vector<Ostrel::Events::RaycastResult>& results);

    int TouchCount() const { return m_iTouchCount; }
    // Clamped to 0..MaxTouchCount.
    void SetTouchCount(int count);
    bool IsDesktop() const { return m_isDesktop && m_isDesktop(); }

    // The logged call of the Lua global name with the arguments pushArgs
    // pushes (answering their count); a failure to push is logged too.
    static void CallLuaGlobal(const char* name, const std::function<int(lua_State*)>& pushArgs);

    std::array<TouchState, MaxTouchCount> TouchStates{};
    bool DisableCurFilter = false;
    float IdleTime = 0.0f;

private:
    void TickTouchStates(float deltaTime);
    void UpdateMouseTouch();
    // Takes a touch unless it belongs to the UI; clickable: a Began touch
    // calls OnClickScreen. isUIBegin: the touch begins over the UI.
    void TakeTouch(const Touch3& touch, bool isUIBegin, bool clickable);
    void FillNextSlot(const Touch3& touch);

    int m_iTouchCount = 0;
    std::unique_ptr<KTInputFilter> m_curFilter;
    std::array<bool, 3> m_hasMouseTouches{};
    std::array<Touch3, 3> m_mouseTouches3{};
    std::set<int> m_uiTouchSet;
    std::function<bool()> m_isDesktop;
    std::function<void()> m_onDebugTouch;
    static inline std::vector<Ostrel::Events::RaycastResult> s_raycastResult;
};
