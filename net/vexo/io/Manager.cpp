// Session membership and the operations the clients run on their sessions.
#include "net/vexo/io/Manager.h"

#include "net/vexo/PollIO.h"

#include "net/vexo/io/Session.h"
#include "platform/engine/EngineLog.h"

#include <exception>
#include <functional>

namespace VEXO::IO
{

namespace
{

// A client's event handler never stops the library.
void Guarded(const char* what, const std::function<void()>& call)
{
    // An exception from the handler ends here as a warning, so the caller goes on as if the
    // handler had returned normally.
    try
    {
        call();
    }
    catch (const std::exception& e)
    {
        Ostrel::EngineLog::LogWarning(std::string(what) + ": " + e.what());
    }
}

} // namespace

// The session joins the set first, so the handler can already send on it. The lock is released
// before the call because ilock is not recursive: a handler calling Send or IsOpen would deadlock.
void Manager::AddSession(const std::shared_ptr<Session>& session)
{
    {
        std::lock_guard guard(ilock);
        set.insert(session);
    }
    Guarded("OnAddSession", [&] { OnAddSession(session); });
}

void Manager::DelSession(const std::shared_ptr<Session>& session)
{
    // Out of the set before the client hears of it: what its handler
    // starts already finds the session closed.
    {
        std::lock_guard guard(ilock);
        set.erase(session);
    }
    Guarded("OnDelSession", [&] { OnDelSession(session); });
}

// Leaves the set untouched; only the client is told.
void Manager::AbortSession(const std::shared_ptr<Session>& session)
{
    Guarded("OnAbortSession", [&] { OnAbortSession(session); });
}

// The answer can be outdated as soon as the lock is released, so callers must cope with a session
// that closes right afterwards.
bool Manager::IsOpen(const std::shared_ptr<Session>& session)
{
    std::lock_guard guard(ilock);
    return session != nullptr && set.count(session) != 0;
}

std::size_t Manager::SessionCount()
{
    std::lock_guard guard(ilock);
    return set.size();
}

bool Manager::Send(const std::shared_ptr<Session>& session, const Protocol& protocol)
{
    // The session refuses the send itself when it lost a race with its close.
    return IsOpen(session) && session->Send(protocol);
}

// Only requests the close: the session stays in the set until DelSession, so a repeated call
// before then returns true again.
bool Manager::Close(const std::shared_ptr<Session>& session)
{
    if (!IsOpen(session))
        return false;
    // The flag is set before the wake-up; the other way round, the reactor could run its cycle
    // without seeing the request and go back to waiting.
    session->closing = true;
    PollIO::WakeUp();
    return true;
}

bool Manager::SetISecurity(const std::shared_ptr<Session>& session, std::string_view type,
                           const Common::Octets& key)
{
    return SetSecurity(session, &NetSession::isec, type, key);
}

bool Manager::SetOSecurity(const std::shared_ptr<Session>& session, std::string_view type,
                           const Common::Octets& key)
{
    return SetSecurity(session, &NetSession::osec, type, key);
}

// The member pointer selects the input or the output filter, so both setters share these steps.
bool Manager::SetSecurity(const std::shared_ptr<Session>& session,
                          std::shared_ptr<Common::Security::Security> NetSession::*filter,
                          std::string_view type, const Common::Octets& key)
{
    if (!IsOpen(session))
        return false;
    std::lock_guard guard(session->ilock);
    // The new filter gets its key before it replaces the old one, so the session never holds one
    // without its parameter.
    auto made = Common::Security::Security::Create(type);
    made->SetParameter(key);
    (*session).*filter = std::move(made);
    return true;
}

// The name is not used; the result only tells whether the session is open.
bool Manager::ChangeState(const std::shared_ptr<Session>& session, std::string_view)
{
    return IsOpen(session);
}

// Returns a copy, since another thread may replace the string once the lock is released.
std::string Manager::HostName() const
{
    std::lock_guard guard(ilock);
    return m_hostName;
}

void Manager::HostName(std::string host)
{
    std::lock_guard guard(ilock);
    m_hostName = std::move(host);
}

} // namespace VEXO::IO
