// Fuzz target for the game-data decoder: the input is one game command
// (uint16 id and fields), decoded in a Lua state whose handlers accept
// anything, the ProcessGameDataSend handler reading a few values from the
// reader. Every command must end in the handlers' calls or in a Lua error,
// with the decoder's buffer released and the decoder free for the next one.
#include "luabridge/LuaCFunction.h"
#include "luabridge/LuaProtectedCall.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "luabridge/LuaStringToTypeMapper.h"
#include "luabridge/Lua_Register.h"
#include "net/KTGameSession.h"
#include "platform/engine/EngineLog.h"
#include "registration/LuaStateWiring.h"
#include "resources/AMemoryStream.h"
#include "scriptlib/GameLuaInterface.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{

constexpr const char* kHandlers = R"(
local function any(...) end
for _, name in ipairs{'OnObjectMove', 'OnObjectTurn', 'OnObjectNotifyPropDelta', 'OnObjectPerformSkill',
                      'OnObjectStopSession', 'OnObjectBeHurt', 'OnObjectBeAttacked'} do
  _G[name] = any
end
local n = 0
function CanObjectPerformSkill(who) n = n + 1 return n % 3 ~= 0 end
function ProcessGameDataSend(id, reader)
  pcall(reader.ReadInt32, reader)
  pcall(reader.ReadBytes, reader, 3)
end
)";

std::span<const std::uint8_t> s_input;

int DecodeBody(lua_State* L)
{
    GameLuaInterface::ProcessGameCommand(L, s_input, 0.0);
    return 0;
}

lua_State* State()
{
    static lua_State* L = []
    {
        Ostrel::EngineLog::SetEchoToStderr(false);
        LuaStateWiring::Install();
        wLua::L = std::make_unique<LuaState>();
        lua_State* state = wLua::L->L();
        LuaStatic::MakeObjectReferenceTable(state);
        LuaProtectedCall(state, 0, 0,
                         [](lua_State* s)
                         {
                             Lua_Register::Initialize(s);
                             GameLuaInterface::Register(s);
                             return 0;
                         });
        LuaStringToTypeMapper::FinishAddingClassType();
        if (!wLua::L->DoString(kHandlers, true))
            std::abort();
        // One filtered id, so that the filter path is reached too.
        KTGameSession::GameDataSendFilterList[27] = 27;
        return state;
    }();
    return L;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    lua_State* L = State();
    s_input = std::span(data, size);
    LuaDLL::lua_pushcfunction(L, &LuaCFunction<&DecodeBody>);
    if (LuaDLL::lua_pcall(L, 0, 0, 0) != LUA_OK)
        LuaDLL::lua_pop(L, 1);
    if (LuaDLL::lua_gettop(L) != 0 || GameLuaInterface::s_GameDataSend_stream()->HasBuffer())
        std::abort();
    // Keep the argument tables and the log from growing without bound.
    ::lua_gc(L, LUA_GCSTEP, 0);
    return 0;
}
