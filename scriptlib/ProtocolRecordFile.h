// The file formats of the protocol tools, all little-endian:
//   - the record stream: entries of type int32, length int32 and the body,
//     with no header;
//   - the recording report "protocol.dat": a header of one int32 and six
//     float32, then entries introduced by an int32 tag (0 ends the file;
//     1 a protocol: type, length, body and a float32 time in seconds; 2 a
//     frame mark with its time; 3 three float32; any other tag six float32),
//     which Report turns into the lines of "protolog.txt".
#pragma once

#include "util/BinaryReader.h"
#include "util/BinaryWriter.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ProtocolRecordFile
{

struct Entry
{
    std::int32_t type = 0;
    std::vector<std::uint8_t> body;
};

void WriteEntry(BinaryWriter& writer, std::int32_t type, std::span<const std::uint8_t> body);
// The next entry; IOException for a negative length or one beyond the bytes
// left (checked before anything is allocated), EndOfStreamException when
// the stream ends inside the entry.
Entry ReadEntry(BinaryReader& reader);

struct Report
{
    std::string text;      // the lines, each ended by "\r\n"
    bool trailing = false; // bytes follow the end tag
};
// Reads a whole recording from its start. The errors of ReadEntry, and
// EndOfStreamException for a recording without its end tag or a protocol
// whose body is too short for its id.
Report ReadReport(BinaryReader& reader);

} // namespace ProtocolRecordFile
