// The time functions of the "GameUtil" library as the scripts see them:
// result subtypes, cool-downs over frames, zones and calendar reads, the
// device tick count and the argument rules.
#include "host/KTGame.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaProtectedCall.h"
#include "scriptlib/GameLuaInterface.h"

#include "support/LuaText.h"
#include "support/ManualTimeSource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{

// Evaluates Lua expressions against a clock that the test sets by hand, and compares the results
// as text. The clock starts at a fixed instant, so expected values can be worked out in advance
// and change only when a test moves it. Run is for chunks that change state, Eval for one value or
// an error text, and Results for all values of a call with their subtypes. The cool-downs, the
// server time and the standard zone live in static state of KTGame and KTTimeManager, which is why
// that state is cleared before and after each test.
class GameUtilTime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KTGame::ClearStaticState();
        L = LuaDLL::luaL_newstate();
        LuaDLL::luaL_openlibs(L);
        // Registering runs in a protected call because a Lua error raised outside one would end
        // the process through Lua's panic handler.
        LuaProtectedCall(L, 0, 0,
                         [](lua_State* state)
                         {
                             GameLuaInterface::Register(state);
                             return 0;
                         });
    }
    void TearDown() override
    {
        LuaDLL::lua_close(L);
        KTGame::ClearStaticState();
    }

    // Runs a chunk that must succeed.
    void Run(const std::string& chunk)
    {
        const int status = LuaDLL::luaL_dostring(L, chunk.c_str());
        // The streamed text is evaluated only when the check fails, and then the error message is
        // on top of the stack. After a success the stack may be empty, so lua_tostring must not be
        // dereferenced outside this message.
        EXPECT_EQ(status, LUA_OK) << chunk << ": " << *LuaDLL::lua_tostring(L, -1);
        // Drops results or an error message, so that the next chunk starts with an empty stack.
        LuaDLL::lua_settop(L, 0);
    }

    // The chunk's result converted by tostring, or its error text.
    std::string Eval(const std::string& expression) { return LuaTostring(L, expression); }

    // The results of a call, as text: "a b c", each with its math.type.
    std::string Results(const std::string& call)
    {
        // select('#', ...) also counts nil results, which a plain table length could miss.
        // Integers get an "i" and floats already show their fraction, so 1234569 gives "1234569i"
        // and 250.0 gives "250.0". The call has to stay the last argument, or Lua would cut it to
        // its first result.
        return Eval("(function(...) local t = {} for i = 1, select('#', ...) do local v = select(i, ...) "
                    "t[#t + 1] = tostring(v) .. (math.type(v) == 'integer' and 'i' or '') end "
                    "return table.concat(t, ' ') end)(" +
                    call + ")");
    }

    // A fraction of .75 is exact in binary, so this instant is exactly 1700000000750 ms and the
    // tests can compare without a tolerance.
    ManualTimeSource m_time{1700000000.75};
    lua_State* L = nullptr;
};

TEST_F(GameUtilTime, ResultSubtypesFollowTheLibraryConventions)
{
    struct Case
    {
        const char* expression;
        const char* type;
    } const cases[] = {
        {"GameUtil.getCurTime()", "float"},
        {"GameUtil.getDeltaTime()", "float"},
        {"GameUtil.getFrameCount()", "float"},
        {"GameUtil.GetServerGMTTime()", "integer"},
        {"GameUtil.GetMillisecondsFromEpoch()", "float"},
        {"GameUtil.GetTickCount()", "float"},
        {"GameUtil.GetServerSendTime(0)", "float"},
        {"select(2, GameUtil.GetServerSendTime(0))", "float"},
        {"GameUtil.GetServerDeltaTime(0)", "float"},
        {"GameUtil.GetUTCTimestampByDateTime(2024, 1, 1, 0, 0, 0)", "float"},
        {"GameUtil.GetCoolDownData(1)", "float"},
        {"select(7, GameUtil.GetStandardTime())", "integer"},
        {"select(4, GameUtil.SystemLocalTime(0))", "integer"},
    };
    // math.type looks at its first argument only, so select(4, ...) tests the fourth result and
    // ignores those that follow it.
    for (const Case& c : cases)
        EXPECT_EQ(Eval(std::string("math.type(") + c.expression + ")"), c.type) << c.expression;
    // math.type tells only numbers apart, so the boolean needs the plain type function.
    EXPECT_EQ(Eval("type(GameUtil.IsAfterLastUpdate())"), "boolean");
}

TEST_F(GameUtilTime, ServerAndEpochClocks)
{
    EXPECT_EQ(Results("GameUtil.GetServerGMTTime()"), "1700000000i");
    // Ties server second 1234567 to a moment 1500 ms before now. The server clock therefore stands
    // at 1234568.5, which reads as 1234569, while without a server time the .75 above was cut off.
    KTGame::Instance().TimeMgr.SetServerTime(1234567, 1700000000750.0 - 1500.0);
    EXPECT_EQ(Results("GameUtil.GetServerGMTTime()"), "1234569i");
    EXPECT_EQ(Results("GameUtil.GetMillisecondsFromEpoch()"), "1700000000750.0");
    // The difference is the given time minus the local one, 1700000001000 - 1700000000750 = 250,
    // so it is positive when the server is ahead.
    EXPECT_EQ(Results("GameUtil.GetServerDeltaTime(1700000001000)"), "250.0");
    EXPECT_EQ(KTTimeManager::ServerDeltaTime, 250.0);
    // A non-number reads as 0.
    EXPECT_EQ(Results("GameUtil.GetServerDeltaTime('x')"), "-1700000000750.0");
}

TEST_F(GameUtilTime, ServerSendTimeTakesTheLow16Bits)
{
    // The epoch milliseconds alone exceed 32 bits: their low 16 bits are
    // sent, not a saturated constant.
    EXPECT_EQ(Eval("(GameUtil.GetServerSendTime(0))"), std::to_string(1700000000750 % 65536) + ".0");
    EXPECT_EQ(Eval("(GameUtil.GetServerSendTime(1))"), std::to_string(1700000000751 % 65536) + ".0");
    // The sum is 70000.9, cut to 70000, and 70000 - 65536 = 4464. The fraction goes after the
    // addition: cutting the argument first would give 70001 and so 4465.
    EXPECT_EQ(Eval("(GameUtil.GetServerSendTime(-1700000000750 + 70000.9))"), "4464.0");
    // A sum far outside the 64-bit range gives 0.
    EXPECT_EQ(Eval("(GameUtil.GetServerSendTime(-1.0e300))"), "0.0");
    // The comparison below holds only if the clock stands still between this read and the one made
    // by the script.
    const double sinceStart = KTTimeManager::GetMillisecondsFromStart();
    // Goes through 64-bit integers because converting a double straight to 16 bits is undefined
    // when the value does not fit; the unsigned narrowing then keeps the value modulo 65536.
    const auto low16 =
        static_cast<std::uint16_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(sinceStart)));
    EXPECT_EQ(Eval("select(2, GameUtil.GetServerSendTime(0))"), std::to_string(low16) + ".0");
}

TEST_F(GameUtilTime, TickCountWrapsAsA32BitValue)
{
    struct Case
    {
        std::uint64_t bootMs;
        // From 2^31 on the count turns negative, 2^31 + 5 becoming -2^31 + 5, and at 2^32 it
        // starts again from 0.
        const char* result;
    } const cases[] = {
        {123, "123.0"},
        {2147483648 + 5, "-2147483643.0"},
        {4294967296 + 7, "7.0"},
    };
    for (const Case& c : cases)
    {
        m_time.SetBootMilliseconds(c.bootMs);
        EXPECT_EQ(Results("GameUtil.GetTickCount()"), c.result) << c.bootMs;
    }
}

TEST_F(GameUtilTime, CoolDownsCountDownOverFrames)
{
    KTGame& game = KTGame::Instance();
    // Times go in as milliseconds, remaining before total, and come back as seconds.
    Run("GameUtil.AddCoolDownData(5, 3000, 10000)");
    EXPECT_EQ(Results("GameUtil.GetCoolDownData(5)"), "3.0 10.0");
    const char* const expected[] = {"2.5 10.0", "2.0 10.0", "1.5 10.0", "1.0 10.0",
                                    "0.5 10.0", "0.0 10.0", "0.0 10.0"};
    for (const char* e : expected)
    {
        // Only the remaining time falls, by the frame's 0.5 s. The seventh frame shows that it
        // stops at 0 and that the entry keeps its total.
        game.Tick(0.5f);
        EXPECT_EQ(Results("GameUtil.GetCoolDownData(5)"), e);
    }

    // The rows run in order on the same id, each replacing what the last one left. A remaining
    // time is held between 0 and the total, so 12000 of 10000 gives 10.0 and -500 gives 0.0.
    // UpdateCoolDownData takes one time and uses it for both values.
    struct Case
    {
        const char* setup;
        const char* result;
    } const cases[] = {
        {"GameUtil.AddCoolDownData(5, 12000, 10000)", "10.0 10.0"},
        {"GameUtil.AddCoolDownData(5, -500, 10000)", "0.0 10.0"},
        {"GameUtil.UpdateCoolDownData(5, 4000)", "4.0 4.0"},
        {"GameUtil.AddCoolDownData(5, 1234, 2000)", "1.2339999675751 2.0"}, // 32-bit float division
        {"GameUtil.AddCoolDownData(5, 1500.5, 2000)", "0.0 2.0"},           // not integral: 0
        {"GameUtil.ClearCoolDownData()", "0.0 0.0"},
    };
    for (const Case& c : cases)
    {
        Run(c.setup);
        EXPECT_EQ(Results("GameUtil.GetCoolDownData(5)"), c.result) << c.setup;
    }
    // An id that was never added reads the same as a cleared one.
    EXPECT_EQ(Results("GameUtil.GetCoolDownData(99)"), "0.0 0.0");
}

TEST_F(GameUtilTime, StandardZoneSelection)
{
    // A second result, the name of the zone used instead, appears only when the request could not
    // be met; a known id returns true alone.
    struct Case
    {
        const char* call;
        const char* result;
    } const cases[] = {
        {"GameUtil.SetStandardTimeZone()", "true Etc/UTC"},
        {"GameUtil.SetStandardTimeZone('Mars/Olympus')", "true Etc/UTC"},
        {"GameUtil.SetStandardTimeZone(8)", "true Etc/UTC"},
        {"GameUtil.SetStandardTimeZone({})", "true Etc/UTC"},
        {"GameUtil.SetStandardTimeZone('Europe/Berlin')", "true"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Results(c.call), c.result) << c.call;
    // locate_zone returns a pointer into the loaded zone database, so equal addresses mean the
    // same zone.
    EXPECT_EQ(&KTTimeManager::StandardZone(), date::locate_zone("Europe/Berlin"));
    // An unknown id after a known one falls back to the local zone.
    m_time.SetLocalZone("Asia/Tokyo");
    EXPECT_EQ(Results("GameUtil.SetStandardTimeZone('No/Such_Zone')"), "true Asia/Tokyo");
    EXPECT_EQ(&KTTimeManager::StandardZone(), date::locate_zone("Asia/Tokyo"));
}

TEST_F(GameUtilTime, CalendarReadsInTheStandardAndLocalZones)
{
    // The order is year, month, day, weekday, hour, minute, second. Weekdays count from Sunday as
    // 0, so this Thursday is 4.
    EXPECT_EQ(Results("GameUtil.GetStandardTime(0)"), "1970i 1i 1i 4i 0i 0i 0i");
    EXPECT_EQ(Results("GameUtil.GetStandardTime('0')"), "1970i 1i 1i 4i 0i 0i 0i");
    // Without seconds: now (2023-11-14 22:13:20.75 UTC).
    EXPECT_EQ(Results("GameUtil.GetStandardTime()"), "2023i 11i 14i 2i 22i 13i 20i");
    // Text that is no number counts as a missing argument and gives now, not second 0.
    EXPECT_EQ(Results("GameUtil.GetStandardTime('x')"), "2023i 11i 14i 2i 22i 13i 20i");

    Run("GameUtil.SetStandardTimeZone('Europe/Berlin')");
    // This is 01:59:59 UTC, 59 minutes into summer time, so Berlin is two hours ahead. The October
    // instant below is also 01:59:59 UTC, but just after summer time ended, so only one hour is
    // added.
    EXPECT_EQ(Results("GameUtil.GetStandardTime(1711850399)"), "2024i 3i 31i 0i 3i 59i 59i");
    EXPECT_EQ(Results("GameUtil.GetStandardTime(1729994399)"), "2024i 10i 27i 0i 2i 59i 59i");
    // The local zone stays the device's.
    EXPECT_EQ(Results("GameUtil.SystemLocalTime(1711850399)"), "2024i 3i 31i 0i 1i 59i 59i");
    m_time.SetLocalZone("Asia/Shanghai");
    EXPECT_EQ(Results("GameUtil.SystemLocalTime(1711850399)"), "2024i 3i 31i 0i 9i 59i 59i");
    // Eight hours on from 22:13:20 UTC crosses midnight, so the day and the weekday move as well.
    EXPECT_EQ(Results("GameUtil.SystemLocalTime()"), "2023i 11i 15i 3i 6i 13i 20i");

    // A time outside the calendar's range reaches the script as a Lua error that carries the C++
    // exception's type name and a traceback.
    const std::string outside = Eval("GameUtil.GetStandardTime(1e300)");
    EXPECT_EQ(outside.rfind("error: std::out_of_range: ", 0), 0u) << outside;
    EXPECT_NE(outside.find("stack traceback:"), std::string::npos) << outside;
}

TEST_F(GameUtilTime, TimestampOfCalendarFieldsUsesTheBaseOffset)
{
    EXPECT_EQ(Results("GameUtil.GetUTCTimestampByDateTime(2024, 3, 31, 1, 59, 59)"), "1711850399.0");
    Run("GameUtil.SetStandardTimeZone('Europe/Berlin')");
    // Summer time is left out: one hour, not two.
    EXPECT_EQ(Results("GameUtil.GetUTCTimestampByDateTime(2024, 7, 1, 12, 0, 0)"), "1719831600.0");
    // Noon at one hour ahead is 11:00 UTC, the same offset as in July.
    EXPECT_EQ(Results("GameUtil.GetUTCTimestampByDateTime(2024, 1, 1, 12, 0, 0)"), "1704106800.0");
    // A non-integral field reads as 0: hour 0.
    EXPECT_EQ(Results("GameUtil.GetUTCTimestampByDateTime(2024, 1, 1, 12.5, 0, 0)"), "1704063600.0");

    // The first two rows fail the argument checks, which do not accept a numeric string here. The
    // last two pass them and fail as dates, for month 13 and April 31.
    struct Case
    {
        const char* call;
        const char* errorStart;
    } const cases[] = {
        {"GameUtil.GetUTCTimestampByDateTime(2024, 1, 1, 0, 0)", "error: [string"},
        {"GameUtil.GetUTCTimestampByDateTime(2024, '1', 1, 0, 0, 0)", "error: [string"},
        {"GameUtil.GetUTCTimestampByDateTime(2024, 13, 1, 0, 0, 0)", "error: std::out_of_range: "},
        {"GameUtil.GetUTCTimestampByDateTime(2023, 4, 31, 0, 0, 0)", "error: std::out_of_range: "},
    };
    for (const Case& c : cases)
    {
        const std::string error = Eval(c.call);
        EXPECT_EQ(error.rfind(c.errorStart, 0), 0u) << error;
    }
    EXPECT_NE(Eval(cases[0].call)
                  .find("bad argument #6 to 'GetUTCTimestampByDateTime' (number expected, got no value)"),
              std::string::npos);
    EXPECT_NE(Eval(cases[1].call)
                  .find("bad argument #2 to 'GetUTCTimestampByDateTime' (number expected, got "
                        "string)"),
              std::string::npos);
    EXPECT_NE(Eval(cases[2].call).find("stack traceback:"), std::string::npos);
}

TEST_F(GameUtilTime, TimeZoneBiasReadsAnInteger)
{
    Run("GameUtil.SetTimeZoneBias(-480)");
    EXPECT_EQ(KTGame::Instance().TimeMgr.GetTimeZoneBias(), -480);
    // A value that is no number replaces the earlier -480 with 0 instead of leaving it.
    Run("GameUtil.SetTimeZoneBias('x')");
    EXPECT_EQ(KTGame::Instance().TimeMgr.GetTimeZoneBias(), 0);
}

} // namespace
