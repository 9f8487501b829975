// The byte-array forms of the native zlib entries.
#include "resources/ZlibWrapper.h"

#include "platform/native/ZlibExports.h"

#include <limits>

namespace
{

using Entry = std::int32_t (*)(const void*, std::int32_t, void*, std::int32_t);

std::optional<ZlibWrapper::Bytes> Run(Entry entry, std::span<const std::uint8_t> data,
                                      std::int32_t outputSize)
{
    if (outputSize < 0 || data.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    ZlibWrapper::Bytes output(static_cast<std::size_t>(outputSize));
    if (entry(data.data(), static_cast<std::int32_t>(data.size()), output.data(), outputSize) == 0)
        return std::nullopt;
    return output;
}

} // namespace

std::optional<ZlibWrapper::Bytes> ZlibWrapper::compress(std::span<const std::uint8_t> data,
                                                        std::int32_t compressedDataSize)
{
    return Run(&exp_zlib_compress, data, compressedDataSize);
}

std::optional<ZlibWrapper::Bytes> ZlibWrapper::uncompress(std::span<const std::uint8_t> data,
                                                          std::int32_t uncompressedDataSize)
{
    return Run(&exp_zlib_uncompress, data, uncompressedDataSize);
}
