// The byte-array forms of the native zlib entries.
#include "resources/ZlibWrapper.h"

#include "platform/engine/EngineLog.h"
#include "platform/native/ZlibExports.h"

#include <algorithm>
#include <limits>
#include <string>

namespace
{

using Entry = std::int32_t (*)(const void*, std::int32_t, void*, std::int32_t);

// False (with a warning) for a stated size that the wrapper must not
// allocate: negative, above the cap, or above the limit of this input.
bool SizeAllowed(const char* operation, std::int32_t outputSize, std::int64_t limit)
{
    // The sign test has to pass before Run casts the size to size_t, where -1 would become a huge
    // allocation. A stated size of zero is allowed.
    if (outputSize >= 0 && outputSize <= ZlibWrapper::MaxOutputSize && outputSize <= limit)
        return true;
    Ostrel::EngineLog::LogWarning(std::string("ZlibWrapper.") + operation + ": a stated size of " +
                                  std::to_string(outputSize) + " bytes is refused (at most " +
                                  std::to_string(std::min<std::int64_t>(limit, ZlibWrapper::MaxOutputSize)) +
                                  " for this input)");
    return false;
}

std::optional<ZlibWrapper::Bytes> Run(Entry entry, std::span<const std::uint8_t> data,
                                      std::int32_t outputSize)
{
    // The native entries take 32-bit lengths, so data longer than 2147483647 bytes is turned away
    // before the cast below could change its length.
    if (data.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    // Relies on the caller having passed outputSize through SizeAllowed. The buffer is allocated
    // at the full stated size before the entry runs.
    ZlibWrapper::Bytes output(static_cast<std::size_t>(outputSize));
    // A zero result from the entry means failure, and the buffer is dropped.
    if (entry(data.data(), static_cast<std::int32_t>(data.size()), output.data(), outputSize) == 0)
        return std::nullopt;
    return output;
}

} // namespace

std::optional<ZlibWrapper::Bytes> ZlibWrapper::compress(std::span<const std::uint8_t> data,
                                                        std::int32_t compressedDataSize)
{
    // Passing the cap itself as the limit leaves the fixed maximum as the only upper bound; the
    // input size plays no part.
    if (!SizeAllowed("compress", compressedDataSize, MaxOutputSize))
        return std::nullopt;
    return Run(&exp_zlib_compress, data, compressedDataSize);
}

std::optional<ZlibWrapper::Bytes> ZlibWrapper::uncompress(std::span<const std::uint8_t> data,
                                                          std::int32_t uncompressedDataSize)
{
    // Widened to 64 bits before multiplying, so the product is not cut to 32 bits. Empty data
    // gives a bound of 0, which refuses any positive stated size.
    const std::int64_t inflateBound = static_cast<std::int64_t>(data.size()) * MaxInflateRatio;
    if (!SizeAllowed("uncompress", uncompressedDataSize, inflateBound))
        return std::nullopt;
    return Run(&exp_zlib_uncompress, data, uncompressedDataSize);
}
