// The assistant pipe's reader thread, its framing both ways and the type
// table.
#include "ui/RwGameAssistantRawInput.h"

#include "platform/engine/EngineLog.h"
#include "util/UTF8StringUtility.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <unistd.h>

namespace RWGameAssistant
{

namespace
{

constexpr std::string_view kLogPrefix = "RwGameAssistantRawInput: ";
// How long a write waits for the device to take more bytes.
constexpr int kWriteWaitMs = 1000;
constexpr int kRetryWaitMs = 1000;

void Log(std::string_view text)
{
    Ostrel::EngineLog::Log(std::string(kLogPrefix) + std::string(text));
}

void LogError(std::string_view text)
{
    Ostrel::EngineLog::LogError(std::string(kLogPrefix) + std::string(text));
}

// Least significant byte first: 05 01 00 00 is 5 + 256 = 261. Each byte is widened before its
// shift, so that the top one cannot run into the sign bit of an int.
std::uint32_t ReadLength(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

// Up to three "|" fields; in a field digits accumulate as a 32-bit decimal
// number that wraps, a "-" anywhere makes it negative and any other
// character drops the digits gathered so far.
void ParseIntegers(std::string_view text, ReceivedMessage& message)
{
    // Traced: "12|-3|7" gives 12, -3 and 7, "1x23" gives 23 and "5-" gives -5. Fields that the
    // text does not reach keep their 0.
    int* const fields[3] = {&message.arg1, &message.arg2, &message.arg3};
    std::size_t field = 0;
    std::uint32_t digits = 0;
    bool negative = false;
    const auto store = [&]
    {
        // Negating in unsigned arithmetic is defined for every value: 3 becomes 4294967293, which
        // converts to -3.
        const std::uint32_t value = negative ? 0u - digits : digits;
        *fields[field] = static_cast<int>(value);
    };
    for (const char c : text)
    {
        if (c == '|')
        {
            store();
            // Whatever follows a third "|" is ignored; going on would let store write past the end
            // of fields.
            if (++field == 3)
                return;
            digits = 0;
            negative = false;
        }
        else if (c >= '0' && c <= '9')
        {
            digits = digits * 10u + static_cast<std::uint32_t>(c - '0');
        }
        else if (c == '-')
        {
            negative = true;
        }
        else
        {
            digits = 0;
        }
    }
    store();
}

} // namespace

// The position in this table is the type's id, so the order must match ReceivedMessageType:
// "MOUSEMOVE" stands at index 11, the value of MouseMove.
RwGameAssistantRawInput::RwGameAssistantRawInput()
    : ReceivedMessageTypeBytes{
          {"", MessageParamFormat::Integers},           {"KEYDOWN", MessageParamFormat::Integers},
          {"KEYUP", MessageParamFormat::Integers},      {"SYSKEYDOWN", MessageParamFormat::Integers},
          {"SYSKEYUP", MessageParamFormat::Integers},   {"LBUTTONDOWN", MessageParamFormat::Integers},
          {"LBUTTONUP", MessageParamFormat::Integers},  {"RBUTTONDOWN", MessageParamFormat::Integers},
          {"RBUTTONUP", MessageParamFormat::Integers},  {"MBUTTONDOWN", MessageParamFormat::Integers},
          {"MBUTTONUP", MessageParamFormat::Integers},  {"MOUSEMOVE", MessageParamFormat::Integers},
          {"MOUSEWHEEL", MessageParamFormat::Integers}, {"getPerformance", MessageParamFormat::String},
      }
{
    for (std::size_t id = 0; id < ReceivedMessageTypeBytes.size(); ++id)
        IndexType(static_cast<int>(id));
}

// Groups ids by the length of their name, so that FindType compares just names of equal length:
// "KEYUP" goes to group 5, "KEYDOWN" to group 7.
void RwGameAssistantRawInput::IndexType(int id)
{
    const std::size_t length = ReceivedMessageTypeBytes[static_cast<std::size_t>(id)].bytes.size();
    // A name longer than any frame can never arrive.
    if (length > BufferSize)
        return;
    if (m_typesByLength.size() <= length)
        m_typesByLength.resize(length + 1);
    m_typesByLength[length].push_back(id);
}

// Returns -1 for an unknown name. When a name is registered twice, the earlier id wins, because a
// group keeps the order of registration. The reader calls it with m_listLock held, as the table
// can grow meanwhile.
int RwGameAssistantRawInput::FindType(std::string_view name) const
{
    if (name.size() >= m_typesByLength.size())
        return -1;
    for (const int id : m_typesByLength[name.size()])
    {
        const std::string& bytes = ReceivedMessageTypeBytes[static_cast<std::size_t>(id)].bytes;
        // An empty name matches its group at once, since front and back need at least one
        // character. For others, the two end characters weed out mismatches before the full
        // comparison.
        if (name.empty() || (bytes.front() == name.front() && bytes.back() == name.back() &&
                             std::memcmp(bytes.data(), name.data(), name.size()) == 0))
            return id;
    }
    return -1;
}

RwGameAssistantRawInput::~RwGameAssistantRawInput()
{
    // The thread must have ended before the descriptor is closed, because it polls m_wakeFd.
    Stop();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

// Takes effect at the next OpenPipe; a connection that is already open keeps its device.
void RwGameAssistantRawInput::SetDevicePath(std::string path)
{
    const std::lock_guard lock(s_devicePathLock);
    s_devicePath = std::move(path);
}

std::string RwGameAssistantRawInput::DevicePath()
{
    const std::lock_guard lock(s_devicePathLock);
    return s_devicePath;
}

void RwGameAssistantRawInput::Start()
{
    // The thread stays joinable even after Run has returned by itself, so a restart needs Stop
    // first.
    if (m_thread.joinable())
        return;
    if (m_wakeFd < 0)
    {
        m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (m_wakeFd < 0)
        {
            LogError(std::string("can not make the wake-up descriptor: ") + std::strerror(errno));
            return;
        }
    }
    // A leftover wake-up, old messages and the flags of the last run are cleared before the new
    // thread exists, so it cannot act on any of them.
    DrainWake();
    {
        const std::lock_guard lock(m_listLock);
        m_ReceivedMessages.clear();
    }
    m_bStop = false;
    m_closeRequested = false;
    m_thread = std::thread(&RwGameAssistantRawInput::Run, this);
}

// The flag is set before the wake-up: a thread woken earlier would find nothing to do and go back
// to a wait without a time limit. The join makes a later Start possible.
void RwGameAssistantRawInput::Stop()
{
    if (!m_thread.joinable())
        return;
    m_bStop = true;
    Wake();
    m_thread.join();
}

// Only asks for the close; the reader thread does it and then connects again unless it is stopped.
// ClosePipe clears the request under the same lock, so it cannot carry over to the next
// connection.
void RwGameAssistantRawInput::Close()
{
    const std::lock_guard lock(m_pipeWritelock);
    if (m_pipe < 0)
        return;
    m_closeRequested = true;
    Wake();
}

void RwGameAssistantRawInput::Wake()
{
    const std::uint64_t one = 1;
    if (m_wakeFd >= 0) [[maybe_unused]]
        const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
}

// One read resets the counter to zero, however many wake-ups were written, and returns at once if
// there were none, as the descriptor does not block.
void RwGameAssistantRawInput::DrainWake()
{
    std::uint64_t count = 0;
    if (m_wakeFd >= 0) [[maybe_unused]]
        const ssize_t read = ::read(m_wakeFd, &count, sizeof count);
}

// True means that the pipe has data or has hung up, which the next read tells apart. False means a
// timeout, a poll error, or a stop or close request. With pipe -1 it serves as a pause that Stop
// can cut short.
bool RwGameAssistantRawInput::WaitReadable(int pipe, int timeoutMs)
{
    for (;;)
    {
        pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {pipe, POLLIN, 0}};
        const int ready = ::poll(fds, pipe >= 0 ? 2 : 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        // The wake-up is looked at before the pipe, so a stop wins even while data keeps coming. A
        // wake-up without a request is drained and the wait starts again.
        if (fds[0].revents != 0)
        {
            DrainWake();
            if (m_bStop || m_closeRequested)
                return false;
        }
        if (pipe >= 0 && fds[1].revents != 0)
            return true;
    }
}

void RwGameAssistantRawInput::Run()
{
    Log("Thread begin...");
    // An exception leaving a thread function would end the whole process. Once one is logged here
    // the thread is over, and connecting again takes Stop and Start.
    try
    {
        RunConnections();
    }
    catch (const std::exception& error)
    {
        LogError(std::string("Thread running exception: ") + error.what());
    }
}

void RwGameAssistantRawInput::RunConnections()
{
    while (!m_bStop)
    {
        Log("Opening pipe ..");
        std::string error;
        if (!OpenPipe(error))
        {
            LogError("Failed to open pipe: " + error);
            WaitReadable(-1, kRetryWaitMs);
            continue;
        }
        Log("Connection established!");
        if (SendData("features:RawInput"))
        {
            // Set after the features message went out, so that senders who ask Connected first
            // cannot get ahead of it.
            m_bConnected = true;
            SendData("getPerformance:getPerformance");
            while (!m_bStop && ReceiveData())
            {
            }
        }
        // Cleared before the pipe closes, so that such senders stop trying.
        m_bConnected = false;
        Log("Closing connection...");
        ClosePipe();
        // A device that ends every connection before sending anything (a
        // plain file, a peer that hangs up at once) is retried like one that
        // does not open, not in a busy loop.
        if (!m_receivedAny && !m_bStop)
            WaitReadable(-1, kRetryWaitMs);
    }
}

bool RwGameAssistantRawInput::OpenPipe(std::string& error)
{
    const std::string path = DevicePath();
    // Without blocking, a full device makes write return at once, and WriteAll can limit how long
    // it waits.
    const int pipe = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (pipe < 0)
    {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    // The device is ours alone while open.
    if (::flock(pipe, LOCK_EX | LOCK_NB) != 0)
    {
        error = path + ": " + std::strerror(errno);
        ::close(pipe);
        return false;
    }
    static constexpr char kOpening[] = "raw_input";
    // The opening goes out bare, without the length that SendData puts in front, and without its
    // closing zero: 9 bytes.
    if (!WriteAll(pipe, reinterpret_cast<const std::uint8_t*>(kOpening), sizeof kOpening - 1, error))
    {
        ::close(pipe);
        return false;
    }
    // Part of a frame left from the last connection would otherwise be taken for the start of the
    // first new one.
    m_bufferDataSize = 0;
    m_receivedAny = false;
    const std::lock_guard lock(m_pipeWritelock);
    // Published after the opening is written, so no frame from another thread can precede it.
    m_pipe = pipe;
    m_pipeBroken = false;
    return true;
}

void RwGameAssistantRawInput::ClosePipe()
{
    {
        const std::lock_guard lock(m_pipeWritelock);
        if (m_pipe < 0)
            return;
        ::close(m_pipe);
        m_pipe = -1;
        m_pipeBroken = false;
        m_closeRequested = false;
    }
    Log("Connection closed.");
    const std::lock_guard lock(m_listLock);
    // The marker goes behind the messages of its connection, so the release is applied after their
    // presses. One at the tail is enough: connections that end without messages do not pile up
    // markers while nobody drains the queue.
    if (m_ReceivedMessages.empty() || m_ReceivedMessages.back().type != ConnectionEndedType)
    {
        m_ReceivedMessages.push_back({ConnectionEndedType, MessageParamFormat::Invalid, 0, 0, 0, nullptr});
    }
}

// The device may take fewer bytes than offered, so it goes on with the rest. On false, some of the
// bytes may already be out.
bool RwGameAssistantRawInput::WriteAll(int pipe, const std::uint8_t* bytes, std::size_t size,
                                       std::string& error)
{
    while (size > 0)
    {
        const ssize_t written = ::write(pipe, bytes, size);
        if (written > 0)
        {
            bytes += written;
            size -= static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            pollfd out{pipe, POLLOUT, 0};
            // The limit applies to each stall, not to the whole text. An error on the device also
            // ends the wait, and the next write reports it.
            const int ready = ::poll(&out, 1, kWriteWaitMs);
            if (ready > 0 || (ready < 0 && errno == EINTR))
                continue;
            error = ready == 0 ? "the device takes no more bytes" : std::strerror(errno);
            return false;
        }
        error = written < 0 ? std::strerror(errno) : "nothing written";
        return false;
    }
    return true;
}

// Sends a 4-byte length, lowest byte first, and then the text: "ShowCursor:1" has 12 bytes and
// goes out behind 0C 00 00 00. The lock keeps frames from different threads apart and guards
// m_frameOut; the caller may wait while the device is full.
bool RwGameAssistantRawInput::SendData(std::string_view text)
{
    const std::lock_guard lock(m_pipeWritelock);
    if (m_pipe < 0 || m_pipeBroken)
    {
        LogError("Failed to send data: m_pipe = null");
        return false;
    }
    if (text.size() > 0xFFFFFFFFu)
    {
        LogError("Failed to send data: the text is too long");
        return false;
    }
    const auto size = static_cast<std::uint32_t>(text.size());
    m_frameOut.assign({static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
                       static_cast<std::uint8_t>(size >> 16), static_cast<std::uint8_t>(size >> 24)});
    m_frameOut.insert(m_frameOut.end(), text.begin(), text.end());
    std::string error;
    if (!WriteAll(m_pipe, m_frameOut.data(), m_frameOut.size(), error))
    {
        LogError("Failed to send data: " + error);
        // Part of the frame may be out, and the other side would read anything further as its
        // remainder. So sending is refused until the reader thread, woken here, has closed the
        // pipe.
        m_pipeBroken = true;
        m_closeRequested = true;
        Wake();
        return false;
    }
    return true;
}

bool RwGameAssistantRawInput::SendMessage(const SentMessage& message)
{
    switch (message.type)
    {
    case SentMessageType::ShowCursor:
        return SendData("ShowCursor:" + std::to_string(message.arg1));
    case SentMessageType::SetCursorPos:
        return SendData("SetCursorPos:" + std::to_string(message.arg1) + "|" + std::to_string(message.arg2));
    }
    // Reached only by a value outside the enum.
    throw std::invalid_argument("Invalid SentMessageType: " + std::to_string(static_cast<int>(message.type)));
}

// The id is the new entry's index, so the first one added is 14. The lock is needed because the
// reader searches the table while it parses.
int RwGameAssistantRawInput::RegisterNewMessageType(std::string_view name, MessageParamFormat format)
{
    const std::lock_guard lock(m_listLock);
    ReceivedMessageTypeBytes.push_back({std::string(name), format});
    const int id = static_cast<int>(ReceivedMessageTypeBytes.size()) - 1;
    IndexType(id);
    return id;
}

void RwGameAssistantRawInput::GetMessages(std::vector<ReceivedMessage>& into)
{
    // Old messages are freed before the lock is taken, and the swap then hands over the whole
    // queue without copying, so the reader is held up only briefly.
    into.clear();
    const std::lock_guard lock(m_listLock);
    into.swap(m_ReceivedMessages);
}

void RwGameAssistantRawInput::SetPause(bool paused)
{
    const std::lock_guard lock(m_listLock);
    m_isPaused = paused;
    // Pausing and resuming both drop what is queued, but a connection end must survive, or the
    // keys held at that time would never be released.
    const bool ended =
        std::any_of(m_ReceivedMessages.begin(), m_ReceivedMessages.end(),
                    [](const ReceivedMessage& message) { return message.type == ConnectionEndedType; });
    m_ReceivedMessages.clear();
    if (ended)
        m_ReceivedMessages.push_back({ConnectionEndedType, MessageParamFormat::Invalid, 0, 0, 0, nullptr});
}

std::size_t RwGameAssistantRawInput::QueuedMessageCount() const
{
    const std::lock_guard lock(m_listLock);
    return m_ReceivedMessages.size();
}

std::string RwGameAssistantRawInput::PerformanceData() const
{
    const std::lock_guard lock(m_listLock);
    return m_performanceData;
}

// Returns false when the connection is over. Having no data yet or being interrupted is no end, so
// those cases return true and the loop waits again.
bool RwGameAssistantRawInput::ReceiveData()
{
    if (!WaitReadable(m_pipe, -1))
        return false;
    // The space is not empty here: a full buffer holds at least one complete frame, which
    // AcceptReceivedBytes has already removed. With no space, read would return 0 and look like a
    // lost connection.
    const std::span<std::uint8_t> space = FreeReceiveSpace();
    const ssize_t count = ::read(m_pipe, space.data(), space.size());
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return true;
    if (count < 0)
    {
        LogError(std::string("can not read error = : ") + std::strerror(errno));
        return false;
    }
    if (count == 0)
    {
        Log("connection lost");
        return false;
    }
    m_receivedAny = true;
    return AcceptReceivedBytes(static_cast<std::size_t>(count));
}

std::span<std::uint8_t> RwGameAssistantRawInput::FreeReceiveSpace()
{
    return std::span<std::uint8_t>(m_buffer).subspan(m_bufferDataSize);
}

// Parses each complete frame and moves the rest to the front. With 34 bytes, a frame of 4 + 20 is
// parsed and the 10 bytes behind it wait for more data.
bool RwGameAssistantRawInput::AcceptReceivedBytes(std::size_t count)
{
    m_bufferDataSize += std::min(count, BufferSize - m_bufferDataSize);
    std::size_t at = 0;
    std::uint32_t tooLong = 0;
    {
        const std::lock_guard lock(m_listLock);
        while (m_bufferDataSize - at >= 4)
        {
            const std::uint32_t length = ReadLength(m_buffer.data() + at);
            // Such a frame would never become complete, and the loop would wait for it forever.
            // Frames in front of it have been parsed by then.
            if (length > BufferSize - 4)
            {
                tooLong = length;
                break;
            }
            // The loop condition guarantees 4 bytes, so this unsigned subtraction cannot wrap.
            if (m_bufferDataSize - at - 4 < length)
                break;
            ParseFrame(m_buffer.data() + at + 4, length);
            at += 4 + static_cast<std::size_t>(length);
        }
    }
    if (tooLong != 0)
    {
        LogError("frame of " + std::to_string(tooLong) + " bytes can never fit the receive buffer");
        return false;
    }
    std::memmove(m_buffer.data(), m_buffer.data() + at, m_bufferDataSize - at);
    m_bufferDataSize -= at;
    return true;
}

// Splits at the first colon: "KEYDOWN:30|1" gives the name "KEYDOWN" and the parameters "30|1";
// further colons belong to the parameters. The caller holds m_listLock, which guards the queue,
// the type table and the performance text.
void RwGameAssistantRawInput::ParseFrame(const std::uint8_t* text, std::size_t size)
{
    const char* const chars = reinterpret_cast<const char*>(text);
    std::size_t colon = 0;
    while (colon < size && chars[colon] != ':')
        ++colon;
    const std::string_view name(chars, colon);
    const bool hasParameters = colon < size;
    const std::string_view parameters =
        hasParameters ? std::string_view(chars + colon + 1, size - colon - 1) : std::string_view();

    const int found = FindType(name);
    const bool known = found >= 0;
    const int type = known ? found : 0;
    // Kept as the latest text and not queued. This comes before the pause check, so it is updated
    // during a pause too.
    if (type == static_cast<int>(ReceivedMessageType::GetPerformance))
    {
        m_performanceData = TextOrEmpty(UTF8StringUtility::UTF8GetString(parameters, m_textBuffer, nullptr));
        return;
    }
    if (m_isPaused)
        return;
    ReceivedMessage& message = m_ReceivedMessages.emplace_back();
    message.type = type;
    // An unknown name is queued as type 0 with the format Invalid; a frame with an empty name is
    // also type 0, but has the format Integers.
    if (!known)
        return;
    message.paramFormat = ReceivedMessageTypeBytes[static_cast<std::size_t>(type)].paramFormat;
    // Without a colon the parameters are empty: integers then come out as 0, while a text stays
    // null.
    if (message.paramFormat == MessageParamFormat::Integers)
        ParseIntegers(parameters, message);
    else if (message.paramFormat == MessageParamFormat::String && hasParameters)
        message.data = UTF8StringUtility::UTF8GetString(parameters, m_textBuffer, nullptr);
}

} // namespace RWGameAssistant
