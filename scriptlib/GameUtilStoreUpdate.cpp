// The app-store update functions of the "GameUtil" library: the store's
// update check and the store app's update; the answers reach the update
// flow through the SDK's messages.
#include "scriptlib/GameLuaInterface.h"
#include "update/ProgramUpdateNHB.h"

int GameLuaInterface::NHBCheckNeedUpdate(lua_State* /*L*/)
{
    ProgramUpdateNHB::CheckNeedUpdate();
    return 0;
}

int GameLuaInterface::NHBPopup(lua_State* /*L*/)
{
    ProgramUpdateNHB::StartSaveUpdate();
    return 0;
}
