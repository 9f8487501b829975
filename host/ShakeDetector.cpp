// The shake detection over the accelerometer readings.
#include "host/ShakeDetector.h"

#include "luabridge/LuaException.h"
#include "luabridge/LuaProtectedCall.h"
#include "luabridge/LuaState.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"

#include <cmath>

namespace
{

float SafeDelta(float deltaTime)
{
    return std::isfinite(deltaTime) && deltaTime > 0.0f ? deltaTime : 0.0f;
}

} // namespace

void ShakeDetector::Init()
{
    Ostrel::SceneObject::Create("ShakeDetector")->AddComponent<ShakeDetector>();
}

void ShakeDetector::SetParam(float shakeAccelerationThreshold, float shakeTimeThreshold, float shakeInterval)
{
    m_shakeAccelerationThreshold = shakeAccelerationThreshold;
    m_shakeTimeThreshold = shakeTimeThreshold;
    m_shakeInterval = shakeInterval;
}

void ShakeDetector::Update()
{
    for (const Ostrel::AccelerationEvent& sample : Ostrel::Input::AccelerationEvents())
        OnOneAccelerationEvent(sample);
}

void ShakeDetector::OnOneAccelerationEvent(const Ostrel::AccelerationEvent& reading)
{
    const Ostrel::AccelerationEvent sample{reading.acceleration, SafeDelta(reading.deltaTime)};
    float window = sample.deltaTime;
    for (const Ostrel::AccelerationEvent& queued : m_eventQueue)
        window += queued.deltaTime;
    // The oldest readings go until the window fits, but one is kept so that a slow frame still has
    // something to compare with. With a limit of 0.1 and three queued readings of 0.04 s plus a
    // new one, 0.16 drops to 0.12, then 0.08. The size cap ignores the window and makes room for
    // the push below.
    while ((window > m_shakeTimeThreshold && m_eventQueue.size() >= 2) ||
           m_eventQueue.size() >= MaxQueuedEvents)
    {
        window -= m_eventQueue.front().deltaTime;
        m_eventQueue.pop_front();
    }

    // Squared, to match SqrMagnitude without a square root.
    const float threshold = m_shakeAccelerationThreshold * m_shakeAccelerationThreshold;
    std::size_t visited = 0;
    for (const Ostrel::AccelerationEvent& queued : m_eventQueue)
    {
        ++visited;
        if ((queued.acceleration - sample.acceleration).SqrMagnitude() >= threshold)
        {
            // Removes the oldest readings up to and including the match, so they cannot cause a
            // second shake. The erase invalidates the loop's iterators, so the break below is
            // required.
            m_eventQueue.erase(m_eventQueue.begin(),
                               m_eventQueue.begin() + static_cast<std::ptrdiff_t>(visited));
            m_leftShakeInterval = m_shakeInterval;
            RaiseShakeEvent();
            break;
        }
    }

    m_eventQueue.push_back(sample);
    // Quiet time is paid with readings, the new one included: 0.18 s with readings of 0.05 s uses
    // up four of them. While it lasts the queue ends up empty, so nothing can match.
    while (m_leftShakeInterval > 0.0f && !m_eventQueue.empty())
    {
        m_leftShakeInterval -= m_eventQueue.front().deltaTime;
        m_eventQueue.pop_front();
    }
}

void ShakeDetector::RaiseShakeEvent()
{
    if (!wLua::L)
        return;
    LuaState& lua = *wLua::L;
    lua_State* L = lua.L();
    const int top = LuaDLL::lua_gettop(L);
    try
    {
        LuaProtectedGetGlobal(L, "OnShake");
        if (!LuaDLL::lua_isnil(L, -1))
            lua.Call(0);
    }
    catch (const LuaException& e)
    {
        Ostrel::EngineLog::LogError(std::string("LuaError: ") + e.what());
    }
    // Drops the nil left when OnShake is not defined, and whatever a failed call left behind.
    LuaDLL::lua_settop(L, top);
}
