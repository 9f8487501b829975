// The Lua members of the local-notification classes.
#include "registration/NotificationBindings.h"

#include "luabridge/LuaBind.h"
#include "util/NullableString.h"

#include <optional>
#include <string>

namespace
{

// The intent data: nil for none.
KTString IntentData(const MobileNotification& notification)
{
    // An empty optional becomes a null string, which is how a missing value reaches Lua as nil.
    return notification.intentData ? MakeKTString(*notification.intentData) : nullptr;
}

void SetIntentData(MobileNotification& notification, const KTString& data)
{
    // Null clears the stored data, so a script removes it by assigning nil; anything else is
    // copied into the notification.
    notification.intentData = data ? std::optional<std::string>(*data) : std::nullopt;
}

// Gathers the four flat script arguments into the channel structure.
void RegisterChannel(const std::string& id, const std::string& title, int importance,
                     const std::string& description)
{
    // The braces fill the channel by position, so this order must follow the structure's field
    // order. Swapping id and title would still compile, as both are strings.
    MobileNotifications::RegisterChannel(MobileNotificationChannel{id, title, importance, description});
}

// () -> the opening notification while it is still scheduled, or nil.
int GetLastNotificationIntent(lua_State* L)
{
    const std::optional<int> id = MobileNotifications::LastNotificationIntentId();
    const auto& scheduled = MobileNotifications::Scheduled();
    // Without an id the search is skipped and the end iterator stands in, so one test below covers
    // both "no id" and "id no longer scheduled". With id 7 and no entry 7 in the container, the
    // result is nil as well.
    const auto it = id ? scheduled.find(*id) : scheduled.end();
    if (it == scheduled.end())
        LuaDLL::lua_pushnil(L);
    else
        LuaStatic::AddValue(L, NotificationIntent{*id, it->second});
    // Each branch leaves one value on the stack, which this count reports to Lua.
    return 1;
}

} // namespace

// The intent data goes through a getter and setter pair because it is stored as an optional, while
// the other members bind directly as fields.
KT_BIND_CLASS(MobileNotification, HostObject, "Ostrel.Notification", true,
              LuaBind::Ctor<MobileNotification>(), LuaBind::Field<&MobileNotification::title>("title"),
              LuaBind::Field<&MobileNotification::text>("text"),
              LuaBind::Field<&MobileNotification::smallIcon>("smallIcon"),
              LuaBind::Field<&MobileNotification::largeIcon>("largeIcon"),
              LuaBind::Property<&IntentData, &SetIntentData>("intentData"),
              LuaBind::Field<&MobileNotification::fireTime>("fireTime"));

KT_BIND_CLASS(NotificationIntent, HostObject, "Ostrel.NotificationIntent", true,
              LuaBind::Field<&NotificationIntent::id>("id"),
              LuaBind::Field<&NotificationIntent::notification>("notification"));

// GetLastNotificationIntent is bound as a raw Lua function because it pushes its own result,
// either nil or an intent.
KT_BIND_CLASS(MobileNotifications, HostObject, "Ostrel.NotificationCenter", true,
              LuaBind::StaticMethod<&RegisterChannel>("RegisterChannel"),
              LuaBind::StaticMethod<&MobileNotifications::SendNotification>("SendNotification"),
              LuaBind::StaticMethod<&MobileNotifications::CancelAllNotifications>("CancelAllNotifications"),
              LuaBind::StaticMethod<&MobileNotifications::CancelNotification>("CancelNotification"),
              LuaBind::Function("GetLastNotificationIntent", &LuaCFunction<&GetLastNotificationIntent>));
