// The recording Java bridge.
#include "platform/services/AndroidJavaBridge.h"

#include "platform/services/ServiceRecorder.h"

#include <utility>

// Turns bridge calls into recorder entries without running anything, and hands out plain objects
// as the results of calls that answer one.
void AndroidJavaBridge::CallStatic(const std::string& className, const std::string& method,
                                   std::vector<std::string> args)
{
    ServiceRecorder::Record("AndroidJava", className + "." + method, std::move(args));
}

// Uses the class name that AndroidJavaObject::CurrentActivity gives its object, so both routes to
// the activity record the same name.
void AndroidJavaBridge::CallCurrentActivity(const std::string& method, std::vector<std::string> args)
{
    ServiceRecorder::Record("AndroidJava", "currentActivity." + method, std::move(args));
}

AndroidJavaObject AndroidJavaBridge::CallStaticObject(const std::string& className, const std::string& method,
                                                      std::string resultClass, std::vector<std::string> args)
{
    ServiceRecorder::Record("AndroidJava", className + "." + method, std::move(args));
    // The tag picks the constructor that records nothing; it is private and open here through
    // friendship.
    return AndroidJavaObject(AndroidJavaObject::Unrecorded{}, std::move(resultClass), {});
}
