// The bound binary writer of the base library ("Core.BinaryWriter"): the
// little-endian writer over a growable in-memory stream, whose bytes scripts
// take out as an Octets.
#pragma once

#include "luabridge/HostObject.h"
#include "util/BinaryWriter.h"
#include "util/MemoryStream.h"

#include <memory>

class BinaryWriterForLua : public HostObject
{
public:
    BinaryWriterForLua();

    BinaryWriter& Writer() { return m_writer; }
    MemoryStream& BaseStream() { return *m_stream; }

    const HostType& GetHostType() const override;

private:
    std::shared_ptr<MemoryStream> m_stream;
    BinaryWriter m_writer;
};

KT_HOST_TYPE(BinaryWriterForLua);
