// The scripts' resource update of the "GameUtil" library: the resource stage
// run with a view over the scripts' four functions, on the entry component.
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaStatic.h"
#include "scriptlib/GameLuaConventions.h"
#include "scriptlib/GameLuaInterface.h"
#include "update/GameUpdateManager.h"
#include "update/ResourceUpdate.h"

#include <algorithm>
#include <memory>

namespace
{

// The resource stage with the view, again for as long as it ends in Retry.
Ostrel::Routine ResourceUpdateLoop(bool skipUpdate, std::shared_ptr<GameUpdateManager::IUpdateView> view)
{
    for (;;)
    {
        const auto result = std::make_shared<GameUpdateManager::ResourceResult>();
        co_yield GameUpdateManager::Instance().ResourceUpdateRoutine(skipUpdate, view, result);
        if (result->value_0 != ResourceUpdateRetcode::Retry)
            co_return;
    }
}

} // namespace

int GameLuaInterface::StartResourceUpdate(lua_State* L)
{
    // Every argument is checked before anything is kept.
    for (int n = 1; n <= 4; ++n)
        LuaStatic::CheckFunction(L, n);
    int refs[4] = {};
    for (int n = 1; n <= 4; ++n)
        refs[n - 1] = GameLuaConventions::KeepValue(L, n);
    const bool skipUpdate = LuaDLL::lua_toboolean(L, 5);
    LuaDLL::lua_pop(L, std::min(5, LuaDLL::lua_gettop(L)));

    auto view = std::make_shared<ResourceUpdate::ResourceUpdateViewLua>(refs[0], refs[1], refs[2], refs[3]);
    GameLuaConventions::StartEntryRoutine(ResourceUpdateLoop(skipUpdate, std::move(view)));
    return 0;
}
