// The recording local-notification service.
#include "platform/services/MobileNotifications.h"

#include "platform/services/ServiceRecorder.h"

namespace
{

constexpr const char* kService = "MobileNotification";

struct NotificationState
{
    std::map<int, MobileNotification> scheduled;
    std::optional<int> lastIntentId;
};

NotificationState& State()
{
    static NotificationState s_state;
    return s_state;
}

} // namespace

// Channels are recorded but not kept, so SendNotification can't tell whether its channelId was
// registered.
void MobileNotifications::RegisterChannel(const MobileNotificationChannel& channel)
{
    ServiceRecorder::Record(
        kService, "RegisterChannel",
        {channel.id, channel.title, std::to_string(channel.importance), channel.description});
}

void MobileNotifications::SendNotification(int id, const MobileNotification& notification,
                                           const std::string& channelId)
{
    // Replaces an entry with the same id, while the recorder still gets one entry per send. The
    // channel appears only in the record, not in the stored notification.
    State().scheduled[id] = notification;
    // Missing intent data is written as a marker text, which keeps it apart from intent data that
    // is present but empty.
    ServiceRecorder::Record(kService, "SendNotification",
                            {std::to_string(id), notification.title, notification.text,
                             notification.smallIcon, notification.largeIcon,
                             notification.intentData.value_or("<null>"),
                             std::to_string(notification.fireTime), channelId});
}

void MobileNotifications::CancelAllNotifications()
{
    // Leaves lastIntentId alone: cancelling does not change how the app was opened.
    State().scheduled.clear();
    ServiceRecorder::Record(kService, "CancelAllNotifications");
}

void MobileNotifications::CancelNotification(int id)
{
    // An unknown id erases nothing, but the call is recorded all the same.
    State().scheduled.erase(id);
    ServiceRecorder::Record(kService, "CancelNotification", {std::to_string(id)});
}

std::optional<int> MobileNotifications::LastNotificationIntentId()
{
    return State().lastIntentId;
}

// A live view that later sends and cancels change. Nothing here removes an entry when its fireTime
// passes; it stays until cancelled, replaced or reset.
const std::map<int, MobileNotification>& MobileNotifications::Scheduled()
{
    return State().scheduled;
}

void MobileNotifications::SetLastNotificationIntentId(std::optional<int> id)
{
    State().lastIntentId = id;
}

void MobileNotifications::Reset()
{
    State() = NotificationState{};
}
