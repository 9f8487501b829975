// AndroidJavaBridge: the engine's bridge to the Android Java classes, as far
// as the host calls it: static methods of a class called by name with boxed
// arguments, and methods of the player's current activity. The stand-in runs
// no Java: it records each call (service "AndroidJava", name
// "Class.method" or "currentActivity.method", the arguments as text).
#pragma once

#include "platform/services/AndroidJavaObject.h"

#include <string>
#include <vector>

class AndroidJavaBridge
{
public:
    static void CallStatic(const std::string& className, const std::string& method,
                           std::vector<std::string> args = {});
    static void CallCurrentActivity(const std::string& method, std::vector<std::string> args = {});
    // Calls a static method that answers an object of class resultClass
    // (its creation is not recorded; its Dispose is).
    static AndroidJavaObject CallStaticObject(const std::string& className, const std::string& method,
                                              std::string resultClass, std::vector<std::string> args = {});
};
