// Fuzz target for the little-endian binary reader over a memory stream: the
// first byte of the input chooses a sequence of reads over the rest. Every
// read must give a value or one of the reader's own errors, the position
// within the bytes, with no allocation larger than them.
#include "util/BinaryReader.h"
#include "util/IOErrors.h"
#include "util/MemoryStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    std::uint32_t choice = data[0];
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(data + 1, data + size);
    auto stream = std::make_shared<MemoryStream>(bytes, 0, static_cast<std::int64_t>(bytes->size()));
    BinaryReader reader(stream);
    for (int step = 0; step < 64 && stream->Position() < stream->Length(); ++step)
    {
        try
        {
            switch (choice % 6)
            {
            case 0:
                reader.ReadString();
                break;
            case 1:
                reader.ReadInt64();
                break;
            case 2:
                reader.ReadSingle();
                break;
            case 3:
                reader.ReadBytes(reader.ReadByte());
                break;
            case 4:
                reader.ReadUInt16();
                break;
            default:
                reader.ReadBoolean();
            }
        }
        catch (const IOException&)
        {
        }
        catch (const FormatException&)
        {
        }
        if (stream->Position() > stream->Length())
            std::abort();
        choice = choice * 7 + 3;
    }
    return 0;
}
