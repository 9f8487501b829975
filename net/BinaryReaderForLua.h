// The bound binary reader of the base library ("Core.BinaryReader"): the
// little-endian reader over a stream. Scripts make one over an in-memory
// stream from an Octets (sharing its bytes) or from a Lua string (a copy);
// the game-data decoder hands scripts one over its reused memory stream and
// the protocol replay one over a package file. Its Lua members are described
// with it, where the network library's Octets is visible.
#pragma once

#include "luabridge/HostObject.h"
#include "util/BinaryReader.h"
#include "util/Stream.h"

#include <memory>

class BinaryReaderForLua : public HostObject
{
public:
    explicit BinaryReaderForLua(std::shared_ptr<Stream> stream);

    BinaryReader& Reader() { return m_reader; }
    Stream& BaseStream() { return *m_stream; }
    const std::shared_ptr<Stream>& SharedStream() const { return m_stream; }

    const HostType& GetHostType() const override;

private:
    std::shared_ptr<Stream> m_stream;
    BinaryReader m_reader;
};

KT_HOST_TYPE(BinaryReaderForLua);
