// NetClient: the base of the game, directory and ping clients: one current
// session and one event callback. The event codes are those of EVENT and
// WM; the callback gets the protocol for WM_IOPROTOCOL and the measured
// server status for EVENT_PINGRETURN.
#pragma once

#include "net/vexo/io/Manager.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace VEXO
{

enum EVENT : std::int32_t
{
    EVENT_ADDSESSION = 1,
    EVENT_DELSESSION = 2,
    EVENT_ABORTSESSION = 3,
    EVENT_PINGRETURN = 4,
    EVENT_DISCONNECT = 5,
    EVENT_DECODEERR = 6,
    EVENT_DISCONNECT_ACTIVE = 100,
};

enum WM : std::int32_t
{
    WM_USER = 1024,
    WM_IOEVENT = 1124,
    WM_IOPROTOCOL = 1125,
};

// The probe's measurement: the ping in milliseconds and the server's
// attributes (the probe fills only the ping).
struct ServerStatus
{
    struct Attr
    {
        struct Mix
        {
            Mix() = default;
            explicit Mix(std::uint8_t all)
                : load(all), lambda(all), anything(all), doubleExp(all), doubleMoney(all), doubleObject(all),
                  doubleSP(all), freeZone(all)
            {
            }
            std::uint8_t load = 0, lambda = 0, anything = 0, doubleExp = 0, doubleMoney = 0, doubleObject = 0,
                         doubleSP = 0, freeZone = 0;
        };
        Mix mix;
    };
    std::uint32_t ping = 0;
    Attr attr;
};

// What an event carries besides its code.
struct EventData
{
    std::shared_ptr<IO::Protocol> protocol;
    std::shared_ptr<ServerStatus> status;
};

class NetClient : public IO::Manager
{
public:
    using Callback = std::function<int(const EventData& data, const std::shared_ptr<IO::Session>& session,
                                       std::int32_t event)>;

    void Attach(Callback callback);
    void Detach();

    void OnAddSession(const std::shared_ptr<IO::Session>& s) override { SetSession(s); }
    void OnDelSession(const std::shared_ptr<IO::Session>&) override { SetSession(nullptr); }
    std::string Identification() const override { return "NetClient"; }

    std::shared_ptr<IO::Session> GetSession() const;

protected:
    void SetSession(std::shared_ptr<IO::Session> s);
    // Calls the callback if one is attached; false when none is.
    bool Notify(const EventData& data, const std::shared_ptr<IO::Session>& s, std::int32_t event);
    bool HasCallback() const;

private:
    mutable std::mutex m_fieldLock;
    Callback m_callback;
    std::shared_ptr<IO::Session> session;
};

} // namespace VEXO
