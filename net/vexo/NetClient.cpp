// The callback and current session of a client.
#include "net/vexo/NetClient.h"

namespace VEXO
{

// Guards the callback and the current session with one lock, held just long enough to read or
// replace a field.
void NetClient::Attach(Callback callback)
{
    std::lock_guard guard(m_fieldLock);
    m_callback = std::move(callback);
}

void NetClient::Detach()
{
    std::lock_guard guard(m_fieldLock);
    m_callback = nullptr;
}

std::shared_ptr<IO::Session> NetClient::GetSession() const
{
    std::lock_guard guard(m_fieldLock);
    return session;
}

void NetClient::SetSession(std::shared_ptr<IO::Session> s)
{
    std::lock_guard guard(m_fieldLock);
    session = std::move(s);
}

bool NetClient::HasCallback() const
{
    std::lock_guard guard(m_fieldLock);
    return m_callback != nullptr;
}

bool NetClient::Notify(const EventData& data, const std::shared_ptr<IO::Session>& s, std::int32_t event)
{
    Callback callback;
    {
        std::lock_guard guard(m_fieldLock);
        // The copy lets the callback run with the lock released, so it may call Attach, Detach or
        // GetSession without deadlock. A Detach on another thread does not stop a call already
        // under way.
        callback = m_callback;
    }
    if (callback == nullptr)
        return false;
    callback(data, s, event);
    return true;
}

} // namespace VEXO
