// Fuzz target for the frame decoder: the input's first bytes choose chunk
// sizes, the rest is fed to a decode stream in those chunks with a decode
// after every append, as a session does. Every outcome must be protocols,
// an incomplete frame or ProtocolException; a refused frame ends the feed.
// Decoded protocols go back to their pools, as the scripts return them.
#include "net/vexo/CommonData.h"
#include "net/vexo/io/Protocol.h"
#include "net/vexo/io/ProtocolException.h"
#include "net/vexo/io/Stream.h"
#include "platform/engine/EngineLog.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace VEXO;
    static const bool s_quiet = (Ostrel::EngineLog::SetEchoToStderr(false), true);
    (void)s_quiet;
    if (size < 4)
        return 0;
    const std::span<const std::uint8_t> chunkSizes(data, 4);
    const std::span<const std::uint8_t> bytes(data + 4, size - 4);
    IO::Stream ism(nullptr);
    std::size_t at = 0;
    try
    {
        for (std::size_t i = 0; at < bytes.size(); ++i)
        {
            const std::size_t n = std::min<std::size_t>(chunkSizes[i % 4] + 1u, bytes.size() - at);
            ism.push_bytes(bytes.subspan(at, n));
            at += n;
            while (auto p = IO::Protocol::Decode(ism))
            {
                if (ism.position() > ism.size())
                    std::abort();
                if (auto common = std::dynamic_pointer_cast<CommonData>(p))
                {
                    IO::Stream::AddToCache(std::dynamic_pointer_cast<IO::Stream>(common->GetData()));
                    common->ClearData();
                    IO::Protocol::AddCommonDataToCache(std::move(common));
                }
            }
        }
    }
    catch (const IO::ProtocolException&)
    {
    }
    return 0;
}
