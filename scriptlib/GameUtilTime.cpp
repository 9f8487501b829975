// The frame-clock, server-time, calendar and cool-down functions of the
// "GameUtil" library. Frame times, millisecond clocks and cool-down times
// reach Lua as floats; calendar fields and the server time as integers.
#include "host/EntryPoint.h"
#include "host/KTCalendar.h"
#include "host/KTGame.h"
#include "luabridge/LuaDLL.h"
#include "platform/base/SaturatingCast.h"
#include "scriptlib/GameLuaInterface.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace
{

// The two failures are kept apart because SetStandardTimeZone answers them differently: None is
// reported to Lua as an error, while Unknown falls back to the local zone.
enum class ZoneLookup
{
    Found,
    None,    // the system has the id but no usable zone behind it
    Unknown, // the system does not know the id
};

// The zone pointer may be used only when the result is Found. After Unknown it still holds the
// caller's value, and after None it can be non-null although its rules could not be loaded.
ZoneLookup LookUpZone(const std::string& id, const date::time_zone*& zone)
{
    try
    {
        // The lookup throws std::runtime_error for a name missing from the zone database, which is
        // why this catch maps to Unknown and the later one to None.
        zone = date::locate_zone(id);
    }
    catch (const std::runtime_error&)
    {
        return ZoneLookup::Unknown;
    }
    if (zone == nullptr)
        return ZoneLookup::None;
    try
    {
        // Loads the zone's rules, which may be unreadable.
        zone->get_info(std::chrono::time_point_cast<std::chrono::seconds>(KTTimeManager::UtcNow()));
    }
    catch (const std::exception&)
    {
        return ZoneLookup::None;
    }
    return ZoneLookup::Found;
}

// The time of the optional seconds since 1970 at position 1 (a number or a
// numeric string), else now.
KTCalendar::Time OptionalTime(lua_State* L)
{
    // Zero is a real time here, the start of 1970. A missing, nil or non-numeric argument is what
    // selects the present.
    if (LuaDLL::lua_isnumber(L, 1))
        return KTCalendar::FromSecondsSinceEpoch(LuaDLL::lua_tonumber(L, 1));
    return std::chrono::time_point_cast<std::chrono::milliseconds>(KTTimeManager::UtcNow());
}

// Pushes the fields in the order Lua receives them, year first and second last. The returned count
// must match the number of pushes, or Lua would drop or misplace fields.
int PushCalendarFields(lua_State* L, const KTCalendarFields& fields)
{
    LuaDLL::lua_pushinteger(L, fields.year);
    LuaDLL::lua_pushinteger(L, fields.month);
    LuaDLL::lua_pushinteger(L, fields.day);
    LuaDLL::lua_pushinteger(L, fields.dayOfWeek);
    LuaDLL::lua_pushinteger(L, fields.hour);
    LuaDLL::lua_pushinteger(L, fields.minute);
    LuaDLL::lua_pushinteger(L, fields.second);
    return 7;
}

KTTimeManager& TimeMgr()
{
    return KTGame::Instance().TimeMgr;
}

// Milliseconds to seconds, in 32-bit floating point.
float MsToSeconds(std::int32_t ms)
{
    // The cast comes before the division so that fractions survive: 1500 gives 1.5. A float holds
    // whole numbers exactly up to 16,777,216, so beyond about 4.6 hours single milliseconds are
    // rounded.
    return static_cast<float>(ms) / 1000.0f;
}

} // namespace

int GameLuaInterface::getCurTime(lua_State* L)
{
    LuaDLL::lua_pushnumber(L, EntryPoint::CurTime());
    return 1;
}

int GameLuaInterface::getDeltaTime(lua_State* L)
{
    LuaDLL::lua_pushnumber(L, EntryPoint::DeltaTime());
    return 1;
}

int GameLuaInterface::getFrameCount(lua_State* L)
{
    LuaDLL::lua_pushnumber(L, EntryPoint::FrameCount());
    return 1;
}

int GameLuaInterface::IsAfterLastUpdate(lua_State* L)
{
    LuaDLL::lua_pushboolean(L, EntryPoint::IsAfterLastUpdate());
    return 1;
}

int GameLuaInterface::GetServerGMTTime(lua_State* L)
{
    LuaDLL::lua_pushinteger(L, TimeMgr().GetServerGMTTime());
    return 1;
}

int GameLuaInterface::GetMillisecondsFromEpoch(lua_State* L)
{
    LuaDLL::lua_pushnumber(L, KTTimeManager::GetMillisecondsFromEpoch());
    return 1;
}

int GameLuaInterface::GetTickCount(lua_State* L)
{
    LuaDLL::lua_pushnumber(L, KTTimeManager::GetTickCount());
    return 1;
}

int GameLuaInterface::GetServerSendTime(lua_State* L)
{
    // A missing or non-numeric offset reads as 0, which leaves the plain local clock.
    const double offset = LuaDLL::lua_tonumber(L, 1);
    // The low 16 bits of the send time in epoch milliseconds. Epoch
    // milliseconds exceed 32 bits, so the sum is truncated to 64 bits before
    // its low bits are taken; a 32-bit conversion would saturate and send a
    // constant.
    const auto send = TruncateSaturating<std::int64_t>(offset + KTTimeManager::GetMillisecondsFromEpoch());
    const auto sinceStart = TruncateSaturating<std::int64_t>(KTTimeManager::GetMillisecondsFromStart());
    // The narrowing keeps the value modulo 65,536: 70,000 becomes 4,464. Going through the
    // unsigned 64-bit type makes negative sums wrap as well, so -1 becomes 65,535. Both results
    // restart from 0 about every 65.5 seconds.
    LuaDLL::lua_pushnumber(L, static_cast<std::uint16_t>(static_cast<std::uint64_t>(send)));
    LuaDLL::lua_pushnumber(L, static_cast<std::uint16_t>(static_cast<std::uint64_t>(sinceStart)));
    return 2;
}

int GameLuaInterface::GetServerDeltaTime(lua_State* L)
{
    // This call stores as well as returns: the argument, in epoch milliseconds, minus the local
    // clock becomes the shared difference. With an argument of 1,000,500 and a local clock of
    // 1,000,000 it is 500, the amount to add to local time.
    KTTimeManager::ServerDeltaTime = LuaDLL::lua_tonumber(L, 1) - KTTimeManager::GetMillisecondsFromEpoch();
    LuaDLL::lua_pushnumber(L, KTTimeManager::ServerDeltaTime);
    return 1;
}

int GameLuaInterface::SetTimeZoneBias(lua_State* L)
{
    TimeMgr().SetTimeZoneBias(LuaDLL::lua_tointeger(L, 1));
    return 0;
}

int GameLuaInterface::SetStandardTimeZone(lua_State* L)
{
    // Three outcomes reach Lua. A usable zone gives true alone; an id without a usable zone gives
    // false and a message and leaves the standard zone as it was; an unknown id or a non-string
    // selects the local zone and gives true with its name. The second result thus reveals the
    // fallback.
    if (LuaDLL::lua_isstring(L, 1))
    {
        std::size_t length = 0;
        // The explicit length carries the whole Lua string into the id, including any zero bytes
        // inside it.
        const char* bytes = LuaDLL::lua_tolstring(L, 1, &length);
        const date::time_zone* zone = nullptr;
        switch (LookUpZone(std::string(bytes, length), zone))
        {
        case ZoneLookup::Found:
            KTTimeManager::SetStandardZone(*zone);
            LuaDLL::lua_pushboolean(L, true);
            return 1;
        case ZoneLookup::None:
            LuaDLL::lua_pushboolean(L, false);
            LuaDLL::lua_pushstring(L, "not valid timezone string");
            return 2;
        case ZoneLookup::Unknown:
            // Leaves the switch for the local-zone fallback below, which a non-string argument
            // reaches directly.
            break;
        }
    }
    const date::time_zone& local = KTTimeManager::LocalZone();
    KTTimeManager::SetStandardZone(local);
    LuaDLL::lua_pushboolean(L, true);
    LuaDLL::lua_pushstring(L, local.name().c_str());
    return 2;
}

int GameLuaInterface::GetStandardTime(lua_State* L)
{
    // Reads the zone last stored through SetStandardTimeZone, whereas SystemLocalTime uses the
    // local zone whatever was stored.
    return PushCalendarFields(L, KTCalendar::InZone(OptionalTime(L), KTTimeManager::StandardZone()));
}

int GameLuaInterface::SystemLocalTime(lua_State* L)
{
    return PushCalendarFields(L, KTCalendar::InZone(OptionalTime(L), KTTimeManager::LocalZone()));
}

int GameLuaInterface::GetUTCTimestampByDateTime(lua_State* L)
{
    const int year = LuaDLL::luaL_checkinteger(L, 1);
    const int month = LuaDLL::luaL_checkinteger(L, 2);
    const int day = LuaDLL::luaL_checkinteger(L, 3);
    const int hour = LuaDLL::luaL_checkinteger(L, 4);
    const int minute = LuaDLL::luaL_checkinteger(L, 5);
    const int second = LuaDLL::luaL_checkinteger(L, 6);
    // The fields are first counted as if they were UTC; subtracting the standard zone's offset
    // then gives the true timestamp. For a zone eight hours ahead, 1970-01-01 08:00:00 counts as
    // 28,800, less 28,800 is 0. The offset is asked for the present moment, not for the date
    // passed in.
    const double utc = KTCalendar::SecondsSinceEpoch(year, month, day, hour, minute, second);
    const auto now = std::chrono::time_point_cast<std::chrono::seconds>(KTTimeManager::UtcNow());
    const auto base = KTCalendar::BaseUtcOffset(KTTimeManager::StandardZone(), now);
    LuaDLL::lua_pushnumber(L, utc - static_cast<double>(base.count()));
    return 1;
}

int GameLuaInterface::AddCoolDownData(lua_State* L)
{
    const std::int32_t index = LuaDLL::lua_tointeger(L, 1);
    const std::int32_t current = LuaDLL::lua_tointeger(L, 2);
    const std::int32_t total = LuaDLL::lua_tointeger(L, 3);
    // Lua passes milliseconds and the manager keeps seconds: 1500 and 3000 are stored as 1.5 of
    // 3.0.
    TimeMgr().SetCoolDownData(index, MsToSeconds(current), MsToSeconds(total));
    return 0;
}

int GameLuaInterface::UpdateCoolDownData(lua_State* L)
{
    const std::int32_t index = LuaDLL::lua_tointeger(L, 1);
    const float seconds = MsToSeconds(LuaDLL::lua_tointeger(L, 2));
    // One duration fills both the current and the total time, so 2000 stores 2.0 of 2.0, whatever
    // total the index had before.
    TimeMgr().SetCoolDownData(index, seconds, seconds);
    return 0;
}

int GameLuaInterface::GetCoolDownData(lua_State* L)
{
    // The result is in seconds, although the two setters take milliseconds. An index without an
    // entry gives 0 and 0, the same as an entry holding zeros.
    const auto item = TimeMgr().GetCoolDownData(LuaDLL::lua_tointeger(L, 1));
    LuaDLL::lua_pushnumber(L, item ? item->CurTime : 0.0f);
    LuaDLL::lua_pushnumber(L, item ? item->MaxTime : 0.0f);
    return 2;
}

int GameLuaInterface::ClearCoolDownData(lua_State* /*L*/)
{
    // Takes no index: the call addresses the whole cool-down store, not one entry.
    TimeMgr().ClearCoolDownData();
    return 0;
}
