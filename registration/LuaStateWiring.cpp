// Installation of the registration list and the script library.
#include "registration/LuaStateWiring.h"

#include "host/EntryPoint.h"
#include "host/EntryUpdateHost.h"
#include "host/KTGame.h"
#include "host/OstrelDebugHelper.h"
#include "luabridge/LuaOstrelEventHandlerImpl.h"
#include "luabridge/SceneObjectLuaHooks.h"
#include "net/KTGameSession.h"
#include "platform/canvas/UIBehaviour.h"
#include "platform/engine/Transform.h"
#include "scriptlib/GameLuaInterface.h"
#include "ui/ExecuteEventHook.h"
#include "update/UpdateHost.h"
#include "util/KTOstrelHelper.h"
#include "world/KTModelConfig.h"
#include "world/PlayUISound.h"

namespace
{

// Connects host functions and factories to the layers that call them through hooks: the Lua
// registration list and library, object paths and layers, the game session, updates, canvas events
// and template components.
void SetLayerInHierarchy(Ostrel::SceneObject& obj, int layer)
{
    KTOstrelHelper::SetComponentsLayer<Ostrel::Transform>(obj, layer, 0);
}

} // namespace

void LuaStateWiring::Install()
{
    Lua_Register::SetEntries(RegistrationEntries());
    EntryPoint::SetLuaLibraryInstaller(&GameLuaInterface::Register);
    SceneObjectLuaHooks::Install(&OstrelDebugHelper::FormatSceneObjectPath, &SetLayerInHierarchy);
    // The lambda reads AutoConnectTTL whenever the session asks, so later changes to the game's
    // value are seen.
    KTGameSession::SetHostHooks(
        {&KTGame::GenerateDeviceInfo, [] { return KTGame::Instance().AutoConnectTTL; }});
    UpdateHost::Install(std::make_shared<EntryUpdateHost>());
    // The two hooks form a pair: a store made with new by the first must be released through the
    // second, which deletes it with the full type known.
    Ostrel::Events::UIBehaviour::InstallLuaStoreHooks({[] { return new LuaOstrelEventHandlerImpl(); },
                                                       [](LuaOstrelEventHandlerImpl* store)
                                                       { delete store; }});
    ExecuteEventHook::Install();
    RegisterModelTemplateComponents();
    PlayUISound::RegisterTemplateComponent();
}
