// KTInputFilter and KTHPInputFilter: what the input controller ticks after
// it has filled its touch slots. The base answers true and knows the main
// camera; the main filter turns a lone finger's (or mouse button's)
// horizontal drag into the Lua call OnDragScreen(dx, button, ended) and a
// tap into a physics ray from the main camera, calling OnClickCollider with
// the scene object of a hit collider on layer 1 or above. Off the desktop,
// holding the Insert key makes a simulated finger at the mouse every two
// seconds. Main thread only.
#pragma once

#include "luabridge/HostType.h"
namespace Ostrel
{
class Camera;
}

class KTInputCtrl;

enum class e_InputFilter_Type : int
{
    INPUTFILTER_TYPE_INVALID = 0,
    INPUTFILTER_TYPE_HP = 1,
};

class KTInputFilter
{
public:
    KTInputFilter(e_InputFilter_Type type, KTInputCtrl& ctrl) : Type(type), Ctrl(ctrl) {}
    virtual ~KTInputFilter() = default;
    KTInputFilter(const KTInputFilter&) = delete;
    KTInputFilter& operator=(const KTInputFilter&) = delete;

    virtual bool Tick(float /*deltaTime*/) { return true; }
    // The main camera, null when none.
    static Ostrel::Camera* Cam();

    const e_InputFilter_Type Type;
    KTInputCtrl& Ctrl;
};

class KTHPInputFilter : public KTInputFilter
{
public:
    explicit KTHPInputFilter(KTInputCtrl& ctrl) : KTInputFilter(e_InputFilter_Type::INPUTFILTER_TYPE_HP, ctrl)
    {
    }

    bool Tick(float deltaTime) override;

    // Settings the scripts may read and set; the client reads neither.
    static inline float MouseWheelDeltaMoveFactor = 0.5f;
    static inline float ZoomTouchesMaxIntervalTime = 0.5f;

private:
    void UpdateToHandleInput();
    void UpdateKeyboardInput();

    bool m_touchHasBegun = false;
    float m_fFingerGenerateLastTime = 0.0f;
};

KT_HOST_TYPE(KTHPInputFilter);
