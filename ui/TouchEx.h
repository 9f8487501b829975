// SimuTouch and TouchEx: the touch records the input facade hands out. A
// SimuTouch is a simulated finger; a TouchEx wraps either an engine touch
// or a simulated one, and its properties read whichever it holds (a
// simulated touch is of the direct type).
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/Input.h"
#include "platform/engine/Vector2.h"

struct SimuTouch
{
    int fingerId = 0;
    Ostrel::Vector2 position;
    Ostrel::Vector2 deltaPosition;
    float deltaTime = 0.0f;
    int tapCount = 0;
    Ostrel::TouchPhase phase = Ostrel::TouchPhase::Began;
};

struct TouchEx
{
    TouchEx() = default;
    explicit TouchEx(const Ostrel::Touch& engineTouch) : touch(engineTouch) {}
    explicit TouchEx(const SimuTouch& simulated) : m_bSimuTouch(true), simuTouch(simulated) {}

    int FingerId() const { return m_bSimuTouch ? simuTouch.fingerId : touch.fingerId; }
    Ostrel::Vector2 Position() const { return m_bSimuTouch ? simuTouch.position : touch.position; }
    Ostrel::Vector2 DeltaPosition() const
    {
        return m_bSimuTouch ? simuTouch.deltaPosition : touch.deltaPosition;
    }
    float DeltaTime() const { return m_bSimuTouch ? simuTouch.deltaTime : touch.deltaTime; }
    int TapCount() const { return m_bSimuTouch ? simuTouch.tapCount : touch.tapCount; }
    Ostrel::TouchPhase Phase() const { return m_bSimuTouch ? simuTouch.phase : touch.phase; }
    Ostrel::TouchType Type() const { return m_bSimuTouch ? Ostrel::TouchType::Direct : touch.type; }
    bool IsSimuTouch() const { return m_bSimuTouch; }

    Ostrel::Touch touch{};
    bool m_bSimuTouch = false;
    SimuTouch simuTouch{};
};

KT_HOST_TYPE(SimuTouch);
KT_HOST_TYPE(TouchEx);
