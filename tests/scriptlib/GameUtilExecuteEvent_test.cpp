// "GameUtil.GetGameExecuteEvent": the UI's global execute event as an object
// handle, the same one on every call, to which a script's listener is added
// and which a UI event then reaches.
#include "luabridge/BridgeFixture.h"
#include "luabridge/LuaCFunction.h"
#include "luabridge/LuaOstrelEventHandler.h"
#include "luabridge/LuaStatic.h"
#include "platform/canvas/EventHandlers.h"
#include "platform/engine/SceneObject.h"
#include "scriptlib/GameLuaInterface.h"
#include "ui/EventTriggers.h"
#include "ui/ExecuteEventHook.h"

#include <gtest/gtest.h>

namespace
{

// Binds one function into Lua, hooks a script listener onto the event it returns and then fires UI
// events from C++. The full type list is registered so that the trigger component and the event
// object can both be handed to Lua. The listener has to be added before the events are executed,
// and the texts it collects in the global seen are checked last.
class GameUtilExecuteEventTest : public BridgeFixtureBase
{
protected:
    std::span<const HostType* const> RegisteredTypes() const override
    {
        return Lua_Register::RegistrationList();
    }
};

TEST_F(GameUtilExecuteEventTest, ScriptsListenToEveryUIEventThroughIt)
{
    // The function is bound as a plain global here, so the chunk calls it without the GameUtil
    // table.
    Register("GetGameExecuteEvent", &LuaCFunction<&GameLuaInterface::GetGameExecuteEvent>);
    Ostrel::SceneObject* obj = Ostrel::SceneObject::Create("Target");
    auto* trigger = obj->AddComponent<Ostrel::Events::SubmitTrigger>();
    LuaStatic::AddSceneObject2Lua(L, trigger);
    LuaDLL::lua_setglobal(L, "t");
    // The comparison makes a second call, whose handle must equal the first. The listener records
    // the event's name and whether the component it received is the trigger t.
    ASSERT_EQ(Run("local e = GetGameExecuteEvent() assert(e ~= nil and e == GetGameExecuteEvent()) "
                  "seen = {} t:AddOstrelEventListener(e, function(name, comp) "
                  "seen[#seen + 1] = name .. ':' .. tostring(comp == t) end)"),
              "ok");
    Ostrel::Events::BaseEventData data;
    Ostrel::Events::ExecuteEvents::Execute(obj, data, &Ostrel::Events::ExecuteEvents::SubmitHandler);
    // An event without a target still reaches the listener. There is no trigger to pass along
    // then, so the comparison gives "Cancel:false".
    Ostrel::Events::ExecuteEvents::Execute(nullptr, data, &Ostrel::Events::ExecuteEvents::CancelHandler);
    EXPECT_EQ(Run("assert(table.concat(seen, ' ') == 'Submit:true Cancel:false', table.concat(seen, ' '))"),
              "ok");
}

} // namespace
