// zlib inflation over the native entry.
#include "resources/ZlibWrapper.h"

#include "platform/engine/EngineLog.h"
#include "platform/native/ZlibExports.h"

#include <limits>
#include <string>

std::optional<std::vector<std::uint8_t>> ZlibWrapper::uncompress(std::span<const std::uint8_t> data,
                                                                 std::int64_t size)
{
    if (size < 0 || size > MaxUncompressedSize ||
        data.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    {
        Ostrel::EngineLog::LogWarning("ZlibWrapper.uncompress: refused a stated size of " +
                                      std::to_string(size));
        return std::nullopt;
    }
    // One spare byte, so that an empty result still has an output address.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size) + 1);
    if (exp_zlib_uncompress(data.data(), static_cast<std::int32_t>(data.size()), out.data(),
                            static_cast<std::int32_t>(size)) == 0)
        return std::nullopt;
    out.pop_back();
    return out;
}
