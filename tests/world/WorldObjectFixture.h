// Shared set-up of the world-object tests: a started game (0.25 s frames)
// whose Lua object "obj" prints every method call the component makes, and
// helpers that make scene objects with a bound component.
#pragma once

#include "host/TimerTestFixture.h"

#include "platform/engine/SceneObject.h"
#include "world/KTBehavior.h"
#include "world/KTObjectComponent.h"

#include <string>
#include <vector>

class WorldObjectFixture : public TimerTestFixture
{
protected:
    static constexpr const char* kLuaObject = R"(
obj = {}
function obj:OnMoveStyleChange(old, new) print("OnMoveStyleChange " .. old .. " " .. new) end
function obj:OnJumpingChange(j) print("OnJumpingChange " .. tostring(j)) end
function obj:GetModelRadius() print("GetModelRadius") return radius end
function obj:GetCursorID() print("GetCursorID") return cursor end
function obj:OnClickEx(t) print("OnClickEx " .. t) end
function obj:OnChangeRegion(id) print("OnChangeRegion " .. id) end
function obj:SetDistToHost(d) print("SetDistToHost " .. d) end
)";

    void SetUp() override
    {
        TimerTestFixture::SetUp();
        Run(kLuaObject);
        m_logs.clear();
    }

    void TearDown() override
    {
        for (Ostrel::SceneObject* obj : m_objects)
            Ostrel::Object::DestroyImmediate(obj);
        m_objects.clear();
        TimerTestFixture::TearDown();
    }

    // A scene object with a component, bound to the Lua object "obj" unless
    // bound is false.
    KTObjectComponent* MakeComponent(bool bound = true, const std::string& name = "Obj")
    {
        Ostrel::SceneObject* go = Ostrel::SceneObject::Create(name);
        m_objects.push_back(go);
        KTObjectComponent* component = go->AddComponent<KTObjectComponent>();
        if (bound)
            component->InitObjRef(Ref("obj"), false);
        return component;
    }

    // The Lua lines printed since the last call, the ticks left out.
    std::vector<std::string> Calls() { return Fired(); }

    // The engine log's errors and warnings since the last clear.
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> errors;
        for (const EngineTesting::LoggedMessage& m : m_logs)
        {
            if (m.type == Ostrel::LogType::Error || m.type == Ostrel::LogType::Warning ||
                m.type == Ostrel::LogType::Exception)
                errors.push_back(m.condition);
        }
        return errors;
    }

    std::vector<Ostrel::SceneObject*> m_objects;
};

// A behaviour type for tests: it records its callbacks and finishes after a
// given number of ticks (never when 0).
class TestBehavior : public KTBehavior
{
public:
    explicit TestBehavior(BehaviorType type, std::vector<std::string>* log, int ticksToFinish = 0)
        : KTBehavior(type), m_log(log), m_ticksToFinish(ticksToFinish)
    {
    }

    bool Tick(float /*tickTime*/) override
    {
        m_log->push_back(Name() + ".Tick");
        return m_ticksToFinish > 0 && --m_ticksToFinish == 0;
    }
    void OnAdded(bool replace) override
    {
        m_log->push_back(Name() + ".OnAdded " + (replace ? "true" : "false"));
    }
    void OnRemoved(bool replace) override
    {
        m_log->push_back(Name() + ".OnRemoved " + (replace ? "true" : "false"));
    }
    void OnAnimationModelChange() override { m_log->push_back(Name() + ".OnAnimationModelChange"); }

    std::string Name() const { return BehaviorTypeName(Type()) + std::to_string(m_serial); }
    void SetSerial(int serial) { m_serial = serial; }

private:
    std::vector<std::string>* m_log;
    int m_ticksToFinish;
    int m_serial = 0;
};
