// The platform decision.
#include "util/VersionMode.h"

#include "platform/engine/Application.h"

// An explicit platform skips the engine query. DEFAULT goes through the switch, whose last branch
// catches the rest, so DEFAULT itself is never returned.
VersionMode::Platform VersionMode::DeterminRuntimPlatform(Platform platform)
{
    if (platform != Platform::DEFAULT)
        return platform;
    switch (Ostrel::Application::Platform())
    {
    case Ostrel::RuntimePlatform::WindowsPlayer:
        return Platform::WINDOWS;
    case Ostrel::RuntimePlatform::IPhonePlayer:
        return Platform::IOS;
    default:
        return Platform::ANDROID;
    }
}
