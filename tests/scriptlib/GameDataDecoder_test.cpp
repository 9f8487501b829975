// The game-data decoder: per command id, the wire bytes and the Lua calls
// they become (arguments, integer or float, and the fields of the reused
// argument tables, stale ones included); the filter list; the skill gate;
// truncated commands, handlers the scripts do not define, and nested calls.
#include "host/KTGame.h"
#include "host/KTTimeManager.h"
#include "luabridge/LuaCFunction.h"
#include "luabridge/LuaProtectedCall.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "luabridge/LuaStringToTypeMapper.h"
#include "luabridge/Lua_Register.h"
#include "net/KTGameSession.h"
#include "net/vexo/CommonData.h"
#include "resources/AMemoryStream.h"
#include "scriptlib/GameLuaInterface.h"

#include "support/LuaText.h"
#include "tests/platform/engine/EngineFixture.h"
#include "tests/support/ManualTimeSource.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{

// A game command in its little-endian wire form.
class Cmd
{
public:
    // The id comes first as two bytes, so Cmd(26) starts with 1A 00. The other methods append and
    // return the same object, so a chain reads in wire order.
    explicit Cmd(std::uint16_t id) { U16(id); }
    Cmd& U8(std::uint8_t v)
    {
        m_bytes.push_back(v);
        return *this;
    }
    Cmd& U16(std::uint16_t v) { return Le(v, 2); }
    // Negative values go out in two's complement: -70000 is FFFEEE90, sent as 90 EE FE FF.
    Cmd& I32(std::int32_t v) { return Le(static_cast<std::uint32_t>(v), 4); }
    Cmd& U32(std::uint32_t v) { return Le(v, 4); }
    // The bits of the float are sent unchanged: 1.5f is 3FC00000, sent as 00 00 C0 3F.
    Cmd& F32(float v) { return Le(std::bit_cast<std::uint32_t>(v), 4); }
    Cmd& U64(std::uint64_t v) { return Le(v, 8); }
    std::string Bytes() const { return std::string(m_bytes.begin(), m_bytes.end()); }

private:
    // Appends the low n bytes of v, lowest first, and drops the rest: Le(0x0100, 2) gives 00 01. n
    // may be at most 8, since a shift by 64 bits is undefined.
    Cmd& Le(std::uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            m_bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    std::vector<std::uint8_t> m_bytes;
};

// decode(bytes): the decoder over the command bytes themselves.
int DecodeBody(lua_State* L)
{
    std::size_t length = 0;
    // The length has to come from Lua, because commands contain zero bytes that would end a C
    // string. The span below points into the Lua string, which stays alive as argument 1 for the
    // whole call.
    const char* bytes = ::lua_tolstring(L, 1, &length);
    GameLuaInterface::ProcessGameCommand(L, std::span(reinterpret_cast<const std::uint8_t*>(bytes), length),
                                         0.0);
    return 0;
}

// Every handler appends "Name(arg arg ...)" to log: numbers as tostring
// gives them (floats with ".0"), tables as their sorted fields, strings in
// hexadecimal.
constexpr const char* kRecorder = R"(
log = {}
function fmt(v)
  if type(v) == 'table' then
    local keys = {}
    for k in pairs(v) do keys[#keys + 1] = k end
    table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
    local parts = {}
    for _, k in ipairs(keys) do parts[#parts + 1] = tostring(k) .. '=' .. fmt(v[k]) end
    return '{' .. table.concat(parts, ',') .. '}'
  elseif type(v) == 'string' then
    return (v:gsub('.', function(c) return string.format('%02x', c:byte()) end))
  end
  return tostring(v)
end
local function recorder(name)
  return function(...)
    local parts = {}
    for i = 1, select('#', ...) do parts[i] = fmt((select(i, ...))) end
    log[#log + 1] = name .. '(' .. table.concat(parts, ' ') .. ')'
  end
end
for _, name in ipairs{'OnObjectMove', 'OnObjectTurn', 'OnObjectNotifyPropDelta', 'OnObjectPerformSkill',
                      'OnObjectStopSession', 'OnObjectBeHurt', 'OnObjectBeAttacked'} do
  _G[name] = recorder(name)
end
function ProcessGameDataSend(id, reader)
  log[#log + 1] = 'Process(' .. fmt(id) .. ' ' .. fmt(reader:ReadAllBytes()) .. ')'
end
function CanObjectPerformSkill(who) return true end
function drain() local text = table.concat(log, ';') log = {} return text end
)";

// The fixture builds a Lua state with the game bindings, the decode() function and the recording
// handlers. A test sends a command either as bare bytes through Decode, or as a protocol object
// through PushProtocol and GameUtil.OnPrtc_GameDataSend. It then compares the text that drain()
// returns, which also empties the log. The state, the filter list and the type tables are static,
// so SetUp and TearDown reset them between tests.
class GameDataDecoder : public EngineTesting::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // An id left in this static list would send its command to ProcessGameDataSend instead of
        // its own handler.
        KTGameSession::GameDataSendFilterList.clear();
        wLua::L = std::make_unique<LuaState>();
        L = wLua::L->L();
        LuaStatic::MakeObjectReferenceTable(L);
        // Lua_Register runs first and GameLuaInterface second; FinishAddingClassType closes the
        // type list after both, so a new registration belongs inside this call.
        LuaProtectedCall(L, 0, 0,
                         [](lua_State* state)
                         {
                             Lua_Register::Initialize(state);
                             GameLuaInterface::Register(state);
                             return 0;
                         });
        LuaStringToTypeMapper::FinishAddingClassType();
        // A failed read in the decoder comes out of this function as a Lua error, which Decode
        // collects through lua_pcall.
        LuaDLL::lua_pushcfunction(L, &LuaCFunction<&DecodeBody>);
        LuaDLL::lua_setglobal(L, "decode");
        // The chunk replaces any handlers of the same names, so each test starts with recorders
        // and a gate that lets every skill through.
        Run(kRecorder);
    }
    void TearDown() override
    {
        // L was taken from this object, so nothing may use it past this line.
        wLua::L.reset();
        LuaStatic::Clear();
        LuaStringToTypeMapper::Clear();
        KTGameSession::GameDataSendFilterList.clear();
        EngineFixture::TearDown();
    }

    // ASSERT_TRUE returns from Run alone: after a chunk that fails, the test is marked as failed
    // but goes on.
    void Run(const std::string& chunk) { ASSERT_TRUE(wLua::L->DoString(chunk, true)) << chunk; }

    std::string Eval(const std::string& expression) { return LuaTostring(L, expression); }

    // Decodes the command through decode(); the error text, or "" when it
    // succeeds.
    std::string Decode(const Cmd& cmd)
    {
        // Starts from an empty stack, so the function sits at index 1 and the command at index 2,
        // whatever an earlier step left behind.
        LuaDLL::lua_settop(L, 0);
        ::lua_getglobal(L, "decode");
        // Pushed with its length, since the bytes are not text and may contain zeros.
        const std::string bytes = cmd.Bytes();
        ::lua_pushlstring(L, bytes.data(), bytes.size());
        std::string error;
        // No message handler is passed, so a traceback in the error was added below this call. On
        // failure the message is the one value left on the stack, and it must be a string for the
        // dereference to hold.
        if (LuaDLL::lua_pcall(L, 1, 0, 0) != LUA_OK)
            error = *LuaDLL::lua_tostring(L, -1);
        // Removes the error message, if there is one, so that it does not pile up over many calls.
        LuaDLL::lua_settop(L, 0);
        return error;
    }

    // A received game-data protocol holding the command, as the global p.
    void PushProtocol(const Cmd& cmd, double recvTime, const char* global = "p")
    {
        // The command is marshalled as one Octets value, so the decoder gets it from inside the
        // protocol's body and not as bare bytes, as it does with decode().
        auto body = std::make_shared<VEXO::Common::OctetsStream>();
        const std::string bytes = cmd.Bytes();
        body->marshal(VEXO::Common::Octets(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
        auto protocol = std::make_shared<VEXO::CommonData>(34, std::move(body));
        // The receive time is in milliseconds, as the time-stamp test uses it.
        protocol->Syncinfo.RecvTime = recvTime;
        // Leaves the object's handle on top of the stack, where lua_setglobal takes it. A second
        // global name lets two protocols exist at once, which the nested-call test needs.
        LuaStatic::AddSceneObject2Lua(L, protocol);
        LuaDLL::lua_setglobal(L, global);
    }

    // Returns the text of the entries of exactly this type, in the order they were logged, so
    // warnings do not show up in Errors().
    std::vector<std::string> Logged(Ostrel::LogType type) const
    {
        std::vector<std::string> lines;
        for (const auto& m : m_logs)
        {
            if (m.type == type)
                lines.push_back(m.condition);
        }
        return lines;
    }
    std::vector<std::string> Errors() const { return Logged(Ostrel::LogType::Error); }

    lua_State* L = nullptr;
};

// One row of the table test. The commands of a row share the reused argument tables, so a row with
// two commands shows which fields the second one inherits from the first.
struct CommandCase
{
    const char* what;
    std::vector<Cmd> commands; // decoded in order
    // A number with ".0" reached Lua as a float and one without as an integer: the face 900 of
    // command 26 is an integer, while the coordinates before it are floats.
    const char* calls;         // the handlers' calls, ";"-joined
};

TEST_F(GameDataDecoder, CommandsBecomeTheirLuaCalls)
{
    // Two rows worked through. In the first 36 row n is 2: type 1 takes one signed byte, so FF
    // reads as -1.0, and type 5 takes four bytes, -70000. Two pairs make four elements, hence the
    // count 4. In the last 117 row the flags 0x10000, 0x800 and 0x04 add up to 65536 + 2048 + 4 =
    // 67588; the control bytes, the shield value and the skill id follow in that order.
    const CommandCase kCases[] = {
        {"26 without face: eight floats",
         {Cmd(26).I32(7).F32(1.5f).F32(-2.25f).F32(3).U16(0x0100).U16(1).U16(2).U16(3)},
         "OnObjectMove(7.0 1.5 -2.25 3.0 256.0 1.0 2.0 3.0)"},
        {"26 with flag 0x0800: the face as a ninth, integer argument",
         {Cmd(26).I32(-1).F32(0).F32(0).F32(0).U16(0x0800).U16(0).U16(0).U16(0).U16(900)},
         "OnObjectMove(-1.0 0.0 0.0 0.0 2048.0 0.0 0.0 0.0 900)"},
        {"27", {Cmd(27).I32(5).U16(10).U16(65535)}, "OnObjectTurn(5.0 10.0 65535.0)"},
        {"91", {Cmd(91).I32(9).U16(1).U16(2).U16(3)}, "OnObjectStopSession(9.0 1.0 2.0 3.0)"},
        {"36: id and 2n as integers; types below 2 carry a byte",
         {Cmd(36).I32(4).U8(2).U8(1).U8(0xFF).U8(5).I32(-70000)},
         "OnObjectNotifyPropDelta(4 4 {1=1.0,2=-1.0,3=5.0,4=-70000.0})"},
        {"36 with n = 2 after n = 3: elements 5 and 6 stay, the count tells",
         {Cmd(36).I32(1).U8(3).U8(2).I32(20).U8(3).I32(30).U8(4).I32(40),
          Cmd(36).I32(1).U8(2).U8(0).U8(7).U8(1).U8(8)},
         "OnObjectNotifyPropDelta(1 6 {1=2.0,2=20.0,3=3.0,4=30.0,5=4.0,6=40.0});"
         "OnObjectNotifyPropDelta(1 4 {1=0.0,2=7.0,3=1.0,4=8.0,5=4.0,6=40.0})"},
        {"86 with F = 0: the fixed fields and the defaults",
         {Cmd(86).I32(3).U16(101).U8(2).U8(1).U8(0)},
         "OnObjectPerformSkill({extra_flag=0.0,has_firstperformpos=false,level=2.0,perform_target_id=0.0,"
         "persist_move=false,selfdir_change=false,selfpos_change=false,show_skill_name=false,skill=101.0,"
         "skillmove_dir=0.0,stage=1.0,target_count=0.0,target_ids={},thread=0.0,who=3.0})"},
        {"86 with targets, self position, direction, persist and name flags",
         {Cmd(86).I32(3).U16(1).U8(0).U8(0).U8(0x1F).U8(2).I32(11).I32(12).F32(1).F32(2).F32(3).U16(77)},
         "OnObjectPerformSkill({extra_flag=31.0,has_firstperformpos=false,level=0.0,perform_target_id=0.0,"
         "persist_move=true,self_pos_x=1.0,self_pos_y=2.0,self_pos_z=3.0,selfdir_change=true,"
         "selfpos_change=true,show_skill_name=true,skill=1.0,skillmove_dir=77.0,stage=0.0,target_count=2.0,"
         "target_ids={1=11.0,2=12.0},thread=0.0,who=3.0})"},
        {"86 with F = 0x60: the perform position and target before the thread byte",
         {Cmd(86).I32(3).U16(1).U8(0).U8(0).U8(0x60).F32(4).F32(5).F32(6).I32(99).U8(2)},
         "OnObjectPerformSkill({extra_flag=96.0,has_firstperformpos=true,level=0.0,perform_pos_x=4.0,"
         "perform_pos_y=5.0,perform_pos_z=6.0,perform_target_id=99.0,persist_move=false,selfdir_change=false,"
         "selfpos_change=false,show_skill_name=false,skill=1.0,skillmove_dir=0.0,stage=0.0,target_count=0.0,"
         "target_ids={},thread=2.0,who=3.0})"},
        {"86 with F = 0x80, G = 1, then F = 0: extra_flag2 and duration_ms stay; fewer targets keep the rest",
         {Cmd(86).I32(3).U16(1).U8(0).U8(0).U8(0x81).U8(2).I32(11).I32(12).U8(1).U16(1500),
          Cmd(86).I32(4).U16(2).U8(0).U8(0).U8(0x01).U8(1).I32(21)},
         "OnObjectPerformSkill({duration_ms=1500.0,extra_flag=129.0,extra_flag2=1.0,has_firstperformpos="
         "false,"
         "level=0.0,perform_target_id=0.0,persist_move=false,selfdir_change=false,selfpos_change=false,"
         "show_skill_name=false,skill=1.0,skillmove_dir=0.0,stage=0.0,target_count=2.0,"
         "target_ids={1=11.0,2=12.0},thread=0.0,who=3.0});"
         "OnObjectPerformSkill({duration_ms=1500.0,extra_flag=1.0,extra_flag2=1.0,has_firstperformpos=false,"
         "level=0.0,perform_target_id=0.0,persist_move=false,selfdir_change=false,selfpos_change=false,"
         "show_skill_name=false,skill=2.0,skillmove_dir=0.0,stage=0.0,target_count=1.0,"
         "target_ids={1=21.0,2=12.0},thread=0.0,who=4.0})"},
        {"116: attacker and victim as their 8 raw bytes; without a skill id the old one stays",
         {Cmd(116).U64(0x0102030405060708ULL).U64(0xFFULL).F32(12.5f).I32(301),
          Cmd(116).U64(1).U64(2).F32(1)},
         "OnObjectBeHurt({attacker=0807060504030201,damage=12.5,skill_id=301.0,victim=ff00000000000000});"
         "OnObjectBeHurt({attacker=0100000000000000,damage=1.0,skill_id=301.0,victim=0200000000000000})"},
        {"117 with flags 0x8000: position and direction",
         {Cmd(117).I32(1).I32(2).F32(3).U32(0x8000).F32(4).F32(5).F32(6).U16(7)},
         "OnObjectBeAttacked({attacker_id=1.0,be_controled=false,ctrl_time=0.0,ctrl_type=0.0,damage=3.0,"
         "dir=7.0,flags=32768.0,has_dir=true,has_pos=true,move_stamp=0.0,pos_x=4.0,pos_y=5.0,pos_z=6.0,"
         "pre_ctrl_type=0.0,shield_damage=0.0,skill_id=0.0,target_id=2.0})"},
        {"117 with 0x40000 then 0x80000: the second reads only a direction, the position stays",
         {Cmd(117).I32(1).I32(2).F32(3).U32(0x40000).F32(4).F32(5).F32(6).U16(7),
          Cmd(117).I32(1).I32(2).F32(3).U32(0x80000).U16(8)},
         "OnObjectBeAttacked({attacker_id=1.0,be_controled=false,ctrl_time=0.0,ctrl_type=0.0,damage=3.0,"
         "dir=7.0,flags=262144.0,has_dir=true,has_pos=true,move_stamp=0.0,pos_x=4.0,pos_y=5.0,pos_z=6.0,"
         "pre_ctrl_type=0.0,shield_damage=0.0,skill_id=0.0,target_id=2.0});"
         "OnObjectBeAttacked({attacker_id=1.0,be_controled=false,ctrl_time=0.0,ctrl_type=0.0,damage=3.0,"
         "dir=8.0,flags=524288.0,has_dir=true,has_pos=false,move_stamp=0.0,pos_x=4.0,pos_y=5.0,pos_z=6.0,"
         "pre_ctrl_type=0.0,shield_damage=0.0,skill_id=0.0,target_id=2.0})"},
        {"117 with control, shield and skill",
         {Cmd(117)
              .I32(1)
              .I32(2)
              .F32(3)
              .U32(0x10000 | 0x800 | 0x04)
              .U8(1)
              .U8(2)
              .U16(300)
              .U8(4)
              .I32(-5)
              .U16(66)},
         "OnObjectBeAttacked({attacker_id=1.0,be_controled=true,ctrl_time=300.0,ctrl_type=2.0,damage=3.0,"
         "flags=67588.0,has_dir=false,has_pos=false,move_stamp=4.0,pre_ctrl_type=1.0,shield_damage=-5.0,"
         "skill_id=66.0,target_id=2.0})"},
        {"an id without a reader: ProcessGameDataSend with the reader after the id",
         {Cmd(500).U8(0xAB).U8(0xCD)},
         "Process(500.0 abcd)"},
    };
    for (const CommandCase& c : kCases)
    {
        // Names the row in each failure message, since all rows share the same checks.
        SCOPED_TRACE(c.what);
        // Each case starts with fresh argument tables.
        Run("for _, k in ipairs{'ct36', 'ct86', 'ct86_target_ids', 'ct116', 'ct117'} do "
            "debug.getregistry()[k] = nil end");
        // Each command must decode without an error before the calls are compared; a failure here
        // explains a short log below.
        for (const Cmd& cmd : c.commands)
            EXPECT_EQ(Decode(cmd), "");
        // drain() also empties the log, so the next row starts from nothing.
        EXPECT_EQ(Eval("drain()"), c.calls);
    }
    // A handler that raises an error is logged and Decode still returns "", so the checks in the
    // loop alone would not show it.
    EXPECT_TRUE(Errors().empty());
}

TEST_F(GameDataDecoder, FilterListSendsABuiltInIdToProcessGameDataSend)
{
    // With 26 listed, its command skips the built-in reader, while 27 keeps its own handler.
    KTGameSession::GameDataSendFilterList[26] = 26;
    // The body is far too short for the built-in 26, which reads three floats and four 16-bit
    // values after the id. That no error comes back shows the raw reader got it, with 7 as 07 00
    // 00 00.
    EXPECT_EQ(Decode(Cmd(26).I32(7)), "");
    EXPECT_EQ(Decode(Cmd(27).I32(5).U16(1).U16(2)), "");
    EXPECT_EQ(Eval("drain()"), "Process(26.0 07000000);OnObjectTurn(5.0 1.0 2.0)");
}

TEST_F(GameDataDecoder, SkillGateThatRefusesOrFailsDropsTheCommand)
{
    // The chain returns a reference to a temporary. Storing it in a Cmd copies the bytes; a
    // reference kept here would dangle after this line.
    const Cmd first = Cmd(86).I32(3).U16(1).U8(0).U8(0).U8(0);
    // The gate sees who; a later command from a refused object reads no
    // further (its missing fields raise nothing) and leaves ct86 alone.
    const Cmd refused = Cmd(86).I32(8);
    // A gate counts as refusing when it returns false or nil, raises an error or does not exist.
    // Of these, the raised error is the one that gets logged.
    const struct
    {
        const char* gate;
        bool logsError;
    } kGates[] = {
        {"function CanObjectPerformSkill(who) log[#log + 1] = 'gate ' .. fmt(who) return false end", false},
        {"function CanObjectPerformSkill(who) log[#log + 1] = 'gate ' .. fmt(who) return nil end", false},
        {"function CanObjectPerformSkill(who) log[#log + 1] = 'gate ' .. fmt(who) error('no gate') end",
         true},
        {"CanObjectPerformSkill = nil", false},
    };
    for (const auto& g : kGates)
    {
        SCOPED_TRACE(g.gate);
        // The error count below is per gate, so entries from the round before must go.
        m_logs.clear();
        // The round before left its own gate behind, the last one being nil. The first command
        // needs one that agrees, so that ct86 is filled.
        Run("function CanObjectPerformSkill() return true end");
        EXPECT_EQ(Decode(first), "");
        Run(g.gate);
        EXPECT_EQ(Decode(refused), "");
        // A gate that is nil cannot log its call; the others record who as the float 8.0.
        const std::string expectedGate = std::string(g.gate).starts_with("function") ? ";gate 8.0" : "";
        // The pattern %b() shrinks each bracketed argument list to "()", so the check covers which
        // calls were made and not their fields.
        EXPECT_EQ(Eval("drain():gsub('%b()', '()')"), "OnObjectPerformSkill()" + expectedGate);
        // Still the 3 of the first command: the gate is asked before who is written to the reused
        // table, so the refused 8 leaves no trace.
        EXPECT_EQ(Eval("debug.getregistry().ct86.who"), "3.0");
        EXPECT_EQ(Errors().size(), g.logsError ? 1u : 0u);
    }
}

TEST_F(GameDataDecoder, TruncatedCommandIsALuaErrorAndReleasesTheBuffer)
{
    // Each command stops inside a different part: 26 after one of its three floats, 86 after one
    // of three announced targets, 117 before the position its flags promise, and 36 before the
    // value of its type 5. The list holds copies, so the temporaries may end.
    for (const Cmd& cmd : {Cmd(26).I32(7).F32(1), Cmd(86).I32(3).U16(1).U8(0).U8(0).U8(0x01).U8(3).I32(1),
                           Cmd(117).I32(1).I32(2).F32(3).U32(0x8000), Cmd(36).I32(1).U8(1).U8(5)})
    {
        const std::string error = Decode(cmd);
        EXPECT_NE(error.find("Read beyond the end of the stream"), std::string::npos) << error;
        EXPECT_NE(error.find("stack traceback"), std::string::npos) << error;
        // The stream is shared between commands, so it has to give up its buffer on the error path
        // too, or it would still refer to the bytes of the failed command.
        EXPECT_FALSE(GameLuaInterface::s_GameDataSend_stream()->HasBuffer());
    }
    EXPECT_EQ(Decode(Cmd(7)), "") << "an empty one-id command still decodes";
    // The pattern removes handler calls and separators, leaving the last command. Its reader has
    // no bytes left, hence nothing between the space and the bracket.
    EXPECT_EQ(Eval("drain():gsub('OnObject%a+%b()', ''):gsub(';', '')"), "Process(7.0 )");
}

TEST_F(GameDataDecoder, HandlerErrorsAreLoggedAndDecodingGoesOn)
{
    Run("function OnObjectTurn() error('turn failed') end");
    // The handler's error does not reach the caller, so the result is empty and the failure has to
    // be looked for in the log.
    EXPECT_EQ(Decode(Cmd(27).I32(5).U16(1).U16(2)), "");
    EXPECT_EQ(Decode(Cmd(91).I32(9).U16(1).U16(2).U16(3)), "");
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_TRUE(Errors()[0].starts_with("LuaError: ")) << Errors()[0];
    EXPECT_NE(Errors()[0].find("turn failed"), std::string::npos);
    // The command after the failing one still reaches its handler.
    EXPECT_EQ(Eval("drain()"), "OnObjectStopSession(9.0 1.0 2.0 3.0)");
}

// A command whose handler the scripts do not define is dropped: no Lua
// error, one warning for the first command of each id and handler.
TEST_F(GameDataDecoder, MissingHandlerDropsTheCommandWithOneWarningPerIdAndHandler)
{
    Run("OnObjectTurn = nil ProcessGameDataSend = nil");
    // Six commands give three warnings: the second 27 and the second 600 add none, 601 gets its
    // own although its handler is the same as for 600, and 91 has a handler. The differing bodies
    // of 600 do not matter.
    for (const Cmd& cmd : {Cmd(27).I32(5).U16(1).U16(2), Cmd(27).I32(6).U16(1).U16(2), Cmd(600).U8(1),
                           Cmd(600), Cmd(601), Cmd(91).I32(9).U16(1).U16(2).U16(3)})
        EXPECT_EQ(Decode(cmd), "");
    EXPECT_EQ(Eval("drain()"), "OnObjectStopSession(9.0 1.0 2.0 3.0)");
    EXPECT_TRUE(Errors().empty());
    // The exact list also fixes the order, which is that of the first command of each pair.
    EXPECT_EQ(
        Logged(Ostrel::LogType::Warning),
        (std::vector<std::string>{
            "GameUtil: no Lua function OnObjectTurn for game command 27; such commands are dropped",
            "GameUtil: no Lua function ProcessGameDataSend for game command 600; such commands are dropped",
            "GameUtil: no Lua function ProcessGameDataSend for game command 601; such commands are "
            "dropped"}));
    // The fields are read all the same: a short command is still an error.
    EXPECT_NE(Decode(Cmd(27).I32(5)).find("Read beyond the end of the stream"), std::string::npos);
}

TEST_F(GameDataDecoder, NestedCallIsRefusedAndTheOuterCommandCompletes)
{
    // The inner command would be valid on its own, so its refusal can come from the nesting alone.
    PushProtocol(Cmd(27).I32(5).U16(1).U16(2), 0.0, "inner");
    // The handler reads its own bytes after the refused call; getting 0102 shows that the inner
    // attempt did not move or replace the outer stream. The match keeps the first line of the
    // error and drops the traceback.
    Run("function ProcessGameDataSend(id, reader) "
        "  local ok, err = pcall(GameUtil.OnPrtc_GameDataSend, inner) "
        "  log[#log + 1] = tostring(ok) .. ' ' .. tostring(err):match('^[^\\n]*') .. ' ' .. "
        "                  fmt(reader:ReadAllBytes()) "
        "end");
    // Id 600 has no reader of its own, so it goes to the ProcessGameDataSend defined above.
    PushProtocol(Cmd(600).U8(1).U8(2), 0.0);
    Run("GameUtil.OnPrtc_GameDataSend(p)");
    EXPECT_EQ(Eval("drain()"),
              "false OnPrtc_GameDataSend: called again while a command is being decoded 0102");
    // Checked after the outer command has ended; the refused inner call must not keep the buffer
    // held.
    EXPECT_FALSE(GameLuaInterface::s_GameDataSend_stream()->HasBuffer());
    // The guard is released: the inner protocol decodes on its own.
    Run("GameUtil.OnPrtc_GameDataSend(inner)");
    EXPECT_EQ(Eval("drain()"), "OnObjectTurn(5.0 1.0 2.0)");
}

TEST_F(GameDataDecoder, ProtocolHandleIsResolvedAndItsBodyConsumed)
{
    PushProtocol(Cmd(26).I32(1).F32(0).F32(0).F32(0).U16(0).U16(0).U16(0).U16(0), 0.0);
    Run("GameUtil.OnPrtc_GameDataSend(p)");
    EXPECT_EQ(Eval("drain()"), "OnObjectMove(1.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0)");
    // The decoder reads from the protocol's own stream, so after the call that stream stands at
    // its end.
    EXPECT_EQ(Eval("GameUtil.GetProtoStream(p):eos()"), "true");

    const struct
    {
        // The bad arguments are no object, a number, and an object of another type: the protocol's
        // stream in place of the protocol. The error of the last names the type that was wanted.
        const char* argument;
        const char* error;
    } kBad[] = {
        {"nil", "Lua traceback:"},
        {"5", "Lua traceback:"},
        {"GameUtil.GetProtoStream(p)", "CommonData"},
    };
    for (const auto& b : kBad)
    {
        // pcall returns false and the message; select(2, ...) keeps the message.
        const std::string error =
            Eval("select(2, pcall(GameUtil.OnPrtc_GameDataSend, " + std::string(b.argument) + "))");
        EXPECT_NE(error.find(b.error), std::string::npos) << b.argument << ": " << error;
    }
}

TEST_F(GameDataDecoder, ServerTimeStampGoesToTheTimeManagerWithTheReceiveTime)
{
    constexpr double kNow = 1700000000.75; // exact in binary
    // Holds the clock at kNow while in scope, so the age of the stamp does not depend on how fast
    // the test runs.
    ManualTimeSource clock(kNow);
    // Received 1.5 s ago: the stamp has aged one whole second.
    PushProtocol(Cmd(31).I32(1234567).I32(99), kNow * 1000.0 - 1500.0);
    Run("GameUtil.OnPrtc_GameDataSend(p)");
    // This command ends in the time manager and calls no Lua handler.
    EXPECT_EQ(Eval("drain()"), "");
    // The age is 1500 ms, of which one whole second counts: 1234567 + 1 = 1234568.
    EXPECT_EQ(KTGame::Instance().TimeMgr.GetSeverTimeStampDelta(), 1234568);
}

} // namespace
