// The game session's Lua class: its bound members, and the two functions
// with conventions of their own (the received protocols appended to a table
// as type and protocol pairs, and a script's protocol sent from its body
// stream).
#include "luabridge/LuaBind.h"
#include "luabridge/LuaCFunction.h"
#include "luabridge/LuaStatic.h"
#include "net/KTGameSession.h"
#include "net/vexo/CommonData.h"

namespace
{

KTGameSession& Self(lua_State* L)
{
    return *LuaBind::Detail::ReadSelf<KTGameSession>(L);
}

// GetProtocols(session [, t]): t (or a new table) with the received
// protocols appended after its raw length as type, protocol pairs.
int GetProtocolsBody(lua_State* L)
{
    std::vector<std::shared_ptr<VEXO::CommonData>>& list = Self(L).GetProtocols();
    if (LuaDLL::lua_type(L, 2) == LUA_TTABLE)
        LuaDLL::lua_pushvalue(L, 2);
    else
        LuaDLL::lua_newtable(L);
    std::int64_t k = LuaDLL::lua_rawlen(L, -1);
    for (const std::shared_ptr<VEXO::CommonData>& p : list)
    {
        LuaDLL::lua_pushinteger(L, p->getProtocolType());
        LuaDLL::lua_rawseti(L, -2, k + 1);
        LuaStatic::AddSceneObject2Lua(L, p);
        LuaDLL::lua_rawseti(L, -2, k + 2);
        k += 2;
    }
    list.clear();
    return 1;
}

// SendLuaProtocol(session, type, body): the body stream itself (not a
// copy) becomes the protocol's body; nothing is sent while disconnected.
int SendLuaProtocolBody(lua_State* L)
{
    KTGameSession& self = Self(L);
    const auto type = static_cast<std::int32_t>(LuaDLL::lua_tointeger(L, 2));
    std::shared_ptr<VEXO::Common::OctetsStream> body = LuaStatic::CheckObj<VEXO::Common::OctetsStream>(L, 3);
    self.SendLuaProtocol(type, std::move(body));
    return 0;
}

bool OnPrtc_Challenge(KTGameSession& self, std::shared_ptr<VEXO::Common::OctetsStream> body)
{
    if (body == nullptr)
        throw NullReferenceError("KTGameSession.OnPrtc_Challenge: the body is null");
    return self.OnPrtc_Challenge(*body);
}

bool OnPrtc_KeyExchange(KTGameSession& self, std::shared_ptr<VEXO::Common::OctetsStream> body)
{
    if (body == nullptr)
        throw NullReferenceError("KTGameSession.OnPrtc_KeyExchange: the body is null");
    return self.OnPrtc_KeyExchange(*body);
}

} // namespace

KT_BIND_CLASS(
    KTGameSession, HostObject, "KTGameSession", true,
    LuaBind::Property<&KTGameSession::Instance, nullptr>("Instance"),
    LuaBind::Method<&KTGameSession::ConnectToServer>("ConnectToServer"),
    LuaBind::Method<&KTGameSession::Close>("Close"), LuaBind::Method<&KTGameSession::Tick>("Tick"),
    LuaBind::Method<&KTGameSession::CheckConnection>("CheckConnection"),
    LuaBind::Function("GetProtocols", &LuaCFunction<&GetProtocolsBody>),
    LuaBind::Method<&KTGameSession::GetProtocolCount>("GetProtocolCount"),
    LuaBind::Function("SendLuaProtocol", &LuaCFunction<&SendLuaProtocolBody>),
    LuaBind::Extension<&OnPrtc_Challenge>("OnPrtc_Challenge"),
    LuaBind::Extension<&OnPrtc_KeyExchange>("OnPrtc_KeyExchange"),
    LuaBind::Property<&KTGameSession::GetKeepAliveCheckInterval, &KTGameSession::SetKeepAliveCheckInterval>(
        "KeepAliveCheckInterval"),
    LuaBind::Method<&KTGameSession::SetProtocolFlowMeterTimeWindow>("SetProtocolFlowMeterTimeWindow"),
    LuaBind::Method<&KTGameSession::GetProtocolAvgFlow>("GetProtocolAvgFlow"),
    LuaBind::Method<&KTGameSession::GetProtocolPeakFlow>("GetProtocolPeakFlow"),
    LuaBind::Method<&KTGameSession::AddProtocolFlowEvent>("AddProtocolFlowEvent"));

const HostType& KTGameSession::GetHostType() const
{
    return TypeOf<KTGameSession>();
}
