// Buffers, filters and the parked buffers of a session.
#include "net/vexo/io/NetSession.h"

#include "platform/engine/EngineLog.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/socket.h>

namespace VEXO::IO
{

namespace
{

// One slot for each direction, shared by all sessions of the process under one lock.
struct ParkedBuffers
{
    std::mutex lock;
    std::unique_ptr<Common::Octets> input;
    std::unique_ptr<Common::Octets> output;
};

ParkedBuffers& Parked()
{
    // Never destroyed, so a session that closes during process exit can still park its buffers.
    static ParkedBuffers& parked = *new ParkedBuffers();
    return parked;
}

// Gives the buffer the requested size or, for 0, full size: it keeps storage that is large enough,
// else takes the parked buffer, else allocates.
void SizeBuffer(Common::Octets& buffer, std::int32_t size, std::int32_t full,
                std::unique_ptr<Common::Octets> ParkedBuffers::*slot)
{
    if (size != 0)
    {
        buffer.reserve(size);
        return;
    }
    if (buffer.capacity() >= full)
        return;
    ParkedBuffers& parked = Parked();
    std::lock_guard guard(parked.lock);
    std::unique_ptr<Common::Octets>& kept = parked.*slot;
    if (kept != nullptr)
    {
        kept->clear();
        // The session gets the parked storage and the slot gets the session's small one, which the
        // reset then frees.
        buffer.swap(*kept);
        kept.reset();
        return;
    }
    buffer.reserve(full);
}

void ParkBuffer(Common::Octets& buffer, std::int32_t full,
                std::unique_ptr<Common::Octets> ParkedBuffers::*slot)
{
    // Smaller buffers stay with their session, since a parked buffer must serve a request for full
    // size.
    if (buffer.capacity() < full)
        return;
    // A buffer that grew past full size is left to its session and a new
    // one of full size is parked in its place.
    auto kept = std::make_unique<Common::Octets>(buffer.capacity() == full ? 16 : full);
    // The swap leaves the session with the 16-byte buffer, so it needs InitSession before it can
    // carry traffic again.
    if (buffer.capacity() == full)
        kept->swap(buffer);
    // Wiped before it is parked, so the next session does not receive the bytes this one still
    // held.
    kept->wipeFront(kept->size());
    ParkedBuffers& parked = Parked();
    std::lock_guard guard(parked.lock);
    // Replaces, and so frees, a buffer that was already waiting in the slot.
    parked.*slot = std::move(kept);
}

} // namespace

NetSession::NetSession()
    : isec(Common::Security::Security::Create("NULLSECURITY")),
      osec(Common::Security::Security::Create("NULLSECURITY"))
{
}

bool NetSession::Output(Common::Octets& data)
{
    // Added in 64 bits so that the sum cannot overflow. With a capacity of 65536 and 65000 bytes
    // waiting, 536 more fit and 537 are refused. The test precedes the filter, so a refused frame
    // is left unfiltered.
    if (static_cast<std::int64_t>(obuffer.size()) + data.size() > obuffer.capacity())
        return false;
    osec->Update(data);
    obuffer.insert(obuffer.size(), data);
    data.wipe();
    return true;
}

Common::Octets& NetSession::Input()
{
    isec->Update(ibuffer);
    // Bytes left in isecbuf from earlier input stay in front. Clearing ibuffer afterwards keeps
    // the same bytes from being filtered twice.
    isecbuf.insert(isecbuf.size(), ibuffer);
    ibuffer.clear();
    if (ibuffer.capacity() > m_inputWindow)
        ibuffer = Common::Octets(m_inputWindow);
    return isecbuf;
}

// An interrupted call counts too: nothing was lost, and the caller can try again later.
bool NetSession::WouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

bool NetSession::SendOutput(int socket, std::string_view caller)
{
    if (obuffer.size() == 0)
        return true;
    // MSG_NOSIGNAL turns a write to a closed connection into an error return, where SIGPIPE would
    // by default end the process.
    const ssize_t sent = ::send(socket, obuffer.buffer()->data(), static_cast<std::size_t>(obuffer.size()),
                                MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0)
    {
        // A partial send is normal: if 1000 of 3000 bytes went out, the other 2000 move up and
        // wait for the next call.
        obuffer.wipeFront(static_cast<std::int32_t>(sent));
        return true;
    }
    if (sent < 0 && WouldBlock(errno))
        return true;
    // The bytes cannot go out: close rather than carry on with a hole in
    // the stream.
    const std::string reason = sent < 0 ? std::strerror(errno) : "nothing sent";
    DropOutput();
    closing = true;
    Ostrel::EngineLog::LogWarning(std::string(caller) + " send failed: " + reason +
                                  "; the connection closes");
    return false;
}

void NetSession::InitSession(std::int32_t ibufsize, std::int32_t obufsize)
{
    SizeBuffer(ibuffer, ibufsize, INPUT_BUFFER_MAX, &ParkedBuffers::input);
    SizeBuffer(obuffer, obufsize, OUTPUT_BUFFER_MAX, &ParkedBuffers::output);
    // Taken from the capacity after sizing, so the window matches the storage really there, and
    // Input returns to it after a filter has expanded the buffer.
    m_inputWindow = ibuffer.capacity();
    isec = Common::Security::Security::Create("");
    osec = Common::Security::Security::Create("");
    isec->SetParameter(Common::Octets());
    osec->SetParameter(Common::Octets());
}

void NetSession::CacheBuffers()
{
    ParkBuffer(ibuffer, INPUT_BUFFER_MAX, &ParkedBuffers::input);
    ParkBuffer(obuffer, OUTPUT_BUFFER_MAX, &ParkedBuffers::output);
}

int NetSession::ParkedBufferCount()
{
    ParkedBuffers& parked = Parked();
    std::lock_guard guard(parked.lock);
    return (parked.input != nullptr ? 1 : 0) + (parked.output != nullptr ? 1 : 0);
}

// Frees the parked storage; the next session that asks for full size allocates its own.
void NetSession::ClearParkedBuffers()
{
    ParkedBuffers& parked = Parked();
    std::lock_guard guard(parked.lock);
    parked.input.reset();
    parked.output.reset();
}

} // namespace VEXO::IO
