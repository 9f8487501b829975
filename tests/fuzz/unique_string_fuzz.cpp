// Fuzz target for the binary string reader: arbitrary bytes read as a run of
// 7-bit-encoded integers and length-prefixed strings, through a stream that
// can seek and through one that cannot. Every outcome must be a value or one
// of the reader's own errors, with no oversized allocation.
#include "util/BinaryReaderEx.h"
#include "util/IOErrors.h"
#include "util/StreamEx.h"
#include "util/StringCacheByChars.h"
#include "util/UTF8StringUtility.h"

#include "tests/support/VectorStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

void ReadAll(const std::vector<std::uint8_t>& bytes, bool seekable, bool stringsOnly)
{
    VectorStream stream(bytes, seekable, seekable ? SIZE_MAX : 7);
    StreamEx forward;
    forward.SetStream(stream);
    BinaryReaderEx reader(forward);
    try
    {
        for (int i = 0; i < 64; ++i)
        {
            if (stringsOnly || i % 2 == 1)
            {
                KTString text = StringCacheByChars::ReadUniqueUTF8String(reader);
                if (text == nullptr || UTF8StringUtility::ReplacedLength(*text) != text->size())
                    std::abort(); // a read text is never null and always well-formed
            }
            else
            {
                reader.Read7BitEncodedInt();
            }
        }
    }
    catch (const IOException&)
    {
    }
    catch (const FormatException&)
    {
    }
    forward.ClearStream();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    bool seekable = (data[0] & 1) != 0;
    bool stringsOnly = (data[0] & 2) != 0;
    ReadAll(bytes, seekable, stringsOnly);
    return 0;
}
