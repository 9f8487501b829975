// The component event log.
#include "host/ComponentEventLogger.h"

#include "host/OstrelDebugHelper.h"
#include "luabridge/LuaBind.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"

// Turns engine callbacks into warning lines in the engine log. Each override hands a short message
// to Log, which puts the object's path and transform id before it and, while a Lua state exists,
// swaps the line for a traceback built from it. Log is also bound for Lua, so scripts can write
// lines of the same form.
void ComponentEventLogger::Log(const std::string& message)
{
    Ostrel::SceneObject* object = GetSceneObject();
    std::string text = OstrelDebugHelper::FormatSceneObjectPath(object) + "(" +
                       std::to_string(object->GetTransform()->GetInstanceId()) + "): " + message;
    // The finished line goes in as the traceback's message; with no current state it is logged as
    // it stands.
    if (lua_State* L = wLua::Current())
        text = TextOrEmpty(LuaStatic::GetTraceBack(L, MakeKTString(text)));
    Ostrel::EngineLog::LogWarning(text);
}

void ComponentEventLogger::Awake()
{
    Log("Awake");
}

void ComponentEventLogger::Start()
{
    Log("Start");
}

void ComponentEventLogger::OnEnable()
{
    Log("OnEnable");
}

void ComponentEventLogger::OnDisable(Ostrel::DisableReason /*reason*/)
{
    Log("OnDisable");
}

void ComponentEventLogger::OnDestroy()
{
    Log("OnDestroy");
}

void ComponentEventLogger::OnTransformChildrenChanged()
{
    Log("OnTransformChildrenChanged");
}

void ComponentEventLogger::OnTransformParentChanged()
{
    const Ostrel::Transform* parent = GetTransform()->Parent();
    // A move to the scene root leaves no parent, so path and id are read in the other branch
    // alone.
    if (parent == nullptr)
        Log("OnTransformParentChanged: ");
    else
        Log("OnTransformParentChanged: " +
            OstrelDebugHelper::FormatSceneObjectPath(parent->GetSceneObject()) + "(" +
            std::to_string(parent->GetInstanceId()) + ")");
}

KT_BIND_CLASS(ComponentEventLogger, Ostrel::Behaviour, "ComponentEventLogger", true,
              LuaBind::Method<&ComponentEventLogger::Log>("Log"));
