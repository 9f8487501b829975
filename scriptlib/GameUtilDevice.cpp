// The device functions of the "GameUtil" library: screen-sleep controllers,
// shake parameters, vibration, the soft keyboard, the full-screen movie, the
// game assistant's window and cursor, the UI's global execute event, the
// system language and local notifications.
#include "host/EntryPoint.h"
#include "host/ShakeDetector.h"
#include "luabridge/LuaCFunction.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaException.h"
#include "luabridge/LuaStatic.h"
#include "platform/base/SaturatingCast.h"
#include "platform/engine/Color.h"
#include "platform/engine/EngineLog.h"
#include "platform/services/AndroidJavaBridge.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/MobileNotifications.h"
#include "platform/services/SystemLanguage.h"
#include "scriptlib/GameLuaInterface.h"
#include "ui/ExecuteEventHook.h"
#include "ui/KTInputUtility.h"
#include "util/SleepTimeoutManager.h"

#include <chrono>
#include <optional>
#include <string>

namespace
{

// The Java class whose static methods the three soft keyboard functions call. It is found by this
// text at run time, so a renamed class has to be renamed here too.
constexpr const char* kUtilityClass = "com.korvat.KVUtility.KVUtility";

// A text argument: no text for a value that is neither string nor number.
std::optional<std::string> OptText(lua_State* L, int index)
{
    const KTString text = LuaDLL::lua_tostring(L, index);
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

// Turns "no text" into an empty string, so the caller cannot tell the two apart. Use OptText where
// that difference matters, as the intent data of a notification does.
std::string Text(lua_State* L, int index)
{
    return OptText(L, index).value_or(std::string());
}

// (path, cancel on input, scaling mode): errors without traceback.

// (id, title, importance, description)

// (id, title, text, delay seconds, channel id, intent data)

} // namespace

// The integer returned to the script identifies the new controller; the script passes it as the
// first argument when it sets or removes that controller.
int GameLuaInterface::AddSleepTimeoutController(lua_State* L)
{
    LuaDLL::lua_pushinteger(L, SleepTimeoutManager::Instance().addController());
    return 1;
}

int GameLuaInterface::SetSleepTimeoutController(lua_State* L)
{
    // These reads do not check their arguments: a missing or non-numeric one counts as 0 and
    // raises no error.
    SleepTimeoutManager::Instance().setController(LuaDLL::lua_tointeger(L, 1), LuaDLL::lua_tointeger(L, 2),
                                                  LuaDLL::lua_tointeger(L, 3));
    return 0;
}

int GameLuaInterface::RemoveSleepTimeoutController(lua_State* L)
{
    SleepTimeoutManager::Instance().removeController(LuaDLL::lua_tointeger(L, 1));
    return 0;
}

int GameLuaInterface::SetShakeDetectorParam(lua_State* L)
{
    // Read without checks as well, so an omitted parameter is passed on as 0 and does not leave
    // the earlier setting in place.
    ShakeDetector::SetParam(LuaDLL::lua_tofloat(L, 1), LuaDLL::lua_tofloat(L, 2), LuaDLL::lua_tofloat(L, 3));
    return 0;
}

int GameLuaInterface::Vibrate(lua_State* /*L*/)
{
    DeviceServices::Vibrate();
    return 0;
}

// The flags are checked before the log line and the Java call, so a bad argument raises an error
// with neither done. The bridge takes its arguments as text, so 1 is sent as "1".
int GameLuaInterface::ShowSoftInput(lua_State* L)
{
    const int flags = LuaDLL::luaL_checkinteger(L, 1);
    Ostrel::EngineLog::Log("android showSoftInput");
    AndroidJavaBridge::CallStatic(kUtilityClass, "showSoftInput", {std::to_string(flags)});
    return 0;
}

int GameLuaInterface::HideSoftInput(lua_State* L)
{
    const int flags = LuaDLL::luaL_checkinteger(L, 1);
    Ostrel::EngineLog::Log("android hideSoftInput");
    AndroidJavaBridge::CallStatic(kUtilityClass, "hideSoftInput", {std::to_string(flags)});
    return 0;
}

// Both flags are read before anything is sent. Their order, show and then hide, is also the order
// in which the Java method receives them.
int GameLuaInterface::ToggleSoftInput(lua_State* L)
{
    const int showFlags = LuaDLL::luaL_checkinteger(L, 1);
    const int hideFlags = LuaDLL::luaL_checkinteger(L, 2);
    Ostrel::EngineLog::Log("android toggleSoftInput");
    AndroidJavaBridge::CallStatic(kUtilityClass, "toggleSoftInput",
                                  {std::to_string(showFlags), std::to_string(hideFlags)});
    return 0;
}

// Checks the arguments from first to third and reports the first that does not fit. The string
// test also accepts a number, and the number test a numeric string, but the second argument must
// be a real boolean; nil is refused.
int GameLuaInterface::PlayFullScreenMovie(lua_State* L)
{
    if (!LuaDLL::lua_isstring(L, 1))
        throw LuaFixedError("PlayFullScreenMovie: #1 param must be string");
    if (!LuaDLL::lua_isboolean(L, 2))
        throw LuaFixedError("PlayFullScreenMovie: #2 param must be boolean");
    if (!LuaDLL::lua_isnumber(L, 3))
        throw LuaFixedError("PlayFullScreenMovie: #3 param must be FullScreenMovieScalingMode");
    // Scripts can reach just two control modes: true selects 2 and false selects 3.
    const int controlMode = LuaDLL::lua_toboolean(L, 2) ? 2 : 3;
    EntryPoint::PlayFullScreenMovieHandHeld(Text(L, 1), Ostrel::Color::Black(), controlMode,
                                            LuaDLL::lua_tointeger(L, 3));
    return 0;
}

int GameLuaInterface::GetCursorPos(lua_State* L)
{
    // Both start at 0 so that the script gets defined numbers even if the call below leaves them
    // untouched. Three results are pushed whether or not the first is true.
    int x = 0;
    int y = 0;
    const bool active = KTInputUtility::GetCursorPos(x, y);
    LuaDLL::lua_pushboolean(L, active);
    LuaDLL::lua_pushinteger(L, x);
    LuaDLL::lua_pushinteger(L, y);
    return 3;
}

int GameLuaInterface::SetCursorPos(lua_State* L)
{
    const int x = LuaDLL::luaL_checkinteger(L, 1);
    const int y = LuaDLL::luaL_checkinteger(L, 2);
    LuaDLL::lua_pushboolean(L, KTInputUtility::SetCursorPos(x, y));
    return 1;
}

int GameLuaInterface::GetGameExecuteEvent(lua_State* L)
{
    // Hands Lua the address of the hook's own event, with no copy made here, so what a script does
    // to it acts on that same event.
    Ostrel::Events::PersistentEventBase* event = &ExecuteEventHook::OnExecuteEvent();
    // The returned value serves as the number of Lua results, so it has to match what the callee
    // pushed.
    return LuaStatic::AddSceneObject2Lua(L, event);
}

int GameLuaInterface::ShowCursor(lua_State* L)
{
    // The result is an integer, not a boolean. In Lua 0 counts as true, so a script has to compare
    // the number.
    LuaDLL::lua_pushinteger(L, KTInputUtility::ShowCursor(LuaDLL::lua_toboolean(L, 1)));
    return 1;
}

int GameLuaInterface::GetSystemLanguage(lua_State* L)
{
    const std::string_view name = SystemLanguageName(DeviceServices::GetSystemLanguage());
    // Pushed with its length because a string view need not end in a zero byte.
    LuaDLL::lua_pushlstring(L, name.data(), name.size());
    return 1;
}

int GameLuaInterface::MobileNotification_RegisterChannel(lua_State* L)
{
    Ostrel::EngineLog::LogWarning("MobielNotificationOstrel RegisterChannel");
    // The arguments are id, title, importance and description. A missing text is registered as an
    // empty string and a missing importance as 0.
    MobileNotifications::RegisterChannel({Text(L, 1), Text(L, 2), LuaDLL::lua_tointeger(L, 3), Text(L, 4)});
    return 0;
}

// The script gives a delay, while the notification carries an absolute time, so the current time
// is read here and the delay added to it.
int GameLuaInterface::MobileNotification_Send(lua_State* L)
{
    Ostrel::EngineLog::LogWarning("MobielNotificationOstrel SendNotification");
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    MobileNotification notification;
    notification.title = Text(L, 2);
    notification.text = Text(L, 3);
    notification.smallIcon = "talmek_notification_smallicon_white";
    notification.largeIcon = "talmek_notification_largeicon";
    // Stays without a value when the sixth argument is absent, which is distinct from an empty
    // string given on purpose.
    notification.intentData = OptText(L, 6);
    // The fraction of the delay is cut off, and both the conversion and the sum stop at the limits
    // of the 64-bit range where they would overflow. With now at 1000, a delay of 90.7 gives 1090;
    // a missing delay counts as 0 and gives 1000.
    notification.fireTime =
        AddSaturating<std::int64_t>(now, TruncateSaturating<std::int64_t>(LuaDLL::lua_tonumber(L, 4)));
    MobileNotifications::SendNotification(LuaDLL::lua_tointeger(L, 1), notification, Text(L, 5));
    return 0;
}

int GameLuaInterface::MobileNotification_CancelAll(lua_State* /*L*/)
{
    Ostrel::EngineLog::LogWarning("MobielNotificationOstrel CancelAll");
    MobileNotifications::CancelAllNotifications();
    return 0;
}

int GameLuaInterface::MobileNotification_CancelNotification(lua_State* L)
{
    Ostrel::EngineLog::LogWarning("MobielNotificationOstrel CancelNotification");
    // Takes the same id that the script gave as the first argument when sending.
    MobileNotifications::CancelNotification(LuaDLL::lua_tointeger(L, 1));
    return 0;
}

int GameLuaInterface::MobileNotification_GetLastNotificationIntent(lua_State* L)
{
    const std::optional<int> id = MobileNotifications::LastNotificationIntentId();
    // The id is returned as text, so a script must compare it with "7" and not with 7. Nil means
    // that there is no id, which keeps id 0 distinguishable. Lua copies the text, so the temporary
    // string may end with the statement.
    if (id)
        LuaDLL::lua_pushstring(L, std::to_string(*id).c_str());
    else
        LuaDLL::lua_pushnil(L);
    return 1;
}
