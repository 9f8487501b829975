// Manager: the base of the clients. It keeps the sessions that are open,
// where the next connection goes, and receives every connection event and
// every decoded protocol of its sessions.
#pragma once

#include "net/vexo/Security.h"
#include "net/vexo/common/Octets.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace VEXO::IO
{

class NetSession;
class Protocol;
class Session;

class Manager : public std::enable_shared_from_this<Manager>
{
public:
    virtual ~Manager() = default;

    // Connection events: added and aborted on the connect completion
    // thread, deleted and received on the network worker.
    virtual void OnAddSession(const std::shared_ptr<Session>& session) = 0;
    virtual void OnDelSession(const std::shared_ptr<Session>& session) = 0;
    virtual void OnAbortSession(const std::shared_ptr<Session>&) {}
    virtual std::string Identification() const = 0;
    virtual void OnRecvProtocol(const std::shared_ptr<Session>&, const std::shared_ptr<Protocol>&) {}

    void AddSession(const std::shared_ptr<Session>& session);
    void DelSession(const std::shared_ptr<Session>& session);
    void AbortSession(const std::shared_ptr<Session>& session);

    // Each is false for a session that is not open.
    bool Send(const std::shared_ptr<Session>& session, const Protocol& protocol);
    // Asks the reactor to close the session at its next cycle.
    bool Close(const std::shared_ptr<Session>& session);
    bool SetISecurity(const std::shared_ptr<Session>& session, std::string_view type,
                      const Common::Octets& key);
    bool SetOSecurity(const std::shared_ptr<Session>& session, std::string_view type,
                      const Common::Octets& key);
    bool ChangeState(const std::shared_ptr<Session>& session, std::string_view name);
    static bool InputPolicy(std::int32_t, std::int32_t) { return true; }

    bool IsOpen(const std::shared_ptr<Session>& session);
    std::size_t SessionCount();

    std::string HostName() const;
    void HostName(std::string host);
    std::int32_t Port() const { return m_port.load(); }
    void Port(std::int32_t port) { m_port.store(port); }

private:
    bool SetSecurity(const std::shared_ptr<Session>& session,
                     std::shared_ptr<Common::Security::Security> NetSession::*filter, std::string_view type,
                     const Common::Octets& key);

    mutable std::mutex ilock;
    std::set<std::shared_ptr<Session>> set;
    std::string m_hostName;
    std::atomic<std::int32_t> m_port{0};
};

} // namespace VEXO::IO
