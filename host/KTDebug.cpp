// The debug component: the switches and the forwarding of engine messages to
// the Lua global OnOstrelLog with its backlog.
#include "host/KTDebug.h"

#include "host/EntryPoint.h"
#include "host/EntryPointLua.h"
#include "luabridge/LuaBind.h"
#include "luabridge/LuaException.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "util/KTOstrelHelper.h"
#include "util/StopGameCleaner.h"

#include <stdexcept>
#include <utility>

namespace
{

// The constant exists for its initialiser, which registers the reset while the program's statics
// are set up.
const bool s_cleanerRegistered = StopGameCleaner::Register(&KTDebug::ClearStaticState);

// Marks a forward as under way for the lifetime of the scope.
class ForwardScope
{
public:
    explicit ForwardScope(bool& flag) : m_flag(flag) { m_flag = true; }
    // Also runs when an exception leaves Log. A flag left set would make every later message go to
    // the backlog instead of to Lua.
    ~ForwardScope() { m_flag = false; }
    ForwardScope(const ForwardScope&) = delete;
    ForwardScope& operator=(const ForwardScope&) = delete;

private:
    bool& m_flag;
};

} // namespace

KTDebug* KTDebug::Instance()
{
    // While the cached handle yields a component, the entry object is not searched.
    if (KTDebug* debug = m_instance.Get())
        return debug;
    EntryPoint* entry = EntryPoint::Instance();
    if (entry == nullptr)
        return nullptr;
    Ostrel::SceneObject* obj = entry->GetSceneObject();
    // The entry object may already carry the component, so it is looked up first to avoid adding a
    // second one.
    KTDebug* debug = obj->GetComponent<KTDebug>();
    if (debug == nullptr)
        debug = obj->AddComponent<KTDebug>();
    m_instance = debug;
    return debug;
}

void KTDebug::init()
{
    if (Instance() == nullptr)
        throw std::runtime_error("failed to initialize");
}

void KTDebug::Awake()
{
    // A component that wakes before the first Instance call becomes the instance, but it does not
    // displace one already held.
    if (!m_instance)
        m_instance = this;
    // The callback captures a handle instead of this, so a message arriving after the component is
    // gone finds null and goes no further.
    Ostrel::Handle<KTDebug> self(this);
    KTOstrelHelper::RegisterLogCallback(
        [self](const std::string& condition, const std::string& stackTrace, Ostrel::LogType type)
        {
            if (KTDebug* debug = self.Get())
                debug->ProcessExceptionReport(condition, stackTrace, type);
        });
    Ostrel::Scenes::DontDestroyOnLoad(GetSceneObject());
}

void KTDebug::Clear()
{
    IsClientMove = false;
    AutoLogLuaTrace = false;
    LuaRegistryRefTrace = false;
    IsSuppressLog = false;
}

void KTDebug::ClearStaticState()
{
    if (KTDebug* debug = m_instance.Get())
        debug->Clear();
}

void KTDebug::SetSuppressLog(bool bSuppress)
{
    IsSuppressLog = bSuppress;
}

void KTDebug::ProcessExceptionReport(const std::string& condition, const std::string& stackTrace,
                                     Ostrel::LogType type)
{
    if (KTOstrelHelper::IsIgnored(condition, type))
        return;
    // For an error, "boom" with the trace "at f" becomes "boom", a line break and "at f".
    if (type != Ostrel::LogType::Warning && type != Ostrel::LogType::Log && !stackTrace.empty())
        Log(type, condition + "\n" + stackTrace);
    else
        Log(type, condition);
}

void KTDebug::Log(Ostrel::LogType type, const std::string& str)
{
    // Saving is the only step here, because calling OnOstrelLog again for an error it raised
    // itself could recurse without end.
    if (wLua::Current() == nullptr || ms_forwarding)
    {
        SaveLog(type, str);
        return;
    }
    ForwardScope forwarding(ms_forwarding);
    // The backlog is moved out before delivery: a nested Log call pushes to ms_savedLog, which
    // could reallocate the vector while the loop still refers to its elements.
    if (!ms_savedLog.empty())
    {
        // Messages saved while these are delivered queue up behind them.
        std::vector<LogMessage> waiting = std::exchange(ms_savedLog, {});
        // With A, B and C waiting and C refused, delivered ends at 2. A and B are erased, messages
        // saved meanwhile go behind C, and str goes last.
        std::size_t delivered = 0;
        while (delivered < waiting.size() && RawLog(waiting[delivered].type, waiting[delivered].str))
            ++delivered;
        if (delivered < waiting.size())
        {
            waiting.erase(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(delivered));
            for (LogMessage& later : ms_savedLog)
                waiting.push_back(std::move(later));
            ms_savedLog = std::move(waiting);
            SaveLog(type, str);
            return;
        }
    }
    // Messages saved while a backlog was fully delivered stay in ms_savedLog until the next Log
    // call, so they go out after str.
    if (!RawLog(type, str))
        SaveLog(type, str);
}

bool KTDebug::RawLog(Ostrel::LogType type, const std::string& str)
{
    lua_State* L = wLua::Current();
    // Lua's push functions do not grow the stack themselves, so room for the function and its two
    // arguments is secured first. On false the caller keeps the message.
    if (L == nullptr || !LuaDLL::lua_checkstack(L, 5))
        return false;
    try
    {
        if (!EntryPointLua::PushGlobalFunction(L, "OnOstrelLog"))
            return false;
    }
    catch (const LuaException&)
    {
        return false;
    }
    LuaDLL::lua_pushinteger(L, static_cast<int>(type));
    const std::string text = WithLuaTraceIfEnabled(str);
    LuaDLL::lua_pushlstring(L, text.data(), static_cast<int>(text.size()));
    // Two arguments, no results. Returning true afterwards means the message was handed over: one
    // whose handler failed is not saved again and cannot hold up those behind it.
    wLua::L->Call(2, 0);
    return true;
}

void KTDebug::SaveLog(Ostrel::LogType type, const std::string& str)
{
    ms_savedLog.push_back(LogMessage{type, str});
}

std::string KTDebug::WithLuaTraceIfEnabled(const std::string& text)
{
    // Reads the handle directly instead of calling Instance, so asking for a trace never adds the
    // component.
    const KTDebug* debug = m_instance.Get();
    lua_State* L = wLua::Current();
    if (debug == nullptr || !debug->AutoLogLuaTrace || L == nullptr)
        return text;
    try
    {
        // A null traceback or a LuaException falls back to the plain text, so a failed trace does
        // not cost the message.
        const KTString traced = LuaStatic::GetTraceBack(L, MakeKTString(text));
        return traced != nullptr ? *traced : text;
    }
    catch (const LuaException&)
    {
        return text;
    }
}

// Scripts reach the switches and resets through this list; Log, RawLog and SaveLog are not in it.
KT_BIND_CLASS(KTDebug, Ostrel::Behaviour, "KTDebug", true,
              LuaBind::Property<&KTDebug::Instance, nullptr>("Instance"),
              LuaBind::Field<&KTDebug::IsClientMove>("IsClientMove"),
              LuaBind::Field<&KTDebug::AutoLogLuaTrace>("AutoLogLuaTrace"),
              LuaBind::Field<&KTDebug::LuaRegistryRefTrace>("LuaRegistryRefTrace"),
              LuaBind::Field<&KTDebug::IsSuppressLog>("IsSuppressLog"),
              LuaBind::StaticMethod<&KTDebug::ClearStaticState>("ClearStaticState"),
              LuaBind::StaticMethod<&KTDebug::init>("init"), LuaBind::Method<&KTDebug::Clear>("Clear"),
              LuaBind::Method<&KTDebug::SetSuppressLog>("SetSuppressLog"));
