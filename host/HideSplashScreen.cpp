// The splash screen's end.
#include "host/HideSplashScreen.h"

#include "platform/services/AndroidJavaBridge.h"

void HideSplashScreen::Execute()
{
    AndroidJavaBridge::CallCurrentActivity("InitFinish");
}
