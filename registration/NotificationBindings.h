// Descriptors of the local-notification classes scripts reach: a
// notification (a value), the notification that opened the app with its id,
// and the notification centre's statics over the platform service.
#pragma once

#include "luabridge/HostType.h"
#include "platform/services/MobileNotifications.h"

// The notification through which the app was opened.
struct NotificationIntent
{
    int id = 0;
    MobileNotification notification;
};

KT_HOST_TYPE(MobileNotification);
KT_HOST_TYPE(NotificationIntent);
KT_HOST_TYPE(MobileNotifications);
