// The recording Java object and its settable answers.
#include "platform/services/AndroidJavaObject.h"

#include "platform/services/ServiceRecorder.h"

#include <map>
#include <mutex>
#include <utility>

namespace
{

// Held around each use of the map, because calls and answer changes may come from different
// threads.
std::mutex s_answersLock;

std::map<std::string, std::string>& Answers()
{
    // Built on first use, so code running during static initialisation finds a ready map.
    static std::map<std::string, std::string> s_answers;
    return s_answers;
}

} // namespace

AndroidJavaObject::AndroidJavaObject(std::string className, std::vector<std::string> args)
    : m_className(std::move(className)), m_args(std::move(args))
{
    // Reads the members, since the parameters have been moved from. The arguments are kept because
    // ToString needs them later.
    ServiceRecorder::Record("AndroidJava", m_className + ".<init>", m_args);
}

// For objects that a call answers or that already exist, where a recorded construction would be
// false.
AndroidJavaObject::AndroidJavaObject(Unrecorded, std::string className, std::vector<std::string> args)
    : m_className(std::move(className)), m_args(std::move(args))
{
}

AndroidJavaObject AndroidJavaObject::CurrentActivity()
{
    return AndroidJavaObject(Unrecorded{}, "currentActivity", {});
}

std::string AndroidJavaObject::ToString() const
{
    // Class "A" made with "x" and "y" gives "A(x, y)"; without arguments it gives "A()".
    std::string text = m_className + "(";
    for (std::size_t i = 0; i < m_args.size(); ++i)
        text += (i > 0 ? ", " : "") + m_args[i];
    return text + ")";
}

std::string AndroidJavaObject::Call(const std::string& method, std::vector<std::string> args) const
{
    const std::string name = m_className + "." + method;
    // Recorded before the lock is taken, so the recorder is never entered with the answers locked.
    ServiceRecorder::Record("AndroidJava", name, std::move(args));
    std::lock_guard guard(s_answersLock);
    const auto found = Answers().find(name);
    // Looks up with find, as indexing would insert an empty answer. The text is copied out while
    // the lock is held.
    return found == Answers().end() ? std::string() : found->second;
}

AndroidJavaObject AndroidJavaObject::CallObject(const std::string& method, std::string resultClass,
                                                std::vector<std::string> args) const
{
    ServiceRecorder::Record("AndroidJava", m_className + "." + method, std::move(args));
    return AndroidJavaObject(Unrecorded{}, std::move(resultClass), {});
}

// Changes nothing in the object: it stays usable, and a second call is recorded again.
void AndroidJavaObject::Dispose() const
{
    ServiceRecorder::Record("AndroidJava", m_className + ".Dispose");
}

void AndroidJavaObject::SetAnswer(const std::string& classAndMethod, std::string answer)
{
    std::lock_guard guard(s_answersLock);
    Answers()[classAndMethod] = std::move(answer);
}

void AndroidJavaObject::ClearAnswers()
{
    std::lock_guard guard(s_answersLock);
    Answers().clear();
}
