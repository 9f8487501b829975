// MobileNotifications: the platform's local-notification service, reached
// through the engine's Android notification package: channels, notifications
// scheduled with an explicit id (a later one with the same id replaces it),
// cancelling, and the notification through which the app was opened. The
// stand-in shows nothing: it records each call (service
// "MobileNotification") and keeps the scheduled notifications; the opening
// notification is set by tests. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

struct MobileNotificationChannel
{
    std::string id;
    std::string title;
    int importance = 0; // none 0, low 2, default 3, high 4
    std::string description;
};

struct MobileNotification
{
    std::string title;
    std::string text;
    std::string smallIcon;
    std::string largeIcon;
    std::optional<std::string> intentData;
    // Seconds since 1970 of the local clock when it fires.
    std::int64_t fireTime = 0;
};

class MobileNotifications
{
public:
    static void RegisterChannel(const MobileNotificationChannel& channel);
    static void SendNotification(int id, const MobileNotification& notification,
                                 const std::string& channelId);
    static void CancelAllNotifications();
    static void CancelNotification(int id);
    // The id of the notification that opened the app, if one did.
    static std::optional<int> LastNotificationIntentId();

    static const std::map<int, MobileNotification>& Scheduled();
    static void SetLastNotificationIntentId(std::optional<int> id);
    // No channels, nothing scheduled, not opened through a notification.
    static void Reset();
};
