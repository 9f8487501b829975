// The crash-report agent: its start, the engine log and unhandled-exception
// handlers, the parsing of messages into reports, and the client's
// preprocessor.
#include "host/VantixAgent.h"

#include "luabridge/HostStackTrace.h"
#include "luabridge/LuaCFunction.h"
#include "platform/services/AndroidJavaBridge.h"
#include "platform/services/DeviceServices.h"
#include "util/KTOstrelHelper.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <mutex>
#include <optional>
#include <utility>

namespace
{

// Turns engine log messages, caught exceptions and unhandled exceptions into crash reports and
// posts them through static calls on a Java class. Engine messages run from OnLogCallbackHandler
// through the preprocessor to HandleException, which applies the threshold and parses the text;
// exception objects go through ReportExceptionObject and skip both steps. The two paths meet in
// ReportToService, which tidies the stack and posts. The state sits in one AgentState, and
// VantixAgent's functions take its lock before they call the helpers, which do not lock. Start
// parameters and reporter type are read during the start, so they must be set before
// InitWithAppId.
constexpr const char* kTraceback = "stack traceback:";
// Sent as the first argument of postException, for caught and uncaught reports alike.
constexpr int kCrashType = 4;

// One instance serves the whole process. Reset assigns the fields back one by one, so a field
// added here needs a line there too.
struct AgentState
{
    // Recursive because calls nest on one thread: a reporting function holds it while
    // ReportToService calls PrintLog, which locks again.
    std::recursive_mutex lock;
    bool hasSetGameType = false;
    bool configCrashReporterPackage = false;
    bool isInitialized = false;
    bool handlersRegistered = false;
    bool debugMode = false;
    bool autoQuitApplicationAfterReport = false;
    // True after an uncaught report was posted with the quit flag; while it holds,
    // OnLogCallbackHandler and OnUnhandledException report nothing more.
    bool uncaughtAutoReportOnce = false;
    int crashReporterType = 1;
    // The lowest severity at which an engine message is reported. With LogError (6), warnings (3),
    // error codes (4) and asserts (5) are held back, while errors and exceptions (7) pass.
    LogSeverity autoReportLogLevel = LogSeverity::LogError;
    std::optional<std::string> configChannel, configVersion, configUser;
    std::int64_t configDelayTime = 0;
    VantixAgent::LogPreprocessHandler preprocess;
    std::vector<std::pair<int, VantixAgent::LogCallbackHandler>> logCallbacks;
    // Starts at 1 because 0 stands for no handler. Reset leaves it running, so an id from before a
    // reset cannot remove a handler added afterwards.
    int nextCallbackId = 1;
    int engineLogHandler = 0;
    std::terminate_handler previousTerminate = nullptr;
};

// The language makes the creation on first use thread-safe; access to the fields still needs the
// lock.
AgentState& State()
{
    static AgentState* s_state = new AgentState(); // outlives every thread's report at exit
    return *s_state;
}

using Guard = std::lock_guard<std::recursive_mutex>;

// The cast matters for bytes above 127, as in UTF-8 text: where char is signed they are negative,
// and std::isspace is undefined for such values.
bool IsBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string Trim(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or the loop would not end.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The position of what at 1 or later, else npos.
std::size_t FindFromOne(std::string_view text, std::string_view what)
{
    const std::size_t at = text.find(what);
    // Only the first occurrence is looked at: one at 0 gives npos even if another follows. Callers
    // cut the text in front of the match, which would be empty at 0.
    return at != std::string_view::npos && at >= 1 ? at : std::string_view::npos;
}

// "Type:  text": a run of non-blank characters up to its last colon, then
// the rest after blanks, as the pattern "^(\S+):\s*(.*)" matches it.
bool SplitTypeAndText(std::string_view text, std::string& type, std::string& rest)
{
    std::size_t run = 0;
    while (run < text.size() && !IsBlank(text[run]))
        ++run;
    // The last colon of the run counts: "A:B: text" gives type "A:B" and rest "text". A message
    // whose first word has no colon, such as "Load failed: x", is not split.
    const std::size_t colon = text.substr(0, run).rfind(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    type = std::string(text.substr(0, colon));
    std::size_t at = colon + 1;
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    rest = std::string(text.substr(at));
    return true;
}

// The frames of a managed stack: the engine log's text or the host's own.
std::string CurrentStackTrace()
{
    return HostStackTrace();
}

void DebugLog(const std::string& tag, const std::string& text)
{
    if (State().debugMode && !text.empty())
        std::cout << "[VantixAgent] <Debug> - " << tag << " : " << text << "\n";
}

// A static method of the native agent's class, failures dropped; the first
// use of the class sends the game type.
void CallGameAgent(const std::string& method, std::vector<std::string> args)
{
    AgentState& state = State();
    try
    {
        // The flag changes only after setGameType has returned. If that call throws, the requested
        // method is skipped as well, and the next use of the class tries the game type again.
        if (!state.hasSetGameType)
        {
            AndroidJavaBridge::CallStatic(VantixAgent::GameAgentClassName, "setGameType", {"2"});
            state.hasSetGameType = true;
        }
        AndroidJavaBridge::CallStatic(VantixAgent::GameAgentClassName, method, std::move(args));
    }
    catch (...)
    {
        // The crash service never stops the game.
    }
}

// Tells the native agent its package once; the flag is set only on success. InitWithAppId and
// ConfigDebugMode call this ahead of their other native calls, so a reporter type chosen after a
// successful call no longer changes the package.
void ConfigCrashReporterPackage()
{
    AgentState& state = State();
    if (state.configCrashReporterPackage)
        return;
    try
    {
        const char* package = state.crashReporterType == 2 ? "com.mirabel.vantix.qsdk" : "com.mirabel.vantix";
        AndroidJavaBridge::CallStatic(VantixAgent::GameAgentClassName, "setSdkPackageName", {package});
        state.configCrashReporterPackage = true;
    }
    catch (...)
    {
        // Retried before the next call.
    }
}

// Levels 0 to 2 are also written to the console in debug mode; higher ones go only to the native
// log. An error "x" is sent there as "<LogError> - x".
void LogRecord(LogSeverity level, const std::string& message)
{
    if (level <= LogSeverity::LogInfo)
        DebugLog(LogSeverityName(level), message);
    CallGameAgent("printLog", {std::string("<") + LogSeverityName(level) + "> - " + message});
}

// Reports first, since the previous handler normally ends the process. A terminate handler must
// not return, so std::abort follows in case there is no previous handler or it comes back.
void TerminateHandler()
{
    VantixAgent::OnUnhandledException(std::current_exception());
    const std::terminate_handler previous = State().previousTerminate;
    if (previous != nullptr)
        previous();
    std::abort();
}

// Both start functions come through here. The flag keeps the log handler from being added twice
// and, on a second call, previousTerminate from becoming TerminateHandler itself, which would then
// call itself without end.
void RegisterHandlers()
{
    AgentState& state = State();
    if (state.handlersRegistered)
        return;
    state.handlersRegistered = true;
    state.engineLogHandler = Ostrel::EngineLog::AddHandler(&VantixAgent::OnLogCallbackHandler);
    state.previousTerminate = std::set_terminate(&TerminateHandler);
}

// The stack text line by line: blank lines and frames of the collections,
// the agent and constructors dropped, "(at .../assets/...)" shortened, ":"
// written as ".".
std::string RebuildStack(const std::string& stackTrace)
{
    static const char* const kDroppedPrefixes[] = {"System.Collections.Generic.", "ShimEnumerator", "Vantix"};
    std::string rebuilt;
    std::size_t begin = 0;
    // After the last line begin is the size plus 1, which ends the loop. Empty text or a final
    // newline costs one more pass with an empty line, which is dropped.
    while (begin <= stackTrace.size())
    {
        std::size_t end = stackTrace.find('\n', begin);
        if (end == std::string::npos)
            end = stackTrace.size();
        const std::string line = Trim(std::string_view(stackTrace).substr(begin, end - begin));
        begin = end + 1;
        if (line.empty() || line.find("..ctor") != std::string::npos ||
            std::any_of(std::begin(kDroppedPrefixes), std::end(kDroppedPrefixes),
                        [&line](const char* prefix) { return line.starts_with(prefix); }))
            continue;
        // The lower-case copy serves the search only. It is converted byte by byte and keeps its
        // length, so offsets found in it also fit line.
        std::string lower = line;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
        const std::size_t at = FindFromOne(lower, "(at");
        const std::size_t assets = FindFromOne(lower, "/assets/");
        // "Foo:Bar() (at C:/p/Assets/Foo.cs:12)" becomes "Foo.Bar() (at /Assets/Foo.cs:12)": the
        // colon before the line number survives because only the part before "(at" is rewritten.
        // Without "/assets/" in the line, each colon turns into a dot.
        if (at != std::string::npos && assets != std::string::npos)
            rebuilt += ReplaceAll(line.substr(0, at), ":", ".") + "(at " + line.substr(assets);
        else
            rebuilt += ReplaceAll(line, ":", ".");
        rebuilt += "\n";
    }
    return rebuilt;
}

// The last step of both report paths. It does not test isInitialized, so that is left to the
// callers, and a report without a name is dropped.
void ReportToService(bool uncaught, const std::string& name, const std::string& reason,
                     std::string stackTrace)
{
    AgentState& state = State();
    if (name.empty())
        return;
    if (stackTrace.empty())
    {
        // The host's own stack is posted as it is; only a stack handed in by the caller goes
        // through RebuildStack.
        stackTrace = CurrentStackTrace();
        if (stackTrace.empty())
            stackTrace = "Empty";
    }
    else
    {
        try
        {
            // If the rebuild throws, the assignment does not happen and the stack is posted in its
            // original form.
            stackTrace = RebuildStack(stackTrace);
        }
        catch (...)
        {
            LogRecord(LogSeverity::LogWarning, "Error to parse the stack trace");
        }
    }
    VantixAgent::PrintLog(LogSeverity::LogError, "ReportException: " + name + " " + reason + "\n*********\n" +
                                                     stackTrace + "\n*********");
    // Caught reports do not ask for a quit, whatever the setting. The wish is only passed on, as
    // the last argument of postException; nothing here ends the process.
    const bool quit = uncaught && state.autoQuitApplicationAfterReport;
    state.uncaughtAutoReportOnce = quit;
    CallGameAgent("postException",
                  {std::to_string(kCrashType), name, reason, stackTrace, quit ? "true" : "false"});
}

// The report name, reason and stack parsed out of an engine message.
void HandleException(LogSeverity level, std::string name, const std::string& message, std::string stackTrace,
                     bool uncaught)
{
    AgentState& state = State();
    // Reached from the engine log with uncaught true and from the named ReportException with
    // uncaught false. Parsing only refines the report: whatever it leaves empty is filled in from
    // the message and the level at the end.
    if (!state.isInitialized)
    {
        DebugLog("Log", "It has not been initialized.");
        return;
    }
    // Plain engine messages are not stopped here, because OnLogCallbackHandler maps them to
    // LogDebug; for those the threshold below decides.
    if (level == LogSeverity::Log)
        return;
    // The threshold itself is still reported, since only lower levels return. Caught reports skip
    // the test.
    if (uncaught && level < state.autoReportLogLevel)
    {
        DebugLog("Log", std::string("Not report exception for level ") + LogSeverityName(level));
        return;
    }
    std::string type;
    std::string reason;
    if (!message.empty())
    {
        try
        {
            std::string parsedType;
            std::string rest;
            // "NullReferenceException: no object" gives that type and the reason "no object". If
            // the split fails, both stay empty and the fallbacks below apply.
            if (level == LogSeverity::LogException && message.find("Exception") != std::string::npos)
            {
                if (SplitTypeAndText(message, parsedType, rest))
                {
                    type = Trim(parsedType);
                    reason = Trim(rest);
                }
            }
            else if (level == LogSeverity::LogError && message.starts_with("Unhandled Exception:"))
            {
                // 20 is the length of "Unhandled Exception:", so what remains starts with the
                // blanks before the exception's own type.
                const std::string_view afterPrefix = std::string_view(message).substr(20);
                std::size_t at = 0;
                while (at < afterPrefix.size() && IsBlank(afterPrefix[at]))
                    ++at;
                if (SplitTypeAndText(afterPrefix.substr(at), parsedType, rest))
                {
                    const std::string exceptionName = Trim(parsedType);
                    const std::string detail = Trim(rest);
                    // Drops the namespace: "System.IO.IOException" becomes "IOException".
                    const std::size_t dot = exceptionName.rfind('.');
                    type =
                        dot != std::string::npos && dot >= 1 ? exceptionName.substr(dot + 1) : exceptionName;
                    // The frames follow the text on the same line: "Bad state at A.B () at C.D ()"
                    // gives the reason "Bad state" and the stack lines "A.B ()" and "C.D ()". The
                    // 4 skips the first " at ".
                    const std::size_t frames = FindFromOne(detail, " at ");
                    if (frames != std::string::npos)
                    {
                        reason = detail.substr(0, frames);
                        std::string stack = ReplaceAll(detail.substr(frames + 4), " at ", "\n");
                        stack = ReplaceAll(ReplaceAll(stack, "in <filename unknown>:0", ""), "[0x00000]", "");
                        stackTrace = stackTrace + "\n" + Trim(stack);
                    }
                    else
                    {
                        reason = detail;
                    }
                    // Searched in detail, not in the shortened reason, so a Lua traceback
                    // overrides the cut made at " at " above. The reason then ends before "stack
                    // traceback:", and each " [" in the rest begins a new stack line.
                    const std::size_t traceback = FindFromOne(detail, kTraceback);
                    if (type == "LuaScriptException" && detail.find(".lua") != std::string::npos &&
                        traceback != std::string::npos)
                    {
                        reason = detail.substr(0, traceback);
                        const std::string lines = ReplaceAll(
                            detail.substr(traceback + std::string_view(kTraceback).size()), " [", " \n[");
                        stackTrace += "\n" + Trim(lines);
                    }
                }
            }
        }
        catch (...)
        {
            // The unparsed texts stand.
        }
    }
    // Covers an empty message, a failed split and a split with nothing after the colon.
    if (reason.empty())
        reason = message;
    // A name from the caller wins over the parsed type. With neither, an error is named
    // "OstrelLogError".
    if (name.empty())
        name = !type.empty() ? type : std::string("Ostrel") + LogSeverityName(level);
    ReportToService(uncaught, name, reason, std::move(stackTrace));
}

// The short name of an exception's type: its demangled name without
// namespaces or enclosing classes.
std::string ShortTypeName(const std::exception& exception)
{
    // "ns::Foo: bad" gives "Foo". The search for ": " passes over "::" because no blank follows
    // it; without any ": " the whole text is taken.
    const std::string full = ExceptionFullText(exception);
    std::string type = full.substr(0, full.find(": "));
    const std::size_t scope = type.rfind("::");
    return scope != std::string::npos ? type.substr(scope + 2) : type;
}

// Goes straight to ReportToService, so exception objects are neither parsed nor held to the
// threshold. The stack is that of this call, not of the place where the exception was thrown.
void ReportExceptionObject(const std::exception& exception, const std::string& message, bool uncaught)
{
    std::string reason = exception.what();
    if (!message.empty())
        reason += "\n***" + message;
    ReportToService(uncaught, ShortTypeName(exception), reason, CurrentStackTrace());
}

} // namespace

const char* LogSeverityName(LogSeverity level)
{
    static const char* const kNames[] = {"Log",          "LogDebug",  "LogInfo",  "LogWarning",
                                         "LogErrorCode", "LogAssert", "LogError", "LogException"};
    // A negative value turns into a very large unsigned one, so a single comparison catches both
    // ends of the range and yields "Log".
    const auto index = static_cast<unsigned>(level);
    return index < std::size(kNames) ? kNames[index] : "Log";
}

// Works once. After EnableExceptionHandler the agent already counts as initialised, and this call
// then does nothing.
void VantixAgent::InitWithAppId(const std::string& appId)
{
    AgentState& state = State();
    Guard guard(state.lock);
    if (state.isInitialized)
    {
        DebugLog("Log", "VantixAgent has already been initialized.");
        return;
    }
    if (appId.empty())
        return;
    // The package name has to reach the native class before initCrashReport, the first call that
    // depends on it.
    ConfigCrashReporterPackage();
    const auto orNull = [](const std::optional<std::string>& text) { return text.value_or("<null>"); };
    // The native side gets plain strings in this fixed order: id, channel, version, user, delay.
    // Parameters that ConfigDefault has not set are sent as "<null>".
    CallGameAgent("initCrashReport", {appId, orNull(state.configChannel), orNull(state.configVersion),
                                      orNull(state.configUser), std::to_string(state.configDelayTime)});
    // A failed native start still registers the handlers: reports then fail
    // silently at the native calls.
    RegisterHandlers();
    state.isInitialized = true;
    DebugLog("Log", "Initialized with engine version " + DeviceServices::EngineVersion());
    CallGameAgent("setSdkConfig", {"OstrelVersion", DeviceServices::EngineVersion()});
}

// Sets the same flag as InitWithAppId, so whichever of the two runs first shuts out the other
// until Reset.
void VantixAgent::EnableExceptionHandler()
{
    AgentState& state = State();
    Guard guard(state.lock);
    if (state.isInitialized)
    {
        DebugLog("Log", "VantixAgent has already been initialized.");
        return;
    }
    RegisterHandlers();
    state.isInitialized = true;
}

// Can run before the start. It then already sends the package name, so ConfigCrashReporter has to
// come earlier still.
void VantixAgent::ConfigDebugMode(bool enable)
{
    AgentState& state = State();
    Guard guard(state.lock);
    state.debugMode = enable;
    ConfigCrashReporterPackage();
    CallGameAgent("setLogEnable", {enable ? "true" : "false"});
    DebugLog("Log", std::string(enable ? "Enable" : "Disable") + " the log message print to console");
}

// Applies to engine messages only; ReportException and unhandled exceptions are reported at any
// setting.
void VantixAgent::ConfigAutoReportLogLevel(LogSeverity level)
{
    Guard guard(State().lock);
    State().autoReportLogLevel = level;
}

void VantixAgent::ConfigAutoQuitApplication(bool autoQuit)
{
    Guard guard(State().lock);
    State().autoQuitApplicationAfterReport = autoQuit;
}

void VantixAgent::ConfigCrashReporter(int type, int /*logLevel*/)
{
    Guard guard(State().lock);
    State().crashReporterType = type;
}

// Only stores the values. They are read once, in InitWithAppId, so a later call has no effect on a
// running agent.
void VantixAgent::ConfigDefault(const std::string& channel, const std::string& version,
                                const std::string& user, std::int64_t delay)
{
    AgentState& state = State();
    Guard guard(state.lock);
    state.configChannel = channel;
    state.configVersion = version;
    state.configUser = user;
    state.configDelayTime = delay;
}

// Replaces the handler set before; an empty one lets messages through unchanged. The handler runs
// with the agent's lock held, so a slow one holds up reports from other threads.
void VantixAgent::SetPreProcessCallback(LogPreprocessHandler handler)
{
    Guard guard(State().lock);
    State().preprocess = std::move(handler);
}

int VantixAgent::RegisterLogCallback(LogCallbackHandler handler)
{
    AgentState& state = State();
    Guard guard(state.lock);
    if (!handler)
        return 0;
    const int id = state.nextCallbackId++;
    state.logCallbacks.emplace_back(id, std::move(handler));
    DebugLog("Log", "Add log callback handler: " + std::to_string(id));
    return id;
}

// An unknown id, including 0, removes nothing.
void VantixAgent::UnregisterLogCallback(int id)
{
    AgentState& state = State();
    Guard guard(state.lock);
    std::erase_if(state.logCallbacks, [id](const auto& entry) { return entry.first == id; });
    DebugLog("Log", "Remove log callback handler");
}

// A user id given before the start is dropped, not kept for later; the same goes for SetScene and
// AddSceneData.
void VantixAgent::SetUserId(const std::string& userId)
{
    Guard guard(State().lock);
    if (State().isInitialized)
        CallGameAgent("setUserId", {userId});
}

void VantixAgent::SetScene(int sceneId)
{
    Guard guard(State().lock);
    if (State().isInitialized)
        CallGameAgent("setUserSceneTag", {std::to_string(sceneId)});
}

void VantixAgent::AddSceneData(const std::string& key, const std::string& value)
{
    Guard guard(State().lock);
    if (State().isInitialized)
        CallGameAgent("putUserData", {key, value});
}

void VantixAgent::ReportException(const std::exception& exception, const std::string& message)
{
    Guard guard(State().lock);
    if (State().isInitialized)
        ReportExceptionObject(exception, message, false);
}

// Handled as LogException, so a message of the form "SomeException: text" is cut down to "text".
// An empty name is replaced by the parsed type or "OstrelLogException".
void VantixAgent::ReportException(const std::string& name, const std::string& message,
                                  const std::string& stackTrace)
{
    Guard guard(State().lock);
    if (State().isInitialized)
        HandleException(LogSeverity::LogException, name, message, stackTrace, false);
}

// Does not ask for initialisation, unlike ReportException. The stack text goes through
// RebuildStack like any other and is posted with a newline at its end.
void VantixAgent::TestReport()
{
    Guard guard(State().lock);
    ReportToService(false, "testException", "test", "stacktrace");
}

// Needs no initialisation either; the text is handed to the native class at once.
void VantixAgent::PrintLog(LogSeverity level, const std::string& text)
{
    if (text.empty())
        return;
    Guard guard(State().lock);
    LogRecord(level, text);
}

bool VantixAgent::IsInitialized()
{
    Guard guard(State().lock);
    return State().isInitialized;
}

bool VantixAgent::AutoQuitApplicationAfterReport()
{
    Guard guard(State().lock);
    return State().autoQuitApplicationAfterReport;
}

LogSeverity VantixAgent::AutoReportLogLevel()
{
    Guard guard(State().lock);
    return State().autoReportLogLevel;
}

// The copy is made while the lock is held, so a handler replaced afterwards does not affect the
// caller.
VantixAgent::LogPreprocessHandler VantixAgent::PreProcessCallback()
{
    Guard guard(State().lock);
    return State().preprocess;
}

void VantixAgent::OnLogCallbackHandler(const std::string& condition, const std::string& stackTrace,
                                       Ostrel::LogType type)
{
    AgentState& state = State();
    Guard guard(state.lock);
    // Callbacks run before the tests below, so they also see messages that come before the start
    // or are dropped later, with their text not yet preprocessed.
    for (const auto& [id, handler] : state.logCallbacks)
        handler(condition, stackTrace, type);
    if (!state.isInitialized || condition.find("[VantixAgent] <Log>") != std::string::npos)
        return;
    // Copies, because the preprocessor may rewrite the text, stack and type. The changed type is
    // what the switch below works with.
    std::string text = condition;
    std::string stack = stackTrace;
    std::string name;
    if (state.preprocess && !state.preprocess(text, stack, type, name))
        return;
    if (state.uncaughtAutoReportOnce)
        return;
    LogSeverity level;
    switch (type)
    {
    case Ostrel::LogType::Error:
        level = LogSeverity::LogError;
        break;
    case Ostrel::LogType::Assert:
        level = LogSeverity::LogAssert;
        break;
    case Ostrel::LogType::Log:
        level = LogSeverity::LogDebug;
        break;
    case Ostrel::LogType::Exception:
        level = LogSeverity::LogException;
        break;
    case Ostrel::LogType::Warning:
        // The name set by the preprocessor marks a Lua error code among the warnings. At level 4
        // it is reported only if the threshold has been lowered from LogError (6) to 4 or less.
        level = name.starts_with("LuaErrorCode") ? LogSeverity::LogErrorCode : LogSeverity::LogWarning;
        break;
    default:
        return;
    }
    // Only an error code takes its name along; for the other levels it stays empty and
    // HandleException derives one from the text or the level.
    HandleException(level, level == LogSeverity::LogErrorCode ? name : std::string(), text, stack, true);
}

void VantixAgent::OnUnhandledException(std::exception_ptr exception)
{
    // The pointer is null when std::terminate was called without an exception in flight, and
    // rethrowing a null pointer is undefined.
    if (!exception)
        return;
    AgentState& state = State();
    Guard guard(state.lock);
    if (!state.isInitialized || state.uncaughtAutoReportOnce)
        return;
    try
    {
        // An exception_ptr cannot be inspected directly; rethrowing it gives the handlers below
        // the object with its real type.
        std::rethrow_exception(exception);
    }
    catch (const std::exception& e)
    {
        try
        {
            ReportExceptionObject(e, {}, true);
        }
        catch (...)
        {
            // Reporting never fails the terminate path.
        }
    }
    catch (...)
    {
        // Not an exception object of the host: nothing to report.
    }
}

void VantixAgent::Reset()
{
    AgentState& state = State();
    Guard guard(state.lock);
    // Only handlers that were registered are taken back: otherwise previousTerminate is null, and
    // setting it would replace a terminate handler the agent never touched.
    if (state.handlersRegistered)
    {
        Ostrel::EngineLog::RemoveHandler(state.engineLogHandler);
        std::set_terminate(state.previousTerminate);
    }
    state.hasSetGameType = false;
    state.configCrashReporterPackage = false;
    state.isInitialized = false;
    state.handlersRegistered = false;
    state.debugMode = false;
    state.autoQuitApplicationAfterReport = false;
    state.uncaughtAutoReportOnce = false;
    state.crashReporterType = 1;
    state.autoReportLogLevel = LogSeverity::LogError;
    state.configChannel.reset();
    state.configVersion.reset();
    state.configUser.reset();
    state.configDelayTime = 0;
    state.preprocess = nullptr;
    state.logCallbacks.clear();
    state.engineLogHandler = 0;
    state.previousTerminate = nullptr;
}

bool VantixLogPreprocess::PreprocessLog(std::string& condition, std::string& stackTrace,
                                        Ostrel::LogType& type, std::string& name)
{
    if (!KTOstrelHelper::PreprocessLog(condition, stackTrace, type))
        return false;
    const auto splitTraceback = [&condition, &stackTrace]
    {
        // Filled before the traceback is put in front. Afterwards the stack would no longer be
        // empty, and the host's frames would be missing from the report.
        if (stackTrace.empty())
            stackTrace = CurrentStackTrace();
        const std::size_t at = condition.find(kTraceback);
        if (at == std::string::npos)
            return;
        // "LuaError: bad\nstack traceback:\n[C]" leaves "LuaError: bad\n" as the text; the
        // traceback goes ahead of the existing stack.
        stackTrace = condition.substr(at) + "\n" + stackTrace;
        condition.erase(at);
    };
    if (type == Ostrel::LogType::Error && condition.starts_with("LuaError:"))
    {
        splitTraceback();
        name = "LuaError";
    }
    else if (type == Ostrel::LogType::Warning && condition.starts_with("LuaErrorCode:"))
    {
        splitTraceback();
        // Searched after the split, so a comma inside the traceback does not count.
        // "LuaErrorCode:12,x" gives the name "LuaErrorCode:12", which still begins with the prefix
        // that OnLogCallbackHandler tests.
        const std::size_t comma = condition.find(',');
        name = comma != std::string::npos && comma >= 1 ? condition.substr(0, comma) : "LuaErrorCode";
    }
    return true;
}
