// Session: one TCP connection to a server, owned by the client (a Manager)
// that opened it. Sends run on the caller's thread (straight to the socket
// when nothing waits, else queued for the reactor); receiving, decoding and
// delivering protocols run on the network worker, under the session lock.
#pragma once

#include "net/vexo/WatchDog.h"
#include "net/vexo/common/OctetsStream.h"
#include "net/vexo/io/NetSession.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace VEXO::IO
{

class Manager;
class Protocol;
class Stream;

class Session : public NetSession
{
public:
    explicit Session(std::shared_ptr<Manager> manager);
    ~Session() override;

    std::int32_t ID() const { return m_sessionID; }
    const std::shared_ptr<Manager>& GetManager() const { return manager; }
    std::string GetHostName() const;
    std::int32_t GetPort() const;
    std::int64_t getTimestamp() const { return timestamp.load(); }

    // Encodes and sends or queues the protocol; false when the session is
    // closed, when the frame can never fit in the send buffer, or when the
    // socket failed (the session then closes).
    bool Send(const Protocol& protocol);

    void OnRecv() override;
    void OnSend() override;
    void OnOpen() override;
    void OnClose() override;
    void OnAbort() override;
    std::string Identification() const override;
    bool NoMoreData() const override;
    static bool StatePolicy(std::int32_t) { return true; }

    // Frames waiting for room in obuffer; for tests (under ilock).
    std::size_t QueuedFrames() const { return os.size(); }

private:
    // Refuses further sends, drops the queue and parks the buffers.
    void Shut();

    const std::shared_ptr<Manager> manager;
    const std::shared_ptr<Stream> ism;
    std::deque<std::shared_ptr<Common::OctetsStream>> os;
    Common::WatchDog timer;
    std::atomic<std::int64_t> timestamp{0};
    const std::int32_t m_sessionID;
};

} // namespace VEXO::IO
