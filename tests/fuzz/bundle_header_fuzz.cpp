// Fuzz target for the bundle header reader: arbitrary bytes read as a header
// through a stream that can seek and through one that cannot, in short
// pieces. Every outcome must be a header or one of the reader's own errors,
// the stream left within its bytes, with no allocation larger than them.
#include "resources/KTAssetBundleHeader.h"
#include "util/IOErrors.h"

#include "tests/support/VectorStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

void Load(const std::vector<std::uint8_t>& bytes, bool seekable)
{
    VectorStream stream(bytes, seekable, seekable ? SIZE_MAX : 5);
    KTAssetBundleHeader header;
    try
    {
        header.Load(stream);
    }
    catch (const IOException&)
    {
        return;
    }
    catch (const FormatException&)
    {
        return;
    }
    if (!header.deps || stream.RawPosition() > static_cast<std::int64_t>(bytes.size()))
        std::abort();
    // Every entry took at least its two length bytes.
    if (16 + 2 * static_cast<std::int64_t>(header.deps->size()) > stream.RawPosition())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> bytes(data, data + size);
    Load(bytes, true);
    Load(bytes, false);
    return 0;
}
