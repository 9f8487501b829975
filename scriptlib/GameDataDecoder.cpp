// The game-data decoder of "GameUtil": each game command that the server
// sends inside a game-data protocol (uint16 id, then little-endian fields)
// becomes one call of a Lua global. Eight commands are read here and passed
// as plain numbers or in argument tables reused from the Lua registry; the
// ids of the session's filter list and every other command go to
// ProcessGameDataSend with the shared reader positioned after the id.
//
// The command bytes land in one reused Octets, the memory stream only views
// them (the built-in readers read them in place, the shared reader serves
// ProcessGameDataSend), so a command decodes without allocating. That shared state makes the decoder
// non-reentrant: a nested call is refused. Handlers run under the logged protected call; the globals and the
// registry tables are read and written raw, so that no Lua error can unwind through the decoder. A handler
// that the scripts do not define is no script error: the command is dropped, and the first such command of
// each id and handler in a Lua state logs one warning naming them.
#include "host/KTGame.h"
#include "host/KTTimeManager.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "net/BinaryReaderForLua.h"
#include "net/KTGameSession.h"
#include "net/vexo/CommonData.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Time.h"
#include "resources/AMemoryStream.h"
#include "scriptlib/GameLuaInterface.h"
#include "util/IOErrors.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>

namespace
{

bool s_decoding = false;

// The built-in readers' little-endian cursor over the command bytes that the
// shared memory stream views: the same values as the shared reader gives,
// read in place. Reading past the end raises EndOfStreamException.
class CommandReader
{
public:
    explicit CommandReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::size_t Position() const { return m_pos; }
    std::size_t Remaining() const { return m_bytes.size() - m_pos; }

    std::uint8_t ReadByte() { return static_cast<std::uint8_t>(Le(1)); }
    std::int8_t ReadSByte() { return static_cast<std::int8_t>(Le(1)); }
    std::uint16_t ReadUInt16() { return static_cast<std::uint16_t>(Le(2)); }
    std::int32_t ReadInt32() { return static_cast<std::int32_t>(Le(4)); }
    std::uint32_t ReadUInt32() { return static_cast<std::uint32_t>(Le(4)); }
    float ReadSingle() { return std::bit_cast<float>(ReadUInt32()); }
    // The 8 bytes of a 64-bit field as they lie.
    std::array<std::uint8_t, 8> ReadRaw8()
    {
        Need(8);
        std::array<std::uint8_t, 8> bytes{};
        std::memcpy(bytes.data(), m_bytes.data() + m_pos, bytes.size());
        m_pos += bytes.size();
        return bytes;
    }

private:
    void Need(std::size_t n) const
    {
        if (Remaining() < n)
            throw EndOfStreamException();
    }
    std::uint32_t Le(std::size_t n)
    {
        Need(n);
        std::uint32_t value = 0;
        for (std::size_t i = n; i-- > 0;)
            value = value << 8 | m_bytes[m_pos + i];
        m_pos += n;
        return value;
    }

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
};

// Marks the decoder busy for one command; releases the stream's view of the
// bytes and the mark however the command ends.
class DecodingScope
{
public:
    DecodingScope() { s_decoding = true; }
    ~DecodingScope()
    {
        GameLuaInterface::s_GameDataSend_stream()->ClearBuffer();
        s_decoding = false;
    }
    DecodingScope(const DecodingScope&) = delete;
    DecodingScope& operator=(const DecodingScope&) = delete;
};

void RefuseNestedCall(lua_State* L)
{
    if (s_decoding)
        LuaStatic::ThrowWithTraceback(L,
                                      "OnPrtc_GameDataSend: called again while a command is being decoded");
}

// The stack index of the globals table while a command is decoded, and
// the command's id.
int s_globals = 0;
std::uint16_t s_command = 0;

// Pushes the global name (raw read of the globals table).
void PushGlobal(lua_State* L, const char* name)
{
    ::lua_pushstring(L, name);
    ::lua_rawget(L, s_globals);
}

// Pushes the registry table of that name, making and storing a new one
// first when the registry holds none.
void CreateCacheTable(lua_State* L, const char* name)
{
    lua_pushstring(L, name);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (LuaDLL::lua_istable(L, -1))
        return;
    LuaDLL::lua_pop(L, 1);
    LuaDLL::lua_newtable(L);
    lua_pushstring(L, name);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// The command is dropped because the scripts define no handler for it:
// one warning for the first of its id and handler in this Lua state.
void ReportMissingHandler(lua_State* L, const char* name)
{
    char key[96];
    std::snprintf(key, sizeof key, "%s %u", name, static_cast<unsigned>(s_command));
    CreateCacheTable(L, "GameDataSend_missing");
    lua_pushstring(L, key);
    lua_rawget(L, -2);
    const bool reported = lua_toboolean(L, -1) != 0;
    LuaDLL::lua_pop(L, 1);
    if (!reported)
    {
        lua_pushstring(L, key);
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
        Ostrel::EngineLog::LogWarning(std::string("GameUtil: no Lua function ") + name +
                                      " for game command " + std::to_string(s_command) +
                                      "; such commands are dropped");
    }
    LuaDLL::lua_pop(L, 1);
}

// Calls the handler lying below its nArgs arguments, pushed from the global
// name, through the logged protected call; false when it failed or the
// scripts define none (the handler and its arguments are popped then).
bool CallHandler(lua_State* L, const char* name, int nArgs, int nResults)
{
    if (::lua_type(L, -(nArgs + 1)) == LUA_TNIL)
    {
        LuaDLL::lua_pop(L, nArgs + 1);
        ReportMissingHandler(L, name);
        return false;
    }
    return LuaState::Call(L, nArgs, nResults);
}

// Field setters of the table on top (raw).
void SetNumber(lua_State* L, const char* key, double value)
{
    lua_pushstring(L, key);
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
}

void SetBoolean(lua_State* L, const char* key, bool value)
{
    lua_pushstring(L, key);
    lua_pushboolean(L, value ? 1 : 0);
    lua_rawset(L, -3);
}

void SetBytes(lua_State* L, const char* key, const std::array<std::uint8_t, 8>& bytes)
{
    lua_pushstring(L, key);
    lua_pushlstring(L, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    lua_rawset(L, -3);
}

// Calls the Lua global funcName with who and one result; a failed call
// counts as false.
bool CanProcessGameDataSend(lua_State* L, const char* funcName, std::int32_t who)
{
    PushGlobal(L, funcName);
    lua_pushnumber(L, who);
    if (!CallHandler(L, funcName, 1, 1))
        return false;
    const bool allowed = lua_toboolean(L, -1) != 0;
    LuaDLL::lua_pop(L, 1);
    return allowed;
}

// The shared reader, positioned where the built-in cursor stands.
void CallProcessGameDataSend(lua_State* L, std::uint16_t id, const CommandReader& br)
{
    GameLuaInterface::s_GameDataSend_stream()->SetPosition(static_cast<std::int64_t>(br.Position()));
    PushGlobal(L, "ProcessGameDataSend");
    lua_pushnumber(L, id);
    LuaStatic::AddSceneObject2Lua(L, GameLuaInterface::s_GameDataSend_br());
    CallHandler(L, "ProcessGameDataSend", 2, 0);
}

void OnObjectMove(lua_State* L, CommandReader& br)
{
    const std::int32_t id = br.ReadInt32();
    const float x = br.ReadSingle();
    const float y = br.ReadSingle();
    const float z = br.ReadSingle();
    const std::uint16_t flags = br.ReadUInt16();
    const std::uint16_t w1 = br.ReadUInt16();
    const std::uint16_t w2 = br.ReadUInt16();
    const std::uint16_t w3 = br.ReadUInt16();
    const bool hasFace = (flags & 0x0800) != 0;
    const std::uint16_t face = hasFace ? br.ReadUInt16() : 0;
    PushGlobal(L, "OnObjectMove");
    lua_pushnumber(L, id);
    lua_pushnumber(L, x);
    lua_pushnumber(L, y);
    lua_pushnumber(L, z);
    lua_pushnumber(L, flags);
    lua_pushnumber(L, w1);
    lua_pushnumber(L, w2);
    lua_pushnumber(L, w3);
    if (hasFace)
        lua_pushinteger(L, face);
    CallHandler(L, "OnObjectMove", hasFace ? 9 : 8, 0);
}

void OnObjectTurn(lua_State* L, CommandReader& br)
{
    const std::int32_t id = br.ReadInt32();
    const std::uint16_t a = br.ReadUInt16();
    const std::uint16_t b = br.ReadUInt16();
    PushGlobal(L, "OnObjectTurn");
    lua_pushnumber(L, id);
    lua_pushnumber(L, a);
    lua_pushnumber(L, b);
    CallHandler(L, "OnObjectTurn", 3, 0);
}

void OnServerTimeStamp(CommandReader& br, double recvTime)
{
    const std::int32_t time = br.ReadInt32();
    const std::int32_t shutdown = br.ReadInt32();
    KTGame::Instance().TimeMgr.OnCmd_ServerTimeStamp(recvTime, time, shutdown);
}

void OnObjectNotifyPropDelta(lua_State* L, CommandReader& br)
{
    const std::int32_t id = br.ReadInt32();
    const std::int8_t n = br.ReadSByte();
    PushGlobal(L, "OnObjectNotifyPropDelta");
    lua_pushinteger(L, id);
    lua_pushinteger(L, 2 * static_cast<lua_Integer>(n));
    CreateCacheTable(L, "ct36");
    for (int k = 0; k < n; ++k)
    {
        const std::int8_t type = br.ReadSByte();
        const double value =
            type < 2 ? static_cast<double>(br.ReadSByte()) : static_cast<double>(br.ReadInt32());
        lua_pushnumber(L, type);
        lua_rawseti(L, -2, 2 * k + 1);
        lua_pushnumber(L, value);
        lua_rawseti(L, -2, 2 * k + 2);
    }
    CallHandler(L, "OnObjectNotifyPropDelta", 3, 0);
}

void OnObjectPerformSkill(lua_State* L, CommandReader& br)
{
    const std::int32_t who = br.ReadInt32();
    if (!CanProcessGameDataSend(L, "CanObjectPerformSkill", who))
        return;
    PushGlobal(L, "OnObjectPerformSkill");
    CreateCacheTable(L, "ct86");
    SetNumber(L, "who", who);
    SetNumber(L, "skill", br.ReadUInt16());
    SetNumber(L, "level", br.ReadByte());
    SetNumber(L, "stage", br.ReadByte());
    const std::uint8_t flag = br.ReadByte();
    SetNumber(L, "extra_flag", flag);

    std::uint8_t count = 0;
    lua_pushstring(L, "target_ids");
    CreateCacheTable(L, "ct86_target_ids");
    if ((flag & 0x01) != 0)
    {
        count = br.ReadByte();
        for (int i = 1; i <= count; ++i)
        {
            lua_pushnumber(L, br.ReadInt32());
            lua_rawseti(L, -2, i);
        }
    }
    lua_rawset(L, -3);
    SetNumber(L, "target_count", count);

    const bool selfPos = (flag & 0x02) != 0;
    SetBoolean(L, "selfpos_change", selfPos);
    if (selfPos)
    {
        SetNumber(L, "self_pos_x", br.ReadSingle());
        SetNumber(L, "self_pos_y", br.ReadSingle());
        SetNumber(L, "self_pos_z", br.ReadSingle());
    }
    const bool selfDir = (flag & 0x04) != 0;
    SetBoolean(L, "selfdir_change", selfDir);
    SetNumber(L, "skillmove_dir", selfDir ? br.ReadUInt16() : 0);
    SetBoolean(L, "persist_move", (flag & 0x08) != 0);

    const bool performPos = (flag & 0x40) != 0;
    SetBoolean(L, "has_firstperformpos", performPos);
    std::int32_t performTarget = 0;
    if (performPos)
    {
        SetNumber(L, "perform_pos_x", br.ReadSingle());
        SetNumber(L, "perform_pos_y", br.ReadSingle());
        SetNumber(L, "perform_pos_z", br.ReadSingle());
        performTarget = br.ReadInt32();
    }
    SetNumber(L, "perform_target_id", performTarget);
    SetNumber(L, "thread", (flag & 0x20) != 0 ? br.ReadByte() : 0);
    SetBoolean(L, "show_skill_name", (flag & 0x10) != 0);
    if ((flag & 0x80) != 0)
    {
        const std::uint8_t flag2 = br.ReadByte();
        SetNumber(L, "extra_flag2", flag2);
        if ((flag2 & 0x01) != 0)
            SetNumber(L, "duration_ms", br.ReadUInt16());
    }
    CallHandler(L, "OnObjectPerformSkill", 1, 0);
}

void OnObjectStopSession(lua_State* L, CommandReader& br)
{
    const std::int32_t id = br.ReadInt32();
    const std::uint16_t a = br.ReadUInt16();
    const std::uint16_t b = br.ReadUInt16();
    const std::uint16_t c = br.ReadUInt16();
    PushGlobal(L, "OnObjectStopSession");
    lua_pushnumber(L, id);
    lua_pushnumber(L, a);
    lua_pushnumber(L, b);
    lua_pushnumber(L, c);
    CallHandler(L, "OnObjectStopSession", 4, 0);
}

void OnObjectBeHurt(lua_State* L, CommandReader& br)
{
    const std::array<std::uint8_t, 8> attacker = br.ReadRaw8();
    const std::array<std::uint8_t, 8> victim = br.ReadRaw8();
    const float damage = br.ReadSingle();
    PushGlobal(L, "OnObjectBeHurt");
    CreateCacheTable(L, "ct116");
    SetBytes(L, "attacker", attacker);
    SetBytes(L, "victim", victim);
    SetNumber(L, "damage", damage);
    if (br.Remaining() > 0)
        SetNumber(L, "skill_id", br.ReadInt32());
    CallHandler(L, "OnObjectBeHurt", 1, 0);
}

void OnObjectBeAttacked(lua_State* L, CommandReader& br)
{
    PushGlobal(L, "OnObjectBeAttacked");
    CreateCacheTable(L, "ct117");
    SetNumber(L, "attacker_id", br.ReadInt32());
    SetNumber(L, "target_id", br.ReadInt32());
    SetNumber(L, "damage", br.ReadSingle());
    const std::uint32_t flags = br.ReadUInt32();
    SetNumber(L, "flags", flags);

    const bool hasPos = (flags & 0x48000) != 0;
    SetBoolean(L, "has_pos", hasPos);
    if (hasPos)
    {
        SetNumber(L, "pos_x", br.ReadSingle());
        SetNumber(L, "pos_y", br.ReadSingle());
        SetNumber(L, "pos_z", br.ReadSingle());
    }
    const bool hasDir = (flags & (0x8000 | 0x40000 | 0x80000)) != 0;
    SetBoolean(L, "has_dir", hasDir);
    if (hasDir)
        SetNumber(L, "dir", br.ReadUInt16());

    const bool controlled = (flags & 0x10000) != 0;
    SetBoolean(L, "be_controled", controlled);
    std::uint8_t preCtrlType = 0;
    std::uint8_t ctrlType = 0;
    std::uint16_t ctrlTime = 0;
    std::uint8_t moveStamp = 0;
    if (controlled)
    {
        preCtrlType = br.ReadByte();
        ctrlType = br.ReadByte();
        ctrlTime = br.ReadUInt16();
        moveStamp = br.ReadByte();
    }
    SetNumber(L, "pre_ctrl_type", preCtrlType);
    SetNumber(L, "ctrl_type", ctrlType);
    SetNumber(L, "ctrl_time", ctrlTime);
    SetNumber(L, "move_stamp", moveStamp);
    const bool shield = (flags & (0x800 | 0x1000 | 0x4000000 | 0x8000000)) != 0;
    SetNumber(L, "shield_damage", shield ? br.ReadInt32() : 0);
    SetNumber(L, "skill_id", (flags & 0x04) != 0 ? br.ReadUInt16() : 0);
    CallHandler(L, "OnObjectBeAttacked", 1, 0);
}

} // namespace

VEXO::Common::Octets& GameLuaInterface::s_GameDataSend_oct()
{
    static VEXO::Common::Octets oct;
    return oct;
}

const std::shared_ptr<AMemoryStream>& GameLuaInterface::s_GameDataSend_stream()
{
    static const std::shared_ptr<AMemoryStream> stream = std::make_shared<AMemoryStream>();
    return stream;
}

const std::shared_ptr<BinaryReaderForLua>& GameLuaInterface::s_GameDataSend_br()
{
    static const std::shared_ptr<BinaryReaderForLua> reader =
        std::make_shared<BinaryReaderForLua>(s_GameDataSend_stream());
    return reader;
}

int GameLuaInterface::OnPrtc_GameDataSend(lua_State* L)
{
    ObjectRef object;
    if (!LuaDLL::lua_isuserdata(L, 1) || !LuaStatic::RawGetObj(LuaDLL::lua_touserdata(L, 1), object) ||
        object.IsNull())
        LuaStatic::ThrowWithTraceback(L, "Lua traceback:");
    auto* protocol = dynamic_cast<VEXO::CommonData*>(object.GetHostObject().get());
    if (protocol == nullptr)
        throw std::invalid_argument("OnPrtc_GameDataSend: InvalidCastException: the object is no CommonData");
    if (protocol->GetData() == nullptr)
        throw std::invalid_argument("OnPrtc_GameDataSend: the protocol has no body");
    ProcessGameDataSendBody(L, *protocol->GetData(), protocol->Syncinfo.RecvTime);
    return 0;
}

void GameLuaInterface::ProcessGameDataSendBody(lua_State* L, VEXO::Common::OctetsStream& body,
                                               double recvTime)
{
    RefuseNestedCall(L);
    DecodingScope scope;
    VEXO::Common::Octets& oct = s_GameDataSend_oct();
    body.unmarshal(oct);
    s_GameDataSend_stream()->SetBuffer(oct.Bytes(), 0, oct.size());
    DecodeGameCommand(L, recvTime);
}

void GameLuaInterface::ProcessGameCommand(lua_State* L, std::span<const std::uint8_t> command,
                                          double recvTime)
{
    RefuseNestedCall(L);
    DecodingScope scope;
    VEXO::Common::Octets& oct = s_GameDataSend_oct();
    oct.replace(command);
    s_GameDataSend_stream()->SetBuffer(oct.Bytes(), 0, oct.size());
    DecodeGameCommand(L, recvTime);
}

void GameLuaInterface::DecodeGameCommand(lua_State* L, double recvTime)
{
    CommandReader br(s_GameDataSend_oct().Bytes());
    const std::uint16_t id = br.ReadUInt16();
    s_command = id;
    // The globals table stays below the handlers' calls until the end.
    const int top = LuaDLL::lua_gettop(L);
    ::lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    s_globals = top + 1;
    float start = 0.0f;
    if (m_bProtoStaticEnable)
    {
        ++protocols[id];
        proto_times.try_emplace(id, 0.0);
        start = Ostrel::Time::RealtimeSinceStartup();
    }
    if (KTGameSession::GameDataSendFilterList.contains(id))
    {
        CallProcessGameDataSend(L, id, br);
    }
    else
    {
        switch (id)
        {
        case 26:
            OnObjectMove(L, br);
            break;
        case 27:
            OnObjectTurn(L, br);
            break;
        case 31:
            OnServerTimeStamp(br, recvTime);
            break;
        case 36:
            OnObjectNotifyPropDelta(L, br);
            break;
        case 86:
            OnObjectPerformSkill(L, br);
            break;
        case 91:
            OnObjectStopSession(L, br);
            break;
        case 116:
            OnObjectBeHurt(L, br);
            break;
        case 117:
            OnObjectBeAttacked(L, br);
            break;
        default:
            CallProcessGameDataSend(L, id, br);
            break;
        }
    }
    if (m_bProtoStaticEnable)
        proto_times[id] += static_cast<double>(Ostrel::Time::RealtimeSinceStartup() - start);
    LuaDLL::lua_settop(L, top);
}
