// DirClient: the one directory client. It asks a directory server once for
// its directory information and serves the inflated server list, version
// and version list, or the three override texts that take their place. A
// request runs until its reply has come or its connection has closed or
// failed.
#pragma once

#include "net/vexo/DirInfo.h"
#include "net/vexo/NetClient.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace VEXO
{

class DirClient final : public NetClient
{
public:
    static const std::shared_ptr<DirClient>& GetInstance();

    static std::shared_ptr<IO::Session> RequestInfo(const std::string& host, std::int32_t port);
    // Whether the last request still runs: false once its reply has come
    // or its connection has closed or failed.
    static bool IsRequesting();
    static std::shared_ptr<IO::Session> ConnectTo(const std::string& host, std::int32_t port,
                                                  std::int32_t ibufsize, std::int32_t obufsize);
    static void AbortRequest(const std::shared_ptr<IO::Session>& s);
    static bool HasAllOverrideInfo();
    static std::shared_ptr<DirInfo> Info();
    static void OverrideInfo(std::optional<std::string> version, std::optional<std::string> versionList,
                             std::optional<std::string> serverList);
    static void ClearInfo();
    static std::optional<std::string> GetServerList();
    static std::optional<std::string> GetVersion();
    static std::optional<std::string> GetVersionList();
    static void ClearStaticState() { ClearInfo(); }

    bool HasGotInfo() const;

    void OnAddSession(const std::shared_ptr<IO::Session>& s) override { SetSession(s); }
    void OnDelSession(const std::shared_ptr<IO::Session>& s) override { EndSession(s); }
    void OnAbortSession(const std::shared_ptr<IO::Session>& s) override { EndSession(s); }
    void OnRecvProtocol(const std::shared_ptr<IO::Session>& s,
                        const std::shared_ptr<IO::Protocol>& p) override;
    std::string Identification() const override { return "DirClient"; }

private:
    static std::optional<std::string> Text(std::optional<std::string> DirClient::*override,
                                           Common::Octets DirInfo::*bytes, std::uint32_t DirInfo::*length);

    // A closed or failed session ends the request when it is the request's.
    void EndSession(const std::shared_ptr<IO::Session>& s);

    std::atomic<bool> m_requesting{false};
    // The session of the last request, compared only. Its lock is held
    // while the request starts, so that a session that ends at once is
    // known as the request's.
    std::mutex m_requestLock;
    const IO::Session* m_requestSession = nullptr;
    mutable std::mutex m_infoLock;
    std::shared_ptr<DirInfo> m_dirInfo;
    std::optional<std::string> m_overrideVersion;
    std::optional<std::string> m_overrideVersionList;
    std::optional<std::string> m_overrideServerList;
};

} // namespace VEXO
