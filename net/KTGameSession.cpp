// Connecting, the link flags, the received-protocol queue, the login steps
// and the keep-alive of the game session.
#include "net/KTGameSession.h"

#include "luabridge/LuaException.h"
#include "luabridge/LuaProtectedCall.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "net/vexo/CommonData.h"
#include "net/vexo/GameClient.h"
#include "net/vexo/GameProtocols.h"
#include "net/vexo/HMAC_MD5Hash.h"
#include "net/vexo/LoginProtocols.h"
#include "net/vexo/PingClient.h"
#include "net/vexo/PollIO.h"
#include "net/vexo/Random.h"
#include "net/vexo/io/Session.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Time.h"
#include "util/StopGameCleaner.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <optional>
#include <sys/resource.h>
#include <typeinfo>
#include <unistd.h>

// Runs the session across three kinds of threads. ConnectToServer starts a connect thread, which
// opens the link, arms a deadline and waits; network events arrive through IOCallBack, which sets
// link flags, wakes that thread and queues protocols. The main thread polls: Tick counts the
// deadline and keep-alives, CheckConnection turns a lost link into one script call, and
// GetProtocols drains the queue. During login OnPrtc_Challenge must run before OnPrtc_KeyExchange,
// which uses the Nonce and NoCompress it leaves behind. The statics lock is released before hooks,
// events or Close run, because those paths can take it again.
std::unordered_map<int, int> KTGameSession::GameDataSendFilterList;
std::mutex KTGameSession::m_csSession;

namespace
{

using VEXO::Common::Octets;

// The singleton and what the host installed, read by the network threads.
struct SessionStatics
{
    std::mutex lock;
    std::shared_ptr<KTGameSession> instance;
    KTGameSession::HostHooks hooks;
    std::function<void()> connectHook;
};

SessionStatics& Statics()
{
    // Allocated once and not freed, so the lock stays usable for network threads and static
    // destructors that run late in process exit.
    static SessionStatics& statics = *new SessionStatics();
    return statics;
}

// The variable exists only for its initializer, which registers the cleanup during static
// initialization.
[[maybe_unused]] const bool s_cleanerRegistered =
    StopGameCleaner::Register([] { KTGameSession::ClearStaticState(); });

const char* EventName(std::int32_t event)
{
    switch (event)
    {
    case VEXO::EVENT_ADDSESSION:
        return "EVENT_ADDSESSION";
    case VEXO::EVENT_DELSESSION:
        return "EVENT_DELSESSION";
    case VEXO::EVENT_ABORTSESSION:
        return "EVENT_ABORTSESSION";
    case VEXO::EVENT_PINGRETURN:
        return "EVENT_PINGRETURN";
    case VEXO::EVENT_DISCONNECT:
        return "EVENT_DISCONNECT";
    case VEXO::EVENT_DECODEERR:
        return "EVENT_DECODEERR";
    case VEXO::EVENT_DISCONNECT_ACTIVE:
        return "EVENT_DISCONNECT_ACTIVE";
    default:
        // Null marks an event that is not about the link's state; OnEvent then writes no log line,
        // so received protocols do not flood the log.
        return nullptr;
    }
}

void Wipe(std::string& text)
{
    // Clearing alone would only reset the length and leave the characters in the buffer, so they
    // are overwritten first.
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
}

// The UTF-8 bytes of host text, copied straight into the octets: no
// temporary copy of a secret is left behind.
Octets Utf8Bytes(const std::string& text)
{
    return Octets(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The text on top of the stack (popped), for a log line.
std::string PopText(lua_State* L)
{
    std::size_t length = 0;
    const char* text = LuaDLL::lua_tolstring(L, -1, &length);
    // Copied before the pop, because Lua guarantees the pointer only while the value is on the
    // stack. A value that is neither string nor number gives the placeholder.
    std::string out = text != nullptr ? std::string(text, length) : std::string("(no text)");
    LuaDLL::lua_pop(L, 1);
    return out;
}

} // namespace

KTGameSession::KTGameSession() : NetMan(std::make_shared<VEXO::GameClient>()) {}

KTGameSession::~KTGameSession()
{
    // The connect thread uses this object, and destroying a std::thread that is still joinable
    // ends the process, so the join comes first.
    StopConnectThread();
    WipeSecrets();
}

std::shared_ptr<KTGameSession> KTGameSession::Instance()
{
    SessionStatics& s = Statics();
    std::lock_guard guard(s.lock);
    // Checked and filled under one lock, so simultaneous first calls share one session. After
    // ClearStaticState the next call builds a new one.
    if (s.instance == nullptr)
    {
        s.instance = std::make_shared<KTGameSession>();
        s.instance->NetMan->Attach(&IOCallBack);
        VEXO::PingClient::GetInstance()->Attach(&IOCallBack);
    }
    return s.instance;
}

void KTGameSession::SetHostHooks(HostHooks hooks)
{
    SessionStatics& s = Statics();
    std::lock_guard guard(s.lock);
    s.hooks = std::move(hooks);
}

void KTGameSession::SetConnectHook(std::function<void()> hook)
{
    SessionStatics& s = Statics();
    std::lock_guard guard(s.lock);
    s.connectHook = std::move(hook);
}

void KTGameSession::ClearStaticState()
{
    std::shared_ptr<KTGameSession> session;
    {
        SessionStatics& s = Statics();
        std::lock_guard guard(s.lock);
        // Only the pointer is taken under the lock. Close joins the connect thread, which needs
        // the same lock to read its hook, so closing while holding it could deadlock. From here on
        // IOCallBack finds no instance and drops events.
        session = std::move(s.instance);
    }
    if (session == nullptr)
        return;
    session->Close();
    session->NetMan->Detach();
    GameDataSendFilterList.clear();
}

// ---- Connecting ----

void KTGameSession::ConnectToServer(const std::string& addr, std::int32_t port, const std::string& username,
                                    const std::string& password)
{
    IP = addr;
    Port = port;
    UserName = username;
    // Assignment could leave old characters behind, in a released buffer or past the end of a
    // shorter password, so the old one is zeroed first. The new one is kept for OnPrtc_Challenge.
    Wipe(Password);
    Password = password;
    Connect();
    VEXO::IO::PollIO::Init();
}

void KTGameSession::StopConnectThread()
{
    if (!m_connectThread.joinable())
        return;
    {
        // The flag changes under the wait's own lock, so it cannot slip in between the connect
        // thread's test and its sleep. The join still waits for a NetMan->Connect call in progress
        // to return.
        std::lock_guard guard(m_wakeLock);
        IsExitConnect = true;
    }
    m_wake.notify_all();
    m_connectThread.join();
}

bool KTGameSession::Connect()
{
    // A thread stays joinable after its routine has finished, so this also holds for an
    // established link: connecting again without Close drops the old connection first.
    if (m_connectThread.joinable())
    {
        StopConnectThread();
        NetMan->Disconnect(false);
    }
    // Cleared before the thread starts, never by it: a Close or a new
    // connect that comes while this one starts always stops it.
    IsExitConnect = false;
    {
        std::lock_guard guard(m_wakeLock);
        m_sessionAdded = false;
    }
    m_connectThread = std::thread([this] { ConnectRoutine(); });
    return true;
}

// On Linux a thread id given to setpriority lowers the priority of this thread alone. The hook is
// copied out of the statics and run without their lock.
void KTGameSession::ConnectRoutine()
{
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 5);
    std::function<void()> hook;
    {
        SessionStatics& s = Statics();
        std::lock_guard guard(s.lock);
        hook = s.connectHook;
    }
    if (hook)
        hook();
    // Tested after the hook, so a stop requested while the hook ran prevents the connection from
    // being opened.
    if (!IsExitConnect)
        NetMan->Connect(IP, Port, 0, 0);
    // Check is stored last because Tick tests it first and must then find a complete record. A
    // deadline already running is left as it is.
    if (!Overtime.Check)
    {
        Overtime.Type = e_OT::OT_Challenge;
        Overtime.TTL = ConnectDeadline;
        Overtime.LifeTime = 0;
        Overtime.Check = true;
    }
    {
        // The wait ends when the link is up, came up and fell again, or the connect was called off
        // by Close, a new connect or the deadline. The 100 ms limit makes it test the flags again
        // even without a notification.
        std::unique_lock guard(m_wakeLock);
        while (!IsConnected && !m_sessionAdded && !IsExitConnect)
            m_wake.wait_for(guard, std::chrono::milliseconds(100));
    }
    ConnectTime = VEXO::GameClient::TickCount();
    if (Overtime.Type == e_OT::OT_Challenge)
        Overtime.Check = false;
}

void KTGameSession::Close()
{
    StopConnectThread();
    // A connect still under way is dropped too, so that nothing opens after
    // the session was closed.
    const bool wasConnected = IsConnected.exchange(false);
    // IsConnected is already false here, so the events caused by this Disconnect do not raise
    // IsLinkBroken, and a deliberate close is not reported to the scripts as a lost link.
    if (wasConnected || NetMan->m_state != VEXO::GameClient::STATE_CLOSED)
        NetMan->Disconnect(false);
    {
        std::lock_guard guard(m_csSession);
        NewPrtcQueue.clear();
    }
    LinkID = 0;
    Wipe(UserName);
    WipeSecrets();
}

void KTGameSession::WipeSecrets()
{
    // After a challenge Nonce holds the password's bytes as well, so both copies have to go.
    Wipe(Password);
    Nonce.wipe();
}

// ---- Events from the network threads ----

int KTGameSession::IOCallBack(const VEXO::EventData& data, const std::shared_ptr<VEXO::IO::Session>& session,
                              std::int32_t event)
{
    // The shared pointer keeps the session alive through OnEvent even if ClearStaticState drops
    // the singleton meanwhile.
    std::shared_ptr<KTGameSession> self;
    {
        SessionStatics& s = Statics();
        std::lock_guard guard(s.lock);
        self = s.instance;
    }
    if (self != nullptr)
        self->OnEvent(data, session, event);
    return 0;
}

void KTGameSession::OnEvent(const VEXO::EventData& data, const std::shared_ptr<VEXO::IO::Session>& session,
                            std::int32_t event)
{
    if (const char* name = EventName(event))
        Ostrel::EngineLog::Log(name);
    switch (event)
    {
    case VEXO::EVENT_ADDSESSION:
        LinkID = session != nullptr ? session->ID() : 0;
        {
            // Both flags change under the lock the connect thread waits with, so it cannot miss
            // the wake-up. IsLinkBroken is cleared afterwards to discard a loss left over from an
            // earlier link.
            std::lock_guard guard(m_wakeLock);
            IsConnected = true;
            m_sessionAdded = true;
        }
        m_wake.notify_all();
        IsLinkBroken = false;
        return;
    case VEXO::EVENT_DELSESSION:
    case VEXO::EVENT_DISCONNECT:
    case VEXO::EVENT_DISCONNECT_ACTIVE:
    case VEXO::EVENT_ABORTSESSION:
        // One lost link can bring several of these events; the exchange lets only the first raise
        // the flag.
        if (IsConnected.exchange(false))
            IsLinkBroken = true;
        // Only the two disconnect events stop a connect deadline here; after the other two a
        // running one can still expire in Tick.
        if ((event == VEXO::EVENT_DISCONNECT || event == VEXO::EVENT_DISCONNECT_ACTIVE) &&
            Overtime.Type == e_OT::OT_Challenge)
            Overtime.Check = false;
        // An abort becomes event code 2 at once. The other losses leave IsLinkBroken set, and
        // CheckConnection later turns it into code 1.
        if (event == VEXO::EVENT_ABORTSESSION)
            LinkBroken(false);
        return;
    case VEXO::EVENT_PINGRETURN:
    case VEXO::EVENT_DECODEERR:
        return;
    default:
        // Any event without a case of its own is taken as a received protocol, if it carries one.
        if (data.protocol != nullptr)
            AddNewProtocol(data.protocol);
        return;
    }
}

void KTGameSession::LinkBroken(bool bDisconnect)
{
    // Taking the flag by exchange means that one loss yields one code even when network and main
    // thread get here together. Without a raised flag the call does nothing.
    if (IsLinkBroken.exchange(false))
        LinkBrokenEvent = bDisconnect ? 1 : 2;
}

void KTGameSession::AddNewProtocol(const std::shared_ptr<VEXO::IO::Protocol>& p)
{
    // Stamped before queueing, since the main thread may take the protocol as soon as the lock is
    // released. The value is milliseconds since the Unix epoch.
    p->Syncinfo.RecvTime =
        std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    {
        std::lock_guard guard(m_csSession);
        NewPrtcQueue.push_back(p);
    }
    m_protocolFlowMeter.AddEvent();
}

// ---- The main thread's per-frame work ----

bool KTGameSession::KeepAliveAnswered(std::uint32_t lastsend, std::uint32_t lastrecv)
{
    // Zero means nothing was received yet. Across a wrap, lastsend 0xFFFFFFF0 and lastrecv
    // 0x00000010 differ by 32, so the keep-alive counts as answered; an equal tick does too.
    return lastrecv != 0 && static_cast<std::int32_t>(lastrecv - lastsend) >= 0;
}

void KTGameSession::Tick(float)
{
    const float t = Ostrel::Time::ScaledTime();
    // The argument is ignored: the step comes from scaled game time, and the first tick counts as
    // zero because there is no earlier start to measure from.
    m_fDeltaTime = m_fLastTickStartTime == 0 ? 0.0f : t - m_fLastTickStartTime;
    m_fTickStartTime = t;

    if (Overtime.Check)
    {
        Overtime.LifeTime = Overtime.LifeTime + m_fDeltaTime;
        if (Overtime.LifeTime >= Overtime.TTL)
        {
            Overtime.Check = false;
            if (Overtime.Type == e_OT::OT_Challenge)
            {
                {
                    std::lock_guard guard(m_wakeLock);
                    IsExitConnect = true;
                }
                m_wake.notify_all();
                // LinkBroken acts only on a raised flag, so it is set first even though no link
                // existed. The result is code 2 for the next CheckConnection, while the connect
                // thread is told to give up.
                IsLinkBroken = true;
                LinkBroken(false);
                Ostrel::EngineLog::Log("OnOvertimeHappen: OT_Challenge ");
            }
        }
    }

    if (IsConnected)
    {
        m_fElapsedTime += m_fDeltaTime;
        if (m_fElapsedTime > KeepAliveCheckInterval)
        {
            m_fElapsedTime = 0;
            const std::uint32_t lastsend = NetMan->m_lastsend;
            // A lastsend of zero means no keep-alive has gone out, so the first check only sends
            // one. With the 30 s interval, the one sent at about 30 s is judged at about 60 s.
            if (lastsend != 0 && !KeepAliveAnswered(lastsend, NetMan->m_lastrecv))
            {
                IsLinkBroken = true;
                LinkBroken(true);
            }
            else
            {
                VEXO::KeepAlive::Lastsend = t;
                // Set before the send, so that a quick answer cannot bear an earlier tick than the
                // question.
                NetMan->m_lastsend = VEXO::GameClient::TickCount();
                SendNetData(VEXO::KeepAlive());
            }
        }
    }
    m_fLastTickStartTime = t;
}

void KTGameSession::CheckConnection()
{
    if (IsLinkBroken)
        LinkBroken(true);
    // Reading and clearing in one step passes each code to the scripts once.
    const std::int32_t event = LinkBrokenEvent.exchange(0);
    if (event == 0 || wLua::L == nullptr)
        return;
    lua_State* L = wLua::L->L();
    if (L == nullptr)
        return;
    try
    {
        LuaProtectedGetGlobal(L, "OnDisConnect");
    }
    catch (const LuaException& e)
    {
        // The event stays pending for the next CheckConnection.
        Ostrel::EngineLog::LogError(std::string("OnDisConnect: ") + e.what());
        std::int32_t none = 0;
        // Put back only over zero, so a newer code stored by a network thread in the meantime is
        // not overwritten.
        LinkBrokenEvent.compare_exchange_strong(none, event);
        return;
    }
    LuaDLL::lua_pushinteger(L, event);
    wLua::L->Call(1);
}

std::vector<std::shared_ptr<VEXO::CommonData>>& KTGameSession::GetProtocols()
{
    std::lock_guard guard(m_csSession);
    while (!NewPrtcQueue.empty())
    {
        // Removed from the queue before the cast, so a protocol of the wrong type cannot block
        // later calls.
        std::shared_ptr<VEXO::IO::Protocol> p = std::move(NewPrtcQueue.front());
        NewPrtcQueue.pop_front();
        auto data = std::dynamic_pointer_cast<VEXO::CommonData>(p);
        if (data == nullptr)
            throw std::bad_cast();
        m_ProList.push_back(std::move(data));
    }
    // The list keeps growing until the caller empties it, as the Lua binding does after copying it
    // to a table. It is used without the lock because only the main thread touches it.
    return m_ProList;
}

std::int32_t KTGameSession::GetProtocolCount()
{
    std::lock_guard guard(m_csSession);
    return static_cast<std::int32_t>(NewPrtcQueue.size());
}

void KTGameSession::SetProtocolFlowMeterTimeWindow(float avgTimeWindow, float peakTimeWindow)
{
    m_protocolFlowMeter.AvgTimeWindow(avgTimeWindow);
    m_protocolFlowMeter.PeakTimeWindow(peakTimeWindow);
}

// ---- Sending ----

bool KTGameSession::SendNetData(const VEXO::IO::Protocol& p)
{
    if (!IsConnected)
        return true;
    return NetMan->SendProtocol(p);
}

bool KTGameSession::SendGameData(const VEXO::Command& cmd)
{
    if (!IsConnected)
        return true;
    std::function<float()> countdown;
    {
        SessionStatics& s = Statics();
        std::lock_guard guard(s.lock);
        countdown = s.hooks.AutoConnectTTL;
    }
    // Called outside the statics lock, so the hook may itself use functions that take it. Without
    // a hook nothing is held back.
    if (countdown && countdown() > 0)
        return true;
    return NetMan->SendCommand(cmd);
}

void KTGameSession::SendLuaProtocol(std::int32_t type, std::shared_ptr<VEXO::Common::OctetsStream> body)
{
    SendNetData(VEXO::CommonData(type, std::move(body)));
}

// ---- The login steps ----

bool KTGameSession::OnPrtc_Challenge(VEXO::Common::OctetsStream& body)
{
    try
    {
        VEXO::Challenge challenge;
        challenge.unmarshal(body);
        Ostrel::EngineLog::Log("On protocol using Hostlang: PROTOCOL_CHALLENGE");
        if (lua_State* L = wLua::L != nullptr ? wLua::L->L() : nullptr)
        {
            // The height is restored on each path below, whatever the script call left on the
            // stack.
            const int height = LuaDLL::lua_gettop(L);
            std::optional<std::string> failure;
            try
            {
                LuaProtectedGetGlobal(L, "OnChallengeCheckVersion");
            }
            catch (const LuaException& e)
            {
                failure = e.what();
            }
            if (!failure)
            {
                LuaDLL::lua_pushinteger(L, static_cast<std::int32_t>(challenge.version));
                LuaStatic::AddSceneObject2Lua(L, std::make_shared<Octets>(challenge.res_version));
                // Only a boolean false from the script refuses the version. A missing function, an
                // error, nil or another value lets the login go on, with failures logged as
                // warnings.
                if (!wLua::L->PCall(2, 1))
                    failure = PopText(L);
                else if (LuaDLL::lua_type(L, -1) == LUA_TBOOLEAN && !LuaDLL::lua_toboolean(L, -1))
                {
                    LuaDLL::lua_settop(L, height);
                    return false;
                }
            }
            if (failure)
                Ostrel::EngineLog::LogWarning("OnChallengeCheckVersion failed: " + *failure);
            LuaDLL::lua_settop(L, height);
        }

        std::function<std::string()> deviceInfo;
        {
            SessionStatics& s = Statics();
            std::lock_guard guard(s.lock);
            deviceInfo = s.hooks.DeviceInfo;
        }
        VEXO::Response response;
        response.identity = Octets(std::string_view(UserName));
        response.userid = 0;
        response.algo = challenge.algo;
        Nonce.wipe();
        // Nonce outlives this call because OnPrtc_KeyExchange uses it as the HMAC key; the
        // response gets its own copy.
        Nonce = Utf8Bytes(Password);
        response.response = Octets(Nonce);
        response.device_info = Octets(std::string_view(deviceInfo ? deviceInfo() : std::string()));
        // Tests one bit: algo 0x12 sets the flag, 0x02 clears it.
        NoCompress = (challenge.algo & 0x10) != 0;
        return SendNetData(response);
    }
    catch (const std::exception& e)
    {
        Ostrel::EngineLog::LogWarning(std::string("OnPrtc_Challenge: ") + e.what());
        return false;
    }
}

bool KTGameSession::OnPrtc_KeyExchange(VEXO::Common::OctetsStream& body)
{
    VEXO::KeyExchange exchange;
    exchange.unmarshal(body);
    Ostrel::EngineLog::Log("On protocol using Hostlang: PROTOCOL_KEYEXCHANGE");
    // When the flag is set, no key is installed and the exchange goes back as it was received.
    // Otherwise its nonce is replaced by 16 random bytes, whose HMAC-MD5 under Nonce gives a
    // 16-byte key.
    if (!NoCompress)
    {
        exchange.nonce.resize(16);
        VEXO::Common::Security::Random().Update(exchange.nonce);
        VEXO::Common::Security::HMAC_MD5Hash hmac;
        hmac.SetParameter(Nonce);
        hmac.Update(exchange.nonce);
        Octets key;
        hmac.Final(key);
        // Installed before the exchange is sent, because the other side can use the nonce as soon
        // as it arrives. The local key is wiped once handed over.
        NetMan->SetISecurity(NetMan->GetSession(), "DECOMPRESSSECURITY", key);
        key.wipe();
    }
    SendNetData(exchange);
    return true;
}
