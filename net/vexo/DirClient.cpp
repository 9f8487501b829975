// The directory request and its texts.
#include "net/vexo/DirClient.h"

#include "net/vexo/PollIO.h"
#include "net/vexo/io/Session.h"
#include "platform/engine/EngineLog.h"
#include "resources/ZlibWrapper.h"
#include "util/StopGameCleaner.h"

#include <string>

namespace VEXO
{

namespace
{

// The variable exists for its initializer, which registers the cleanup during static
// initialization.
[[maybe_unused]] const bool s_cleanerRegistered =
    StopGameCleaner::Register([] { DirClient::ClearStaticState(); });

} // namespace

const std::shared_ptr<DirClient>& DirClient::GetInstance()
{
    // The pointer is allocated and never freed, so the instance outlives static destruction and
    // stays usable for threads still running at exit.
    static const std::shared_ptr<DirClient>& instance = *new std::shared_ptr<DirClient>(new DirClient());
    return instance;
}

std::shared_ptr<IO::Session> DirClient::RequestInfo(const std::string& host, std::int32_t port)
{
    // Polling is set up before the session that depends on it is opened.
    IO::PollIO::Init();
    return ConnectTo(host, port, 32768, 1024);
}

std::shared_ptr<IO::Session> DirClient::ConnectTo(const std::string& host, std::int32_t port,
                                                  std::int32_t ibufsize, std::int32_t obufsize)
{
    const std::shared_ptr<DirClient>& self = GetInstance();
    self->HostName(host);
    self->Port(port);
    // Sessions end on the network threads, which wait for the lock.
    std::lock_guard guard(self->m_requestLock);
    // The flag and the session pointer change under one lock. A session that fails at once waits
    // in EndSession until its pointer is stored; otherwise it would be compared with the previous
    // one and the flag would stay set.
    self->m_requesting = true;
    std::shared_ptr<IO::Session> session = IO::Protocol::Client(self, ibufsize, obufsize);
    // Kept only to tell sessions apart; it is not dereferenced here and does not keep the session
    // alive.
    self->m_requestSession = session.get();
    return session;
}

bool DirClient::IsRequesting()
{
    return GetInstance()->m_requesting;
}

void DirClient::EndSession(const std::shared_ptr<IO::Session>& s)
{
    SetSession(nullptr);
    std::lock_guard guard(m_requestLock);
    // A late end of an earlier session must not end the current request: if A is followed by B,
    // the end of A leaves the flag set for B.
    if (s.get() == m_requestSession)
        m_requesting = false;
}

// Only closes the session; the requesting flag is cleared by EndSession, not here.
void DirClient::AbortRequest(const std::shared_ptr<IO::Session>& s)
{
    GetInstance()->Close(s);
}

bool DirClient::HasAllOverrideInfo()
{
    const std::shared_ptr<DirClient>& self = GetInstance();
    std::lock_guard guard(self->m_infoLock);
    // All three are needed to do without a reply. An override set to an empty text counts as
    // present.
    return self->m_overrideVersion && self->m_overrideVersionList && self->m_overrideServerList;
}

bool DirClient::HasGotInfo() const
{
    // A running request reports false even while an older reply or a full set of overrides is
    // held.
    if (m_requesting)
        return false;
    // This call takes m_infoLock itself, so it is made before the lock below.
    if (HasAllOverrideInfo())
        return true;
    std::lock_guard guard(m_infoLock);
    return m_dirInfo != nullptr;
}

std::shared_ptr<DirInfo> DirClient::Info()
{
    const std::shared_ptr<DirClient>& self = GetInstance();
    std::lock_guard guard(self->m_infoLock);
    // The caller shares ownership, so the reply stays valid after ClearInfo or a newer reply
    // replaces it.
    return self->m_dirInfo;
}

// Replaces all three at once; an argument of nullopt removes that override.
void DirClient::OverrideInfo(std::optional<std::string> version, std::optional<std::string> versionList,
                             std::optional<std::string> serverList)
{
    const std::shared_ptr<DirClient>& self = GetInstance();
    std::lock_guard guard(self->m_infoLock);
    self->m_overrideVersion = std::move(version);
    self->m_overrideVersionList = std::move(versionList);
    self->m_overrideServerList = std::move(serverList);
}

void DirClient::ClearInfo()
{
    const std::shared_ptr<DirClient>& self = GetInstance();
    self->m_requesting = false;
    std::lock_guard guard(self->m_infoLock);
    self->m_dirInfo.reset();
    self->m_overrideVersion.reset();
    self->m_overrideVersionList.reset();
    self->m_overrideServerList.reset();
}

// The member pointers let one routine serve all three texts. An override is returned as it is,
// without inflating; otherwise the result is nullopt when there is no reply, the stated length is
// too large or the data is corrupt.
std::optional<std::string> DirClient::Text(std::optional<std::string> DirClient::*override,
                                           Common::Octets DirInfo::*bytes, std::uint32_t DirInfo::*length)
{
    const std::shared_ptr<DirClient>& self = GetInstance();
    std::shared_ptr<DirInfo> info;
    {
        std::lock_guard guard(self->m_infoLock);
        if ((*self).*override)
            return (*self).*override;
        // Sharing the reply lets the lock go before the slow inflate, and a ClearInfo meanwhile
        // cannot free the bytes.
        info = self->m_dirInfo;
    }
    if (info == nullptr)
        return std::nullopt;
    // Stated lengths come from the server; larger ones are refused unread.
    constexpr std::uint32_t MaxInflatedLength = 16 * 1024 * 1024;
    const std::uint32_t stated = (*info).*length;
    // Exactly 16,777,216 bytes still passes. The limit also keeps the cast to int32 below from
    // turning negative.
    if (stated > MaxInflatedLength)
    {
        Ostrel::EngineLog::LogWarning("DirClient: refused a stated length of " + std::to_string(stated));
        return std::nullopt;
    }
    const auto inflated =
        ZlibWrapper::uncompress(((*info).*bytes).Bytes(), static_cast<std::int32_t>(stated));
    if (!inflated)
    {
        Ostrel::EngineLog::LogWarning("DirClient: the directory reply holds a corrupt zlib stream");
        return std::nullopt;
    }
    return Common::Octets::Decode(*inflated, Common::OctetsCharset::Utf8);
}

std::optional<std::string> DirClient::GetServerList()
{
    return Text(&DirClient::m_overrideServerList, &DirInfo::serverList, &DirInfo::serverListLength);
}

std::optional<std::string> DirClient::GetVersion()
{
    return Text(&DirClient::m_overrideVersion, &DirInfo::version, &DirInfo::versionLength);
}

std::optional<std::string> DirClient::GetVersionList()
{
    return Text(&DirClient::m_overrideVersionList, &DirInfo::versionList, &DirInfo::versionListLength);
}

void DirClient::OnRecvProtocol(const std::shared_ptr<IO::Session>& s, const std::shared_ptr<IO::Protocol>& p)
{
    auto info = std::dynamic_pointer_cast<DirInfo>(p);
    // Any other protocol is ignored and leaves the request and its session open.
    if (p->type != DirInfo::PROTOCOL_TYPE || info == nullptr)
        return;
    // The reply is stored before the session closes, so that a closed
    // request never hides it.
    {
        std::lock_guard guard(m_infoLock);
        m_dirInfo = std::move(info);
    }
    // Cleared only after the reply is stored, so HasGotInfo does not see a finished request
    // without its reply.
    m_requesting = false;
    Close(s);
}

} // namespace VEXO
