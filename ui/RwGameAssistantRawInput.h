// RwGameAssistantRawInput: the client's end of the PC game assistant's pipe.
// A reader thread opens the device, greets the assistant ("raw_input", then
// the framed "features:RawInput" and "getPerformance:getPerformance"),
// receives frames (a 4-byte little-endian length, then that many bytes of
// "type:parameters" text), parses them into ReceivedMessage records and
// queues them under a lock for the main thread; when a connection ends it
// closes the device and opens it again, waiting a second after each failed
// open and after a connection that ended before any byte arrived. Frames to the assistant (cursor show and
// position) are written from any thread under the write lock.
//
// The reader thread alone closes the device: a send failure or Close only
// asks it to, and Stop wakes it through a wake-up descriptor that it polls
// together with the device, then joins it, so no descriptor is closed while
// another thread reads or writes it. When a connection ends, a
// ConnectionEndedType record is queued after its messages so that the main
// thread releases what the assistant held down.
#pragma once

#include "ui/RwGameAssistantMessages.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace RWGameAssistant
{

class RwGameAssistantRawInput
{
public:
    static constexpr std::size_t BufferSize = 20480;
    // The type of the record queued when a connection ends; no frame parses
    // to it.
    static constexpr int ConnectionEndedType = -1;

    RwGameAssistantRawInput();
    // Stops the reader.
    ~RwGameAssistantRawInput();
    RwGameAssistantRawInput(const RwGameAssistantRawInput&) = delete;
    RwGameAssistantRawInput& operator=(const RwGameAssistantRawInput&) = delete;

    // The device the reader opens, "/dev/virtpipe-common" unless set; read at
    // each open.
    static void SetDevicePath(std::string path);
    static std::string DevicePath();

    // Starts the reader thread; nothing while it runs.
    void Start();
    // Sets the stop mark, wakes the reader and joins it; the device is
    // closed. Nothing when no reader runs.
    void Stop();
    // Asks the reader to end the current connection (it then opens the
    // device again).
    void Close();

    // Sends text as one frame; false (logged) without an open connection or
    // when the write fails, which also ends the connection.
    bool SendData(std::string_view text);
    // "ShowCursor:{0}" or "SetCursorPos:{0}|{1}"; another type throws
    // std::invalid_argument ("Invalid SentMessageType: TYPE").
    bool SendMessage(const SentMessage& message);

    // Appends a type to the table and answers its id.
    int RegisterNewMessageType(std::string_view name, MessageParamFormat format);
    // Moves every queued record into into (emptied first).
    void GetMessages(std::vector<ReceivedMessage>& into);
    // Sets the pause mark and drops the queued messages (a pending
    // ConnectionEndedType record stays).
    void SetPause(bool paused);
    // The last performance text the assistant sent; "" before one.
    std::string PerformanceData() const;
    // The records waiting for the main thread.
    std::size_t QueuedMessageCount() const;
    // The greeting was sent and the connection has not ended.
    bool Connected() const { return m_bConnected.load(); }

    // ---- Receiving (the reader thread; tests and the fuzz target feed
    // bytes through these without a device) ----
    // The free part of the receive buffer.
    std::span<std::uint8_t> FreeReceiveSpace();
    // Takes count bytes written into FreeReceiveSpace: parses and queues
    // every complete frame and moves the rest to the buffer's start. False
    // (logged) when the frame at the start can never fit the buffer: the
    // connection must end.
    bool AcceptReceivedBytes(std::size_t count);
    // Empties the receive buffer, as a new connection does.
    void ResetReceiveBuffer() { m_bufferDataSize = 0; }

private:
    void Run();
    void RunConnections();
    // Opens the device and writes "raw_input"; false with the reason.
    bool OpenPipe(std::string& error);
    void ClosePipe();
    // One read of the device into the buffer and its frames; false when the
    // connection ends.
    bool ReceiveData();
    // Waits until the device is readable (true) or the wake-up descriptor is
    // signalled or timeoutMs passes (false); -1 waits without end.
    bool WaitReadable(int pipe, int timeoutMs);
    void Wake();
    void DrainWake();
    // Adds the table's entry id to m_typesByLength (the list lock is held).
    void IndexType(int id);
    // The id of a type name; -1 when the table has none.
    int FindType(std::string_view name) const;
    // Parses one frame's text and queues it (the list lock is held).
    void ParseFrame(const std::uint8_t* text, std::size_t size);
    static bool WriteAll(int pipe, const std::uint8_t* bytes, std::size_t size, std::string& error);

    std::atomic<bool> m_bConnected{false};
    std::array<std::uint8_t, BufferSize> m_buffer{};
    std::size_t m_bufferDataSize = 0;
    // The current connection has received bytes (reader only).
    bool m_receivedAny = false;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_closeRequested{false};
    // The device; written under m_pipeWritelock, read by the reader freely
    // (only the reader changes it).
    int m_pipe = -1;
    // A write failed: no further frames until the reader closes the device.
    bool m_pipeBroken = false;
    int m_wakeFd = -1;
    std::thread m_thread;

    // The lock of the queue, the type table, the pause mark and the
    // performance text.
    mutable std::mutex m_listLock;
    std::vector<ReceivedMessage> m_ReceivedMessages;
    bool m_isPaused = false;
    std::vector<MessageTypeInfo> ReceivedMessageTypeBytes;
    // The ids of the table's names of each byte length, lowest first.
    std::vector<std::vector<int>> m_typesByLength;
    std::string m_performanceData;

    std::mutex m_pipeWritelock;
    std::vector<std::uint8_t> m_frameOut;
    // The reader's buffer for decoding text parameters.
    std::vector<char> m_textBuffer;

    static inline std::mutex s_devicePathLock;
    static inline std::string s_devicePath = "/dev/virtpipe-common";
};

} // namespace RWGameAssistant
