// The protocol tools of "GameUtil": a received protocol's body stream and
// receive time, its return to the pools, the move stamp, per-command
// statistics ("prot_static.csv"), recording and replay of protocols
// (entries of type int32, length int32 and the body, little-endian, no
// header), the report of a recorded session ("protocol.dat" into
// "protolog.txt") and Base64 forms of bodies and byte buffers.
#include "host/EntryPointParam.h"
#include "host/KTTimeManager.h"
#include "luabridge/ByteArray.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaStatic.h"
#include "net/BinaryReaderForLua.h"
#include "net/BinaryWriterForLua.h"
#include "net/vexo/CommonData.h"
#include "net/vexo/io/Stream.h"
#include "platform/engine/EngineLog.h"
#include "resources/AFileStream.h"
#include "resources/AMemoryStream.h"
#include "resources/ANativeFileStream.h"
#include "scriptlib/Base64Codec.h"
#include "scriptlib/GameLuaInterface.h"
#include "scriptlib/ProtocolRecordFile.h"
#include "util/FileWriteStream.h"
#include "util/IOErrors.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace
{

using VEXO::CommonData;
using VEXO::Common::Octets;
using VEXO::Common::OctetsStream;

// Every file this library writes goes through here, and so does the recording that
// ReportProtocolRecord reads. ReplayProtocolBegin does not: it takes its path as the script gives
// it.
std::string AssetsFile(const std::string& name)
{
    return EntryPointParam::AssetsPath() + "/" + name;
}

// The body bytes of a protocol: every valid byte of its stream from the
// start, whatever has been read already.
std::span<const std::uint8_t> BodyBytes(const CommonData& protocol)
{
    const auto& os = protocol.GetData();
    // The span only borrows the stream's memory, so it must be used before the stream is changed
    // or released. A protocol without a stream counts as an empty body, not as an error.
    return os != nullptr ? os->Bytes() : std::span<const std::uint8_t>();
}

// A new protocol of that type whose body stream holds the bytes.
std::shared_ptr<CommonData> NewProtocol(std::int32_t type, std::span<const std::uint8_t> bytes)
{
    auto os = std::make_shared<OctetsStream>();
    os->replace(bytes);
    return std::make_shared<CommonData>(type, std::move(os));
}

CommonData& CheckProtocol(lua_State* L, int index)
{
    return LuaStatic::CheckRequiredObj<CommonData>(L, index);
}

} // namespace

int GameLuaInterface::GetProtoStream(lua_State* L)
{
    return LuaStatic::AddSceneObject2Lua(L, CheckProtocol(L, 1).GetData());
}

int GameLuaInterface::GetProtoRecvTime(lua_State* L)
{
    LuaDLL::lua_pushnumber(L, CheckProtocol(L, 1).Syncinfo.RecvTime);
    return 1;
}

// Takes the protocol apart in a fixed order: its stream goes to the stream pool, the protocol is
// cleared, then the protocol goes to its own pool. GetProtoStream hands out the same stream
// object, so a script should be done reading it before calling this. A null protocol is ignored.
int GameLuaInterface::ReleaseProtoToCache(lua_State* L)
{
    std::shared_ptr<CommonData> protocol = LuaStatic::CheckObj<CommonData>(L, 1);
    if (protocol == nullptr)
        return 0;
    const std::shared_ptr<OctetsStream>& os = protocol->GetData();
    const OctetsStream* body = os.get();
    // The exact type is compared, so a plain OctetsStream, such as NewProtocol makes, is not
    // pooled and the cast below is valid. The null test must come first, because typeid on a
    // dereferenced null pointer throws.
    if (body != nullptr && typeid(*body) == typeid(VEXO::IO::Stream))
        VEXO::IO::Stream::AddToCache(std::static_pointer_cast<VEXO::IO::Stream>(os));
    protocol->ClearData();
    VEXO::IO::Protocol::AddCommonDataToCache(std::move(protocol));
    return 0;
}

int GameLuaInterface::TryResetBinaryReader(lua_State* L)
{
    BinaryReaderForLua* reader = LuaStatic::CheckHostObj<BinaryReaderForLua>(L, 1);
    if (reader == nullptr)
        return 0;
    // A reader over another kind of stream is left as it is, without an error.
    if (auto* memory = dynamic_cast<AMemoryStream*>(&reader->BaseStream()))
        memory->ClearBuffer();
    return 0;
}

int GameLuaInterface::SetMoveStampSn(lua_State* L)
{
    // Only the low byte is kept, so the stamp wraps: 256 becomes 0, 300 becomes 44 and -1 becomes
    // 255.
    KTTimeManager::MoveStampSn = static_cast<std::uint8_t>(LuaDLL::luaL_checkinteger(L, 1) & 0xff);
    return 0;
}

int GameLuaInterface::ProtocolStatistic(lua_State* L)
{
    // A true argument starts a new count and returns at once; false, nil or no argument ends it
    // and writes the results.
    if (LuaDLL::lua_toboolean(L, 1))
    {
        protocols.clear();
        proto_times.clear();
        m_bProtoStaticEnable = true;
        return 0;
    }
    Ostrel::EngineLog::Log("======= Protocol Statistic Start=======");
    std::string text;
    for (const auto& [id, count] : protocols)
    {
        const auto time = proto_times.find(id);
        // A command that was counted but never timed is listed with an average of 0.
        const double total = time != proto_times.end() ? time->second : 0.0;
        char average[32];
        // The average is the total time per protocol times 1000: a total of 0.5 over 4 protocols
        // gives 125.000000. A count of zero gives 0 instead of a division by zero.
        std::snprintf(average, sizeof average, "%.6f", count > 0 ? total / count * 1000.0 : 0.0);
        const std::string line = std::to_string(id) + "," + std::to_string(count) + "," + average + "\n";
        Ostrel::EngineLog::Log(line);
        text += line;
    }
    Ostrel::EngineLog::Log("======= Protocol Statistic End=======");
    // Switched off before the file is opened, so a failed write still ends the counting.
    m_bProtoStaticEnable = false;
    FileWriteStream file(AssetsFile("prot_static.csv"));
    file.Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    file.Dispose();
    return 0;
}

int GameLuaInterface::RecordProtocolBegin(lua_State* L)
{
    const std::string path = AssetsFile(*LuaDLL::luaL_checkstring(L, 1));
    // The file stays open inside the returned writer until RecordProtocolEnd disposes its stream.
    // ReportProtocolRecord finds the recording only if the script named it "protocol.dat".
    return LuaStatic::AddSceneObject2Lua(
        L, std::make_shared<BinaryWriterForLua>(std::make_shared<FileWriteStream>(path)));
}

int GameLuaInterface::RecordProtocolEnd(lua_State* L)
{
    if (BinaryWriterForLua* writer = LuaStatic::CheckHostObj<BinaryWriterForLua>(L, 1))
        writer->BaseStream().Dispose();
    return 0;
}

int GameLuaInterface::RecordProtocol(lua_State* L)
{
    BinaryWriterForLua& writer = LuaStatic::CheckRequiredObj<BinaryWriterForLua>(L, 1);
    CommonData& protocol = CheckProtocol(L, 2);
    // A body of 10 bytes makes an entry of 18: four for the type, four for the length, then the
    // body.
    ProtocolRecordFile::WriteEntry(writer.Writer(), protocol.type, BodyBytes(protocol));
    return 0;
}

int GameLuaInterface::GetProtocolData(lua_State* L)
{
    const std::span<const std::uint8_t> bytes = BodyBytes(CheckProtocol(L, 1));
    // The bytes are copied, so the array stays valid after the protocol goes back to the pools.
    // RecordProtocolData can write it later, with the type passed separately because the array
    // does not carry it.
    return LuaStatic::AddSceneObject2Lua(
        L, std::make_shared<ByteArray>(LuaDLL::Bytes(bytes.begin(), bytes.end())));
}

int GameLuaInterface::RecordProtocolData(lua_State* L)
{
    BinaryWriterForLua& writer = LuaStatic::CheckRequiredObj<BinaryWriterForLua>(L, 1);
    const auto type = static_cast<std::int32_t>(LuaDLL::luaL_checkinteger(L, 2));
    const ByteArray& bytes = LuaStatic::CheckRequiredObj<ByteArray>(L, 3);
    ProtocolRecordFile::WriteEntry(writer.Writer(), type, bytes.bytes());
    return 0;
}

int GameLuaInterface::ReplayProtocolBegin(lua_State* L)
{
    const std::string path = *LuaDLL::luaL_checkstring(L, 1);
    std::shared_ptr<Stream> stream;
    try
    {
        stream = AFileStream::Open(path);
    }
    catch (const IOException&)
    {
    }
    // An IOException and a null stream end the same way, with nil for the script; other exceptions
    // pass through.
    if (stream == nullptr)
    {
        LuaDLL::lua_pushnil(L);
        return 1;
    }
    return LuaStatic::AddSceneObject2Lua(L, std::make_shared<BinaryReaderForLua>(std::move(stream)));
}

int GameLuaInterface::ReplayProtocolEnd(lua_State* L)
{
    if (BinaryReaderForLua* reader = LuaStatic::CheckHostObj<BinaryReaderForLua>(L, 1))
        reader->BaseStream().Dispose();
    return 0;
}

int GameLuaInterface::ReadProtocol(lua_State* L)
{
    // A missing or nil argument skips the type check, so it ends in the log message below and no
    // return values, not in a Lua error.
    BinaryReaderForLua* reader =
        LuaDLL::lua_isnoneornil(L, 1) ? nullptr : LuaStatic::CheckHostObj<BinaryReaderForLua>(L, 1);
    if (reader == nullptr)
    {
        Ostrel::EngineLog::LogError("proto_br == null");
        return 0;
    }
    const ProtocolRecordFile::Entry entry = ProtocolRecordFile::ReadEntry(reader->Reader());
    LuaDLL::lua_pushinteger(L, entry.type);
    // The type is returned twice: as a number of its own and inside the new protocol.
    LuaStatic::AddSceneObject2Lua(L, NewProtocol(entry.type, entry.body));
    return 2;
}

// The recording lies in the assets folder by its full path, which the
// package files (logical paths only) refuse: it is read through a native
// file handle of its own.
int GameLuaInterface::ReportProtocolRecord(lua_State* L)
{
    std::shared_ptr<Stream> stream;
    try
    {
        stream = ANativeFileStream::Open(AssetsFile("protocol.dat"), true);
    }
    catch (const IOException&)
    {
    }
    if (stream == nullptr)
    {
        LuaDLL::lua_pushnil(L);
        return 1;
    }
    // Closes the recording on every way out, exceptions from the reading or writing below
    // included. It is declared before the reader, so the reader is destroyed first.
    struct Disposer
    {
        Stream& stream;
        ~Disposer() { stream.Dispose(); }
    } disposer{*stream};
    BinaryReader br(stream);
    const ProtocolRecordFile::Report report = ProtocolRecordFile::ReadReport(br);
    // Trailing data is only logged; the report is still written.
    if (report.trailing)
        Ostrel::EngineLog::LogError("wrong proto file");
    // Opened only once the recording has been read, so a failure while reading leaves an earlier
    // report untouched.
    FileWriteStream file(AssetsFile("protolog.txt"));
    file.Write(std::span(reinterpret_cast<const std::uint8_t*>(report.text.data()), report.text.size()));
    file.Dispose();
    return 0;
}

int GameLuaInterface::GetBase64FromProto(lua_State* L)
{
    CommonData* protocol =
        LuaDLL::lua_isnoneornil(L, 1) ? nullptr : LuaStatic::CheckHostObj<CommonData>(L, 1);
    if (protocol == nullptr)
    {
        Ostrel::EngineLog::LogError("proto == null");
        return 0;
    }
    // Only the body is encoded, not the type: the bytes 1, 2, 3 become "AQID".
    const std::string text = Base64Codec::Encode(BodyBytes(*protocol));
    LuaDLL::lua_pushlstring(L, text.data(), static_cast<int>(text.size()));
    return 1;
}

int GameLuaInterface::GetProtoFromBase64(lua_State* L)
{
    const std::vector<std::uint8_t> bytes = Base64Codec::Decode(*LuaDLL::luaL_checkstring(L, 1));
    // The text holds no type, so the protocol gets type 0 whatever it was before encoding.
    return LuaStatic::AddSceneObject2Lua(L, NewProtocol(0, bytes));
}

int GameLuaInterface::OctetsBase64Encode(lua_State* L)
{
    ObjectRef object;
    if (!LuaDLL::lua_isuserdata(L, 1) || !LuaStatic::RawGetObj(LuaDLL::lua_touserdata(L, 1), object) ||
        object.IsNull())
        LuaStatic::ThrowWithTraceback(L, "Lua traceback:");
    // The cast gives null for a missing host object as well as for one of another type, so both
    // end in bad_cast.
    const auto* octets = dynamic_cast<const Octets*>(object.GetHostObject().get());
    if (octets == nullptr)
        throw std::bad_cast();
    const std::string text = Base64Codec::Encode(octets->Bytes());
    LuaDLL::lua_pushlstring(L, text.data(), static_cast<int>(text.size()));
    return 1;
}

int GameLuaInterface::OctetsBase64Decode(lua_State* L)
{
    const std::vector<std::uint8_t> bytes = Base64Codec::Decode(*LuaDLL::luaL_checkstring(L, 1));
    // Gives a bare Octets, the form OctetsBase64Encode accepts, where GetProtoFromBase64 wraps the
    // bytes in a protocol.
    return LuaStatic::AddSceneObject2Lua(L, std::make_shared<Octets>(std::span<const std::uint8_t>(bytes)));
}
