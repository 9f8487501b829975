// NetSession: what every connection of the library holds, whatever speaks
// over it: the receive and send buffers, the filtered receive bytes, the
// input and output filters, the close request and the two full-size
// buffers parked by a closed session for the next one.
//
// Bytes that leave the send buffer (sent or dropped) are wiped from its
// storage, and so is a frame once it is in the send buffer, so that no
// copy of what was sent (a password among it) stays behind in memory the
// session keeps or parks.
#pragma once

#include "net/vexo/Security.h"
#include "net/vexo/common/Octets.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace VEXO::IO
{

class NetSession : public std::enable_shared_from_this<NetSession>
{
public:
    static constexpr std::int32_t INPUT_BUFFER_MAX = 65536;
    static constexpr std::int32_t OUTPUT_BUFFER_MAX = 65536;
    static constexpr std::int32_t DEFAULTIOBUF = 32768;

    NetSession();
    virtual ~NetSession() = default;
    NetSession(const NetSession&) = delete;
    NetSession& operator=(const NetSession&) = delete;

    virtual void OnRecv() = 0;
    virtual void OnSend() = 0;
    virtual void OnOpen() = 0;
    virtual void OnClose() = 0;
    virtual void OnAbort() = 0;
    virtual std::string Identification() const = 0;
    virtual bool NoMoreData() const = 0;

    // Appends data, run through the output filter, to obuffer and wipes
    // data; false (and nothing changed) when it does not fit in obuffer's
    // capacity.
    bool Output(Common::Octets& data);
    // Runs the input filter over ibuffer, moves the result behind isecbuf
    // and returns isecbuf. A filter that expanded ibuffer past its window
    // leaves it at the window's size again.
    Common::Octets& Input();
    // The size of ibuffer as InitSession made it: what one receive reads.
    std::int32_t InputWindow() const { return m_inputWindow; }

    // Sends obuffer on the socket without blocking and removes the bytes
    // that went out. False when they cannot go out: obuffer is dropped, the
    // failure is logged under the caller's name and the connection is asked
    // to close. Under ilock.
    bool SendOutput(int socket, std::string_view caller);
    // Empties obuffer, wiping what it held.
    void DropOutput() { obuffer.wipeFront(obuffer.size()); }
    // A socket error that only means "not now".
    static bool WouldBlock(int error);

    // Sizes the buffers (0: full size, from the parked buffers when there
    // are any) and resets both filters to null filters.
    void InitSession(std::int32_t ibufsize, std::int32_t obufsize);
    // Parks full-size buffers for the next session; a larger buffer is
    // parked as a new one of full size.
    void CacheBuffers();

    // The socket served for this session, -1 until it opens and once its
    // close has begun. Under ilock.
    int Socket() const { return m_socket; }
    void SetSocket(int socket) { m_socket = socket; }
    // True once the session's close has begun: nothing is sent any more.
    bool IsClosed() const { return m_closed; }
    void MarkClosed()
    {
        m_closed = true;
        m_socket = -1;
    }

    // How many parked buffers wait (0 to 2); for tests.
    static int ParkedBufferCount();
    static void ClearParkedBuffers();

    std::recursive_mutex ilock;
    Common::Octets ibuffer{16};
    Common::Octets obuffer{16};
    Common::Octets isecbuf{16};
    std::shared_ptr<Common::Security::Security> isec;
    std::shared_ptr<Common::Security::Security> osec;
    std::atomic<bool> closing{false};

private:
    int m_socket = -1;
    bool m_closed = false;
    std::int32_t m_inputWindow = INPUT_BUFFER_MAX;
};

} // namespace VEXO::IO
