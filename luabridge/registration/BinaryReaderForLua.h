// The bound binary reader of the base library ("Core.BinaryReader"): the
// little-endian reader over an in-memory stream that scripts make from an
// Octets (sharing its bytes) or from a Lua string (a copy). Its Lua members
// are described with it, where the network library's Octets is visible.
#pragma once

#include "luabridge/HostObject.h"
#include "util/BinaryReader.h"
#include "util/MemoryStream.h"

#include <memory>

class BinaryReaderForLua : public HostObject
{
public:
    explicit BinaryReaderForLua(std::shared_ptr<MemoryStream> stream);

    BinaryReader& Reader() { return m_reader; }
    MemoryStream& BaseStream() { return *m_stream; }

    const HostType& GetHostType() const override;

private:
    std::shared_ptr<MemoryStream> m_stream;
    BinaryReader m_reader;
};

KT_HOST_TYPE(BinaryReaderForLua);
