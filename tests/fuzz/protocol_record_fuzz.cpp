// Fuzz target for the readers of recorded protocols: the input is read as a
// record stream (entries until one fails) and as a recording report. Every
// length is checked before anything is allocated for it, and a bad file
// ends in one of the readers' own errors.
#include "scriptlib/ProtocolRecordFile.h"
#include "util/IOErrors.h"
#include "util/MemoryStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

namespace
{

std::shared_ptr<MemoryStream> Over(const std::shared_ptr<const std::vector<std::uint8_t>>& bytes)
{
    return std::make_shared<MemoryStream>(bytes, 0, static_cast<std::int64_t>(bytes->size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
    {
        auto stream = Over(bytes);
        BinaryReader reader(stream);
        try
        {
            for (int i = 0; i < 1024; ++i)
            {
                const ProtocolRecordFile::Entry entry = ProtocolRecordFile::ReadEntry(reader);
                if (entry.body.size() > size)
                    std::abort();
            }
        }
        catch (const IOException&)
        {
        }
    }
    {
        auto stream = Over(bytes);
        BinaryReader reader(stream);
        try
        {
            const ProtocolRecordFile::Report report = ProtocolRecordFile::ReadReport(reader);
            if (report.trailing != (stream->Position() != stream->Length()))
                std::abort();
        }
        catch (const IOException&)
        {
        }
    }
    return 0;
}
