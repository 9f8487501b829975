// KTGameSession: the one object through which the scripts use the game
// server. It owns the GameClient, opens the connection on a connect thread
// of its own (the deadline is 5 s of game time, counted by Tick), queues the
// protocols that the network worker receives until the scripts take them
// each frame, raises lost links to the Lua global OnDisConnect, runs the
// login steps that the scripts hand to it (Challenge, Response, key
// exchange), sends keep-alives and counts received protocols with a flow
// meter.
//
// Threads: every bound member runs on the main thread; IOCallBack runs on
// the network threads under the GameClient's lock and takes the queue lock
// (released before the flow meter's). The link flags are atomic; the
// connect thread and the main thread meet only through them and the join
// in Close and ConnectToServer.
//
// The password goes on the wire in the Response, as the protocol requires,
// and nowhere else: it is never logged, and Close wipes it.
#pragma once

#include "luabridge/HostObject.h"
#include "net/FlowMeter.h"
#include "net/vexo/Command.h"
#include "net/vexo/NetClient.h"
#include "net/vexo/common/OctetsStream.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace VEXO
{
class CommonData;
class GameClient;
} // namespace VEXO

class KTGameSession : public HostObject
{
public:
    enum class e_OT : std::int32_t
    {
        OT_None = 0,
        OT_Challenge = 1,
    };

    // The connect deadline; armed by the connect thread, counted by Tick.
    struct OvertimeRecord
    {
        std::atomic<bool> Check{false};
        std::atomic<e_OT> Type{e_OT::OT_None};
        std::atomic<float> TTL{0};
        std::atomic<float> LifeTime{0};
    };

    // What the game core tells the session: the device description of the
    // Response and the auto-connect countdown that holds back game data.
    struct HostHooks
    {
        std::function<std::string()> DeviceInfo;
        std::function<float()> AutoConnectTTL;
    };

    static constexpr float ConnectDeadline = 5.0f;

    KTGameSession();
    ~KTGameSession() override;
    KTGameSession(const KTGameSession&) = delete;
    KTGameSession& operator=(const KTGameSession&) = delete;

    // The singleton, made on first use (attaching IOCallBack to the game
    // client and the ping probe).
    static std::shared_ptr<KTGameSession> Instance();
    // Installed by the host at start-up.
    static void SetHostHooks(HostHooks hooks);
    // Run by each connect thread before it connects (tests delay it).
    static void SetConnectHook(std::function<void()> hook);

    // ---- Bound to Lua ----
    void ConnectToServer(const std::string& addr, std::int32_t port, const std::string& username,
                         const std::string& password);
    void Close();
    void Tick(float dt);
    void CheckConnection();
    // Moves every queued protocol, in arrival order, into the list and
    // returns it; throws std::bad_cast at a protocol that is no CommonData
    // (it is lost; those moved before it stay).
    std::vector<std::shared_ptr<VEXO::CommonData>>& GetProtocols();
    std::int32_t GetProtocolCount();
    void SendLuaProtocol(std::int32_t type, std::shared_ptr<VEXO::Common::OctetsStream> body);
    // The login steps. OnPrtc_Challenge is false when the scripts refuse the
    // server's version or the step fails; OnPrtc_KeyExchange lets a body that
    // does not unmarshal raise.
    bool OnPrtc_Challenge(VEXO::Common::OctetsStream& body);
    bool OnPrtc_KeyExchange(VEXO::Common::OctetsStream& body);
    void SetProtocolFlowMeterTimeWindow(float avgTimeWindow, float peakTimeWindow);
    float GetProtocolAvgFlow() { return m_protocolFlowMeter.GetAvgFlow(); }
    float GetProtocolPeakFlow() { return m_protocolFlowMeter.GetPeakFlow(); }
    void AddProtocolFlowEvent(std::int32_t count) { m_protocolFlowMeter.AddEvents(count); }

    // ---- Host side ----
    // True without sending while not connected.
    bool SendNetData(const VEXO::IO::Protocol& p);
    // True without sending while not connected or while the game core counts
    // down to an automatic connect.
    bool SendGameData(const VEXO::Command& cmd);
    static int IOCallBack(const VEXO::EventData& data, const std::shared_ptr<VEXO::IO::Session>& session,
                          std::int32_t event);
    // Closes and drops the singleton and empties the game-data filter.
    static void ClearStaticState();
    // Whether the keep-alive sent at lastsend has been answered (lastrecv);
    // ticks compared by signed difference, so a wrap of the 32-bit tick count
    // is no loss.
    static bool KeepAliveAnswered(std::uint32_t lastsend, std::uint32_t lastrecv);

    const HostType& GetHostType() const override;

    // The game-data command ids that the scripts decode themselves; each id
    // is its own key and value.
    static std::unordered_map<int, int> GameDataSendFilterList;
    // Seconds of game time between keep-alive checks.
    static inline float KeepAliveCheckInterval = 30.0f;
    static float GetKeepAliveCheckInterval() { return KeepAliveCheckInterval; }
    static void SetKeepAliveCheckInterval(float seconds) { KeepAliveCheckInterval = seconds; }

    const std::shared_ptr<VEXO::GameClient> NetMan;
    std::string IP;
    std::int32_t Port = 0;
    std::string UserName;
    bool NoCompress = false;
    std::atomic<std::int32_t> LinkID{0};
    std::atomic<bool> IsConnected{false};
    std::atomic<bool> IsLinkBroken{false};
    std::atomic<bool> IsExitConnect{false};
    std::atomic<std::int32_t> LinkBrokenEvent{0};
    OvertimeRecord Overtime;
    std::atomic<std::uint32_t> ConnectTime{0};

private:
    bool Connect();
    void ConnectRoutine();
    void StopConnectThread();
    void LinkBroken(bool bDisconnect);
    void AddNewProtocol(const std::shared_ptr<VEXO::IO::Protocol>& p);
    void OnEvent(const VEXO::EventData& data, const std::shared_ptr<VEXO::IO::Session>& session,
                 std::int32_t event);
    void WipeSecrets();

    static std::mutex m_csSession;

    std::string Password;
    VEXO::Common::Octets Nonce;
    std::thread m_connectThread;
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    // Set when the session of this connect came up, even if it is gone again
    // by the time the connect thread looks: the connect was answered.
    bool m_sessionAdded = false;
    std::deque<std::shared_ptr<VEXO::IO::Protocol>> NewPrtcQueue;
    std::vector<std::shared_ptr<VEXO::CommonData>> m_ProList;
    float m_fTickStartTime = 0;
    float m_fLastTickStartTime = 0;
    float m_fDeltaTime = 0;
    float m_fElapsedTime = 0;
    FlowMeter::ThreadSafeWrapper m_protocolFlowMeter{0.5f, 5.0f};
};

KT_HOST_TYPE(KTGameSession);
