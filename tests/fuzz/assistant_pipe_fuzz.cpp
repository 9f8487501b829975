// Fuzz target for the game-assistant pipe's receiver: the input's first
// bytes choose read sizes, the rest is fed to the receive buffer in reads of
// those sizes, as the reader does with the device. A refused frame ends the
// connection (the buffer is reset, as a new connection resets it). Every
// queued message must carry a type of the table with that type's parameter
// format, no integers unless the format has them and text only for text
// types; the buffer never holds more than its size.
#include "platform/engine/EngineLog.h"
#include "ui/RwGameAssistantRawInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace RWGameAssistant;
    static const bool s_quiet = (Ostrel::EngineLog::SetEchoToStderr(false), true);
    (void)s_quiet;
    if (size < 4)
        return 0;
    RwGameAssistantRawInput input;
    // Formats of the table: the built-in ones, then one registered of each.
    std::vector<MessageParamFormat> formats(static_cast<std::size_t>(ReceivedMessageType::BuiltInCount),
                                            MessageParamFormat::Integers);
    formats[static_cast<std::size_t>(ReceivedMessageType::GetPerformance)] = MessageParamFormat::String;
    for (const auto& [name, format] :
         {std::pair{"T", MessageParamFormat::String}, std::pair{"I", MessageParamFormat::Integers},
          std::pair{"N", MessageParamFormat::Invalid}})
    {
        if (input.RegisterNewMessageType(name, format) != static_cast<int>(formats.size()))
            std::abort();
        formats.push_back(format);
    }

    const std::uint8_t* chunkSizes = data;
    std::size_t at = 4;
    std::vector<ReceivedMessage> messages;
    for (std::size_t i = 0; at < size; ++i)
    {
        const std::span<std::uint8_t> space = input.FreeReceiveSpace();
        if (space.empty() || space.size() > RwGameAssistantRawInput::BufferSize)
            std::abort();
        const std::size_t want = (static_cast<std::size_t>(chunkSizes[i % 4]) << (i % 3 == 2 ? 6 : 0)) + 1;
        const std::size_t n = std::min({want, size - at, space.size()});
        std::memcpy(space.data(), data + at, n);
        at += n;
        if (!input.AcceptReceivedBytes(n))
            input.ResetReceiveBuffer();
        input.GetMessages(messages);
        for (const ReceivedMessage& m : messages)
        {
            if (m.type < 0 || static_cast<std::size_t>(m.type) >= formats.size() ||
                m.type == static_cast<int>(ReceivedMessageType::GetPerformance))
                std::abort();
            const MessageParamFormat format = m.paramFormat;
            if (format != formats[static_cast<std::size_t>(m.type)] &&
                !(m.type == 0 && format == MessageParamFormat::Invalid))
                std::abort();
            if (format != MessageParamFormat::Integers && (m.arg1 != 0 || m.arg2 != 0 || m.arg3 != 0))
                std::abort();
            if (format != MessageParamFormat::String && m.data != nullptr)
                std::abort();
        }
    }
    return 0;
}
