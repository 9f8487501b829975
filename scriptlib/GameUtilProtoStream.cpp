// GetProtoStream of the "GameUtil" library: the body stream of a received
// protocol, which the scripts read and hand to the game session's login
// steps.
#include "luabridge/LuaStatic.h"
#include "net/vexo/CommonData.h"
#include "scriptlib/GameLuaInterface.h"

#include <stdexcept>

int GameLuaInterface::GetProtoStream(lua_State* L)
{
    auto data = std::dynamic_pointer_cast<VEXO::CommonData>(LuaStatic::CheckObj<HostObject>(L, 1));
    if (data == nullptr)
        throw std::invalid_argument("GetProtoStream: param 1 must be CommonData");
    if (data->GetData() == nullptr)
    {
        LuaDLL::lua_pushnil(L);
        return 1;
    }
    return LuaStatic::AddSceneObject2Lua(L, data->GetData());
}
