// The record stream and the recording report.
#include "scriptlib/ProtocolRecordFile.h"

#include "net/vexo/common/MarshalException.h"
#include "net/vexo/common/OctetsStream.h"
#include "util/IOErrors.h"

#include <climits>

namespace ProtocolRecordFile
{

namespace
{

// Writes and reads typed, length-prefixed protocol entries, and turns a whole recording into text
// lines. ReadReport walks the tags in stream order and shares ReadEntry with the plain record
// stream, so both formats apply the same length checks. Since nothing marks where a field starts,
// each tag must consume exactly its own fields, or every later read is out of step.
std::vector<std::uint8_t> ReadBody(BinaryReader& reader, std::int32_t count)
{
    Stream& stream = reader.BaseStream();
    if (count < 0 || count > stream.Length() - stream.Position())
        throw IOException("protocol record: wrong body length " + std::to_string(count));
    std::vector<std::uint8_t> bytes = reader.ReadBytes(count);
    // A short read is an error here, so callers can rely on the body having exactly count bytes.
    if (static_cast<std::int32_t>(bytes.size()) != count)
        throw EndOfStreamException();
    return bytes;
}

void SkipFloats(BinaryReader& reader, int count)
{
    for (int i = 0; i < count; ++i)
        reader.ReadSingle();
}

std::int32_t Milliseconds(BinaryReader& reader)
{
    // The result is cut towards zero: 1.5 s gives 1500, and 12.5 ms gives 12.
    const float seconds = reader.ReadSingle() * 1000.0f;
    // Saturates where the float does not fit (and gives 0 for NaN).
    if (!(seconds > -2147483648.0f))
        return seconds < 0.0f ? INT32_MIN : 0;
    if (seconds >= 2147483648.0f)
        return INT32_MAX;
    return static_cast<std::int32_t>(seconds);
}

// The line of one recorded protocol.
std::string ProtocolLine(std::int32_t type, std::span<const std::uint8_t> body, std::int32_t time)
{
    if (type == 34)
    {
        // The command id: the first uint16 (little-endian) of the game-data
        // body, the byte string of the protocol.
        VEXO::Common::OctetsStream os;
        os.replace(body);
        VEXO::Common::Octets data;
        try
        {
            os.unmarshal(data);
        }
        catch (const VEXO::Common::MarshalException&)
        {
            // Translated so that a damaged body shows up as the same exception type as a body that
            // is too short.
            throw EndOfStreamException();
        }
        if (data.size() < 2)
            throw EndOfStreamException();
        // The low byte comes first: the bytes 0x34 0x12 give 0x1234, printed as 4660.
        const int cmd = data.Bytes()[0] | data.Bytes()[1] << 8;
        return "    cmd = " + std::to_string(cmd) + " time = " + std::to_string(time);
    }
    if (type == 502)
    {
        if (body.size() < 2)
            throw EndOfStreamException();
        // Here the high byte comes first, unlike the command id above: the bytes 0x01 0x02 give
        // 258.
        const int ds = body[0] << 8 | body[1];
        return "    ds = " + std::to_string(ds) + " time = " + std::to_string(time);
    }
    return "    pro = " + std::to_string(type) + " time = " + std::to_string(time);
}

} // namespace

void WriteEntry(BinaryWriter& writer, std::int32_t type, std::span<const std::uint8_t> body)
{
    writer.WriteInt32(type);
    writer.WriteInt32(static_cast<std::int32_t>(body.size()));
    writer.WriteBytes(body);
}

Entry ReadEntry(BinaryReader& reader)
{
    Entry entry;
    entry.type = reader.ReadInt32();
    // The length is an argument, so it is read from the stream before ReadBody looks at the
    // position and the bytes left.
    entry.body = ReadBody(reader, reader.ReadInt32());
    return entry;
}

Report ReadReport(BinaryReader& reader)
{
    Report report;
    // The header is read only to move past it; none of its values reach the report.
    reader.ReadInt32();
    SkipFloats(reader, 6);
    int frame = 0;
    for (std::int32_t tag = reader.ReadInt32(); tag != 0; tag = reader.ReadInt32())
    {
        switch (tag)
        {
        case 1:
        {
            const Entry entry = ReadEntry(reader);
            const std::int32_t time = Milliseconds(reader);
            report.text += ProtocolLine(entry.type, entry.body, time) + "\r\n";
            break;
        }
        case 2:
        {
            const std::int32_t time = Milliseconds(reader);
            // Frames are numbered from 0 in order of appearance, and only this tag advances the
            // number.
            report.text += "frame " + std::to_string(frame++) + " time = " + std::to_string(time) + "\r\n";
            break;
        }
        case 3:
            SkipFloats(reader, 3);
            break;
        default:
            SkipFloats(reader, 6);
            break;
        }
    }
    Stream& stream = reader.BaseStream();
    // Compared after the end tag has been consumed, so a recording that stops right there has
    // nothing trailing.
    report.trailing = stream.Position() != stream.Length();
    return report;
}

} // namespace ProtocolRecordFile
