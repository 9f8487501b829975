// The bound binary writer of the base library ("Core.BinaryWriter"): the
// little-endian writer over a growable in-memory stream, whose bytes scripts
// take out as an Octets, or over a file that the protocol recording writes.
#pragma once

#include "luabridge/HostObject.h"
#include "util/BinaryWriter.h"
#include "util/MemoryStream.h"

#include <memory>

class BinaryWriterForLua : public HostObject
{
public:
    // Over a new growable in-memory stream.
    BinaryWriterForLua();
    // Over a writable stream of the caller's (not in memory).
    explicit BinaryWriterForLua(std::shared_ptr<Stream> stream);

    BinaryWriter& Writer() { return m_writer; }
    Stream& BaseStream() { return m_writer.BaseStream(); }
    // The in-memory stream; std::logic_error for a writer over
    // another stream.
    MemoryStream& Memory();

    const HostType& GetHostType() const override;

private:
    std::shared_ptr<MemoryStream> m_memory;
    BinaryWriter m_writer;
};

KT_HOST_TYPE(BinaryWriterForLua);
