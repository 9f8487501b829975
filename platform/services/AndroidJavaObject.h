// AndroidJavaObject: an instance of an Android Java class reached through the
// engine's bridge (AndroidJavaBridge), as far as the host uses one: made with
// boxed arguments, its methods called by name, released. The stand-in runs no
// Java: each step is recorded (service "AndroidJava", name "Class.<init>",
// "Class.method" or "Class.Dispose", the arguments as text) and a method
// answers the text a test set for "Class.method", "" when none is set. The
// player's current activity is the object of the class "currentActivity".
// Callable from any thread.
#pragma once

#include <string>
#include <vector>

class AndroidJavaObject
{
public:
    // new className(args), recorded.
    AndroidJavaObject(std::string className, std::vector<std::string> args);
    // The current activity; nothing is recorded.
    static AndroidJavaObject CurrentActivity();

    const std::string& ClassName() const { return m_className; }
    // The object as an argument of a call: "Class(arg, ...)" with the
    // arguments it was made with.
    std::string ToString() const;

    // Calls a method and answers its text.
    std::string Call(const std::string& method, std::vector<std::string> args = {}) const;
    // Calls a method that answers an object of class resultClass.
    AndroidJavaObject CallObject(const std::string& method, std::string resultClass,
                                 std::vector<std::string> args = {}) const;
    // Releases the Java object, recorded.
    void Dispose() const;

    // What "Class.method" answers from now on.
    static void SetAnswer(const std::string& classAndMethod, std::string answer);
    static void ClearAnswers();

private:
    friend class AndroidJavaBridge;
    struct Unrecorded
    {
    };
    AndroidJavaObject(Unrecorded, std::string className, std::vector<std::string> args);

    std::string m_className;
    std::vector<std::string> m_args;
};
