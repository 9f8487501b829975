// The component base of the Lua event callbacks, and its Lua description.
#include "luabridge/LuaOstrelEventHandler.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Scene.h"

// Gives engine components a store for Lua callbacks that is made on first request and emptied on
// destruction. ClearAllInstance does the same emptying across the scenes, in two passes: it
// gathers the components, then clears them.
KT_BIND_CLASS(LuaOstrelEventHandler, Ostrel::Behaviour, "LuaOstrelEventHandler", true,
              LuaBind::Property<&LuaOstrelEventHandler::verionFlag_RemoveHandlerUnrefFixed, nullptr>(
                  "verionFlag_RemoveHandlerUnrefFixed"));

LuaOstrelEventHandlerImpl& LuaOstrelEventHandler::GetLuaOstrelEventHandlerImpl()
{
    if (m_impl == nullptr)
        m_impl = std::make_unique<LuaOstrelEventHandlerImpl>();
    return *m_impl;
}

void LuaOstrelEventHandler::OnDestroy()
{
    // Tests the pointer and does not call the getter, which would make a store just to empty it.
    if (m_impl != nullptr)
        m_impl->RemoveAllHandlers();
}

void LuaOstrelEventHandler::ClearAllInstance()
{
    std::vector<Ostrel::Scene*> scenes;
    for (int i = 0; i < Ostrel::Scenes::SceneCount(); ++i)
        scenes.push_back(Ostrel::Scenes::GetSceneAt(i));
    // A component gathered twice would do no harm, since the second RemoveAllHandlers finds no
    // callback map and returns.
    scenes.push_back(Ostrel::Scenes::PersistentScene());
    std::vector<LuaOstrelEventHandler*> handlers;
    for (Ostrel::Scene* scene : scenes)
    {
        for (Ostrel::SceneObject* root : scene->GetRootObjects())
        {
            for (auto* handler : root->GetComponentsInChildren<LuaOstrelEventHandler>(true))
                handlers.push_back(handler);
        }
    }
    // Collected first, so that the walk never sees a store change.
    for (LuaOstrelEventHandler* handler : handlers)
        handler->GetLuaOstrelEventHandlerImpl().RemoveAllHandlers();
}
