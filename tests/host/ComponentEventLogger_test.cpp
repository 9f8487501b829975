// The component event log: the seven events with the object's path and
// transform id, the parent's path in the parent change, and the Lua
// traceback appended while a Lua state exists.
#include "host/ComponentEventLogger.h"

#include "luabridge/LuaState.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Transform.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

// The logger under test writes its events as warnings, which the engine fixture gathers in m_logs;
// the tests change an object and compare the warnings that each change caused.
class ComponentEventLoggerTest : public EngineTesting::EngineFixture
{
protected:
    // Returns the warnings in the order logged and empties the whole log, other message types
    // included, so that the next call sees only what happened since this one.
    std::vector<std::string> Warnings()
    {
        std::vector<std::string> lines;
        for (const EngineTesting::LoggedMessage& m : m_logs)
        {
            if (m.type == Ostrel::LogType::Warning)
                lines.push_back(m.condition);
        }
        m_logs.clear();
        return lines;
    }
};

TEST_F(ComponentEventLoggerTest, LogsItsEventsWithPathAndTransformId)
{
    Ostrel::SceneObject* parent = Ostrel::SceneObject::Create("Parent");
    Ostrel::SceneObject* obj = Ostrel::SceneObject::Create("Watched");
    obj->AddComponent<ComponentEventLogger>();
    // This is the id of the transform, not of the scene object. It stays the same when the object
    // moves, so only the path in front of it changes below.
    const std::string id = std::to_string(obj->GetTransform()->GetInstanceId());
    const std::string self = "Watched(" + id + "): ";
    // Both events come from within AddComponent, before any frame has run; Start has to wait for
    // the first frame.
    EXPECT_EQ(Warnings(), (std::vector<std::string>{self + "Awake", self + "OnEnable"}));

    RunFrames(1);
    EXPECT_EQ(Warnings(), (std::vector<std::string>{self + "Start"}));

    obj->GetTransform()->SetParent(parent->GetTransform());
    // The path is read after the move, so the event about the new parent already carries it.
    const std::string moved = "Parent/Watched(" + id + "): ";
    EXPECT_EQ(Warnings(),
              (std::vector<std::string>{moved + "OnTransformParentChanged: Parent(" +
                                        std::to_string(parent->GetTransform()->GetInstanceId()) + ")"}));

    // The child has no logger of its own, so the one warning comes from its new parent.
    Ostrel::SceneObject::Create("Kid")->GetTransform()->SetParent(obj->GetTransform());
    EXPECT_EQ(Warnings(), (std::vector<std::string>{moved + "OnTransformChildrenChanged"}));

    obj->GetTransform()->SetParent(nullptr);
    // Without a parent nothing follows the colon, but the space after it stays.
    EXPECT_EQ(Warnings(), (std::vector<std::string>{self + "OnTransformParentChanged: "}));

    obj->SetActive(false);
    EXPECT_EQ(Warnings(), (std::vector<std::string>{self + "OnDisable"}));
    obj->SetActive(true);
    // Destroying an active object disables it first. The log was not read after SetActive(true),
    // so that OnEnable is in the list too.
    Ostrel::Object::DestroyImmediate(obj);
    EXPECT_EQ(Warnings(),
              (std::vector<std::string>{self + "OnEnable", self + "OnDisable", self + "OnDestroy"}));
}

TEST_F(ComponentEventLoggerTest, AppendsTheLuaTracebackWhileAStateExists)
{
    // The state must exist before the component is added, because Awake is logged during
    // AddComponent.
    wLua::L = std::make_unique<LuaState>();
    Ostrel::SceneObject* obj = Ostrel::SceneObject::Create("Watched");
    obj->AddComponent<ComponentEventLogger>();
    const std::vector<std::string> lines = Warnings();
    // Dropped before the first assertion, which would leave the test on failure and let the global
    // state reach later tests.
    wLua::L.reset();
    ASSERT_FALSE(lines.empty());
    const std::string head = "Watched(" + std::to_string(obj->GetTransform()->GetInstanceId()) + "): Awake";
    // Searching backwards from position 0 matches only at the start, so the rest of the traceback
    // is left open.
    EXPECT_EQ(lines[0].rfind(head + "\nstack traceback:", 0), 0u) << lines[0];
}

} // namespace
