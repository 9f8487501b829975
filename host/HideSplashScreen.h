// HideSplashScreen: tells the Android activity that the client has finished
// initialising (its Java method "InitFinish"); also done by the component at
// its start.
#pragma once

#include "platform/engine/Behaviour.h"

class HideSplashScreen : public Ostrel::Behaviour
{
public:
    static void Execute();

protected:
    void Start() override { Execute(); }
};
