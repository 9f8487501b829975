// KTDebug: the debug component on the entry scene object. It forwards every
// engine message that passes the ignore filter to the Lua global
// OnOstrelLog(type, text), holds messages back while there is no Lua state
// or no OnOstrelLog, and carries the debug switches that scripts and other
// parts of the host read. Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Handle.h"

#include <string>
#include <vector>

// A message waiting for Lua.
struct LogMessage
{
    Ostrel::LogType type;
    std::string str;
};

class KTDebug : public Ostrel::Behaviour
{
public:
    // The component of the entry scene object, added there when missing;
    // null while there is no entry component.
    static KTDebug* Instance();
    // Instance, or throws std::runtime_error("failed to initialize").
    static void init();

    // Turns the four switches off.
    void Clear();
    // The game-stop reset: Clear on the component when it exists; the saved
    // messages stay.
    static void ClearStaticState();
    void SetSuppressLog(bool bSuppress);

    // The engine log handler: ignore filter, then the stack trace appended
    // to every type but warning and log, then Log.
    void ProcessExceptionReport(const std::string& condition, const std::string& stackTrace,
                                Ostrel::LogType type);

    // Forwards one message to Lua, first delivering the saved ones in order;
    // saves it when there is no Lua state or it cannot be delivered. A
    // message that arrives while a forward is under way (OnOstrelLog failed
    // and its error was logged) is saved, never forwarded from inside.
    static void Log(Ostrel::LogType type, const std::string& str);
    // Calls Lua OnOstrelLog(type, str) through the logged call; false when
    // OnOstrelLog is no function. The call's own outcome is not reported.
    static bool RawLog(Ostrel::LogType type, const std::string& str);
    static void SaveLog(Ostrel::LogType type, const std::string& str);

    // The Lua traceback text for text while AutoLogLuaTrace is on and a Lua
    // state exists; otherwise (or when the traceback fails) text itself.
    static std::string WithLuaTraceIfEnabled(const std::string& text);

    // Debug switches, all off at start.
    // Every movement step is sent without waiting for its interval.
    bool IsClientMove = false;
    // Texts forwarded to Lua and written to the log file get the Lua traceback.
    bool AutoLogLuaTrace = false;
    // Each new Lua registry reference records where it was made.
    bool LuaRegistryRefTrace = false;
    // Warnings and plain messages from the native library are dropped.
    bool IsSuppressLog = false;

protected:
    void Awake() override;

private:
    static inline Ostrel::Handle<KTDebug> m_instance;
    static inline std::vector<LogMessage> ms_savedLog;
    static inline bool ms_forwarding = false;
};

KT_HOST_TYPE(KTDebug);
