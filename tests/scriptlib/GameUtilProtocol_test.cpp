// The protocol tools of "GameUtil" in a started game: recording and replay
// with their file format, the report of "protocol.dat", the statistics file,
// the Base64 forms, the pools and the move stamp.
#include "host/EntryPointParam.h"
#include "host/KTTimeManager.h"
#include "net/vexo/CommonData.h"
#include "net/vexo/io/Stream.h"
#include "scriptlib/Base64Codec.h"
#include "scriptlib/GameLuaInterface.h"

#include "tests/host/EntryPointFixture.h"

#include <gmock/gmock.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

// Little-endian bytes of a file under construction.
class LeBytes
{
public:
    // The cast to unsigned keeps the bit pattern of negative values, so I32(-1) appends ff ff ff
    // ff, and the bad-length test relies on that.
    LeBytes& I32(std::int32_t v) { return Le(static_cast<std::uint32_t>(v), 4); }
    LeBytes& U16(std::uint16_t v) { return Le(v, 2); }
    // Writes the float's own 32 bits rather than a converted integer: 1.5f is 0x3fc00000 and
    // appends 00 00 c0 3f.
    LeBytes& F32(float v) { return Le(std::bit_cast<std::uint32_t>(v), 4); }
    // Adds no length of its own. Where the format wants a count before the bytes, the caller
    // writes it with I32 first, and a deliberately wrong count can be written the same way.
    LeBytes& Raw(std::string_view bytes)
    {
        m_bytes += bytes;
        return *this;
    }
    // The reference is valid only as long as the builder. Callers that chain from a temporary
    // LeBytes copy or use the string within the same expression.
    const std::string& Bytes() const { return m_bytes; }

private:
    // Appends the n lowest bytes of v, lowest first, and returns the builder so that calls chain.
    // With v = 502 and n = 4 the shifts by 0, 8, 16 and 24 give f6 01 00 00. n must not exceed 8,
    // as the shift has to stay below 64 bits.
    LeBytes& Le(std::uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            m_bytes.push_back(static_cast<char>(v >> (8 * i)));
        return *this;
    }
    std::string m_bytes;
};

class GameUtilProtocol : public EntryPointFixture
{
protected:
    // The assets path is read after the game has started. An empty path would turn the file names
    // of the helpers into "/name" at the root of the file system, so the set-up stops there.
    void SetUp() override
    {
        EntryPointFixture::SetUp();
        StartGame(kPrintingGame);
        m_assets = EntryPointParam::AssetsPath();
        ASSERT_FALSE(m_assets.empty());
    }

    // A failed ASSERT_TRUE leaves only this helper, not the calling test, which goes on with its
    // next line. The message carries the chunk and the log to show which script failed.
    void Run(const std::string& chunk) { ASSERT_TRUE(wLua::L->DoString(chunk, true)) << chunk << LogText(); }

    // A protocol of the type with the body bytes, as the Lua global name.
    void SetProtocol(const char* name, std::int32_t type, std::string_view body)
    {
        // The body is taken by pointer and size, so zero bytes inside it and an empty body both
        // work.
        auto os = std::make_shared<VEXO::Common::OctetsStream>();
        os->replace(std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
        auto protocol = std::make_shared<VEXO::CommonData>(type, std::move(os));
        // A fixed receive time that a float type holds exactly, so the Base64 test can compare its
        // printed form with "1234.5".
        protocol->Syncinfo.RecvTime = 1234.5;
        lua_State* L = wLua::L->L();
        // The push leaves the protocol on top of the Lua stack and lua_setglobal pops it, so the
        // stack is level again on return.
        LuaStatic::AddSceneObject2Lua(L, protocol);
        LuaDLL::lua_setglobal(L, name);
    }

    // Binary mode keeps "\r\n" as written, which the report test compares. A file that cannot be
    // opened reads as an empty string and not as an error.
    std::string ReadAssetsFile(const std::string& name) const
    {
        std::ifstream in(m_assets + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    void WriteAssetsFile(const std::string& name, const std::string& bytes) const
    {
        // The stream is a temporary: it is flushed and closed at the end of this statement, so a
        // script run next sees the whole file. Opening also truncates, so a shorter file leaves no
        // rest of a longer one.
        std::ofstream(m_assets + "/" + name, std::ios::binary) << bytes;
    }

    std::string m_assets;
};

TEST_F(GameUtilProtocol, RecordAndReplayRoundTrip)
{
    // The explicit length is needed because of the zero byte: built from the literal alone, the
    // string would end after 03 1a.
    SetProtocol("p", 34, std::string("\x03\x1a\x00\x07", 4));
    SetProtocol("q", 502, std::string("\x01\xf6\x00", 3));
    // What has been read of a body does not matter: all its bytes are kept.
    Run("GameUtil.GetProtoStream(p):unmarshal_byte()");
    // RecordProtocol takes type and body from the protocol, while RecordProtocolData gets the type
    // as an argument. The body of q is therefore recorded under 77 and not under its own type 502.
    Run("w = GameUtil.RecordProtocolBegin('rec.bin') "
        "GameUtil.RecordProtocol(w, p) "
        "GameUtil.RecordProtocolData(w, 77, GameUtil.GetProtocolData(q)) "
        "GameUtil.RecordProtocolEnd(w)");
    // Each record is the type, the body length and the body, with no file header and no end mark:
    // 4 + 4 + 4 bytes and then 4 + 4 + 3 make 23 bytes.
    const std::string expected = LeBytes()
                                     .I32(34)
                                     .I32(4)
                                     .Raw(std::string("\x03\x1a\x00\x07", 4))
                                     .I32(77)
                                     .I32(3)
                                     .Raw(std::string("\x01\xf6\x00", 3))
                                     .Bytes();
    EXPECT_EQ(ReadAssetsFile("rec.bin"), expected);

    // Replay reads through the package files, where the assets folder is
    // mounted.
    Run("r = GameUtil.ReplayProtocolBegin('rec.bin') assert(r) "
        "t1, p1 = GameUtil.ReadProtocol(r) t2, p2 = GameUtil.ReadProtocol(r) "
        "ok3, err3 = pcall(GameUtil.ReadProtocol, r) "
        "GameUtil.ReplayProtocolEnd(r)");
    // math.type tells an integer from a float, so a type that came back as 34.0 would fail here.
    EXPECT_EQ(Eval("math.type(t1) .. ' ' .. t1 .. ' ' .. t2"), "integer 34 77");
    EXPECT_EQ(Eval("GameUtil.GetBase64FromProto(p1) == GameUtil.GetBase64FromProto(p)"), "true");
    // Lua escapes are decimal: \246 is the byte f6 of the recorded body.
    EXPECT_EQ(Eval("GameUtil.GetProtocolData(p2).string == '\\1\\246\\0'"), "true");
    EXPECT_EQ(Eval("ok3"), "false") << "the end of the record is a read past the end";
    EXPECT_EQ(Eval("GameUtil.ReplayProtocolBegin('missing.bin')"), "nil");
}

TEST_F(GameUtilProtocol, ReadProtocolRefusesBadLengthsAndAMissingReader)
{
    // select('#') counts results, which separates a call that returns nothing from one that
    // returns a single nil.
    Run("n = select('#', GameUtil.ReadProtocol(nil))");
    EXPECT_EQ(Eval("n"), "0");
    EXPECT_THAT(Messages(Ostrel::LogType::Error), ::testing::Contains("proto_br == null"));

    // Four body bytes follow the length in the file. The cases are a negative length, one byte
    // more than there is, and the largest 32-bit value.
    for (const std::int32_t length : {-1, 5, 0x7fffffff})
    {
        WriteAssetsFile("bad.bin", LeBytes().I32(34).I32(length).Raw("abcd").Bytes());
        // The pcall keeps the chunk running after the refused read, so the reader is still ended
        // before the next round writes the same file again.
        Run("r = GameUtil.ReplayProtocolBegin('bad.bin') ok, err = pcall(GameUtil.ReadProtocol, r) "
            "GameUtil.ReplayProtocolEnd(r)");
        EXPECT_EQ(Eval("ok"), "false") << length;
        EXPECT_THAT(Eval("err"), ::testing::HasSubstr("wrong body length")) << length;
    }
}

TEST_F(GameUtilProtocol, ReportTurnsTheRecordingIntoLines)
{
    EXPECT_EQ(Eval("GameUtil.ReportProtocolRecord()"), "nil") << "no protocol.dat yet";

    LeBytes file;
    // This leading record of 28 bytes has no line in the expected report.
    file.I32(1).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0);
    // A game-data protocol: its body is the byte string of the command.
    file.I32(1).I32(34).I32(5).Raw(std::string("\x04\x1a\x00\x09\x09", 5)).F32(1.5f);
    // Tag 2 ends a frame: its line follows the lines of the protocols before it, and frames are
    // numbered from 0. Times are in seconds in the file and in milliseconds in the report, so 2.0
    // becomes 2000.
    file.I32(2).F32(2.0f);
    // Tags 3 and 9, with three and six floats, print nothing. Their sizes still have to be stepped
    // over exactly, or the records after them would be read from the wrong place.
    file.I32(3).F32(1).F32(2).F32(3);
    file.I32(9).F32(1).F32(2).F32(3).F32(4).F32(5).F32(6);
    file.I32(1).I32(502).I32(2).Raw(std::string("\x01\xf6", 2)).F32(0.25f);
    file.I32(2).F32(3.0f);
    // An empty body is valid: the length 0 is followed at once by the time, and the line shows the
    // type, 7.
    file.I32(1).I32(7).I32(0).F32(4.0f);
    // Tag 0 ends the recording. Without further bytes after it the file counts as well formed.
    file.I32(0);
    WriteAssetsFile("protocol.dat", file.Bytes());
    Run("n = select('#', GameUtil.ReportProtocolRecord())");
    EXPECT_EQ(Eval("n"), "0");
    // In the first body 04 is the length of the byte string and 1a 00, low byte first, is command
    // 26. Type 34 prints "cmd", 502 prints "ds" and 7 prints "pro".
    EXPECT_EQ(ReadAssetsFile("protolog.txt"), "    cmd = 26 time = 1500\r\n"
                                              "frame 0 time = 2000\r\n"
                                              "    ds = 502 time = 250\r\n"
                                              "frame 1 time = 3000\r\n"
                                              "    pro = 7 time = 4000\r\n");
    EXPECT_THAT(Messages(Ostrel::LogType::Error), ::testing::Not(::testing::Contains("wrong proto file")));

    // Four bytes behind the end tag are enough to have the file reported as wrong.
    WriteAssetsFile("protocol.dat", file.Bytes() + "tail");
    Run("GameUtil.ReportProtocolRecord()");
    EXPECT_THAT(Messages(Ostrel::LogType::Error), ::testing::Contains("wrong proto file"));
}

TEST_F(GameUtilProtocol, StatisticsCountCommandsAndWriteTheCsv)
{
    // cmd marshals its bytes as one Octets into the stream of a new protocol and passes that to
    // OnPrtc_GameDataSend. Counting happens on this path, so the three calls have to lie between
    // switching the statistics on and off.
    Run("function OnObjectTurn() end "
        "function cmd(bytes) local c = GameUtil.GetProtoFromBase64('') "
        "GameUtil.GetProtoStream(c):marshal_Octets("
        "Octets.fromString(bytes)) GameUtil.OnPrtc_GameDataSend(c) end "
        "GameUtil.ProtocolStatistic(true) "
        "cmd('\\27\\0\\1\\0\\0\\0\\1\\0\\2\\0') cmd('\\27\\0\\1\\0\\0\\0\\1\\0\\2\\0') cmd('\\200\\1') "
        "GameUtil.ProtocolStatistic(false)");
    const std::string csv = ReadAssetsFile("prot_static.csv");
    // The key is the first two bytes of a command, low byte first: \27\0 is 27 and \200\1 is 200 +
    // 256 = 456. The second column is the count. The third varies from run to run, so only its
    // form is matched, and the pattern must cover the whole file.
    EXPECT_THAT(csv, ::testing::MatchesRegex("27,2,[0-9.]+\n456,1,[0-9.]+\n")) << csv;
    const std::vector<std::string> lines = Trace();
    EXPECT_THAT(lines, ::testing::Contains("======= Protocol Statistic Start======="));
    EXPECT_THAT(lines, ::testing::Contains("======= Protocol Statistic End======="));
    // Off: nothing more is counted; the maps are kept until the next start.
    Run("cmd('\\27\\0\\1\\0\\0\\0\\1\\0\\2\\0')");
    // at() does not insert a missing key, so this check cannot create the entry it looks for.
    EXPECT_EQ(GameLuaInterface::protocols.at(27), 2);
    Run("GameUtil.ProtocolStatistic(true)");
    EXPECT_TRUE(GameLuaInterface::protocols.empty());
}

TEST_F(GameUtilProtocol, Base64FormsOfProtocolsAndOctets)
{
    // The bytes are 00 ff 10 68 69. The first three encode to "AP8Q", the remaining two to "aGk="
    // with one pad, so zero and high bytes as well as padding are covered.
    SetProtocol("p", 34, std::string("\x00\xff\x10hi", 5));
    EXPECT_EQ(Eval("GameUtil.GetBase64FromProto(p)"), "AP8QaGk=");
    Run("c = GameUtil.GetProtoFromBase64(GameUtil.GetBase64FromProto(p))");
    EXPECT_EQ(Eval("GameUtil.GetBase64FromProto(c)"), "AP8QaGk=");
    EXPECT_EQ(Eval("GameUtil.GetProtoRecvTime(p)"), "1234.5");
    EXPECT_EQ(Eval("GameUtil.OctetsBase64Encode(GameUtil.GetProtoStream(p))"), "AP8QaGk=");
    EXPECT_EQ(Eval("GameUtil.OctetsBase64Decode('aGk='):getBytes()"), "hi");

    // A nil protocol is logged and gives no result, in contrast to the calls in the table below,
    // which raise.
    Run("n = select('#', GameUtil.GetBase64FromProto(nil))");
    EXPECT_EQ(Eval("n"), "0");
    EXPECT_THAT(Messages(Ostrel::LogType::Error), ::testing::Contains("proto == null"));

    // The cases are too much padding, a length that is no multiple of four, a nil argument, and a
    // protocol passed where its stream is expected.
    const struct
    {
        const char* call;
        const char* error;
    } kErrors[] = {
        {"GameUtil.GetProtoFromBase64('a===')", "invalid Base64"},
        {"GameUtil.OctetsBase64Decode('abc')", "invalid Base64"},
        {"GameUtil.OctetsBase64Encode(nil)", "Lua traceback:"},
        {"GameUtil.OctetsBase64Encode(p)", "bad_cast"},
    };
    for (const auto& e : kErrors)
    {
        // The call is wrapped in a Lua function because each entry is a complete call expression:
        // passed to pcall directly, it would run before pcall could catch its error.
        Run(std::string("ok, err = pcall(function() return ") + e.call + " end)");
        EXPECT_EQ(Eval("ok"), "false") << e.call;
        EXPECT_THAT(Eval("err"), ::testing::HasSubstr(e.error)) << e.call;
    }
}

TEST(Base64Codec, Rfc4648Vectors)
{
    const struct
    {
        const char* plain;
        const char* encoded;
    } kVectors[] = {{"", ""},
                    {"f", "Zg=="},
                    {"fo", "Zm8="},
                    {"foo", "Zm9v"},
                    {"foob", "Zm9vYg=="},
                    {"fooba", "Zm9vYmE="},
                    {"foobar", "Zm9vYmFy"}};
    for (const auto& v : kVectors)
    {
        const std::string plain = v.plain;
        EXPECT_EQ(
            Base64Codec::Encode(std::span(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size())),
            v.encoded);
        const std::vector<std::uint8_t> decoded = Base64Codec::Decode(v.encoded);
        EXPECT_EQ(std::string(decoded.begin(), decoded.end()), plain);
    }
    // Decoding is strict. Refused are incomplete groups of four, three pads, blanks and line
    // breaks between groups, characters outside the alphabet, and further groups after padding.
    for (const char* bad : {"Zg", "Zg=", "Z===", "Zm9v YmFy", "Zm9v\nYmE=", "Zm!v", "Zg==Zg=="})
        EXPECT_THROW(Base64Codec::Decode(bad), Base64Codec::Base64Error) << bad;
}

TEST_F(GameUtilProtocol, ReleaseReturnsTheProtocolAndItsPooledStreamAndSetsTheMoveStamp)
{
    // The caches are static and outlast a test, so they are emptied first to make the counts below
    // exact.
    VEXO::IO::Stream::ClearCache();
    VEXO::IO::Protocol::ClearCommonDataCache();
    auto pooled = VEXO::IO::Stream::GetFromCahceOrNew(nullptr, 16);
    // The test keeps its own reference to the protocol, so that its data can still be looked at
    // after the release.
    auto protocol = std::make_shared<VEXO::CommonData>(34, pooled);
    lua_State* L = wLua::L->L();
    LuaStatic::AddSceneObject2Lua(L, protocol);
    LuaDLL::lua_setglobal(L, "p");
    SetProtocol("q", 34, "x"); // a plain body stream is not pooled
    Run("GameUtil.ReleaseProtoToCache(p) GameUtil.ReleaseProtoToCache(q)");
    // Two protocols are released but only the stream of p came from the pool, hence one stream and
    // two protocols.
    EXPECT_EQ(VEXO::IO::Stream::CacheCount(), 1u);
    EXPECT_EQ(VEXO::IO::Protocol::CommonDataCacheCount(), 2u);
    EXPECT_EQ(protocol->GetData(), nullptr);
    // A second release would pool it twice: it is refused.
    Run("GameUtil.ReleaseProtoToCache(p)");
    EXPECT_EQ(VEXO::IO::Protocol::CommonDataCacheCount(), 2u);

    // Only the low eight bits are kept: 0x1ff is 511 and becomes 255.
    Run("GameUtil.SetMoveStampSn(0x1ff)");
    EXPECT_EQ(KTTimeManager::MoveStampSn, 0xff);
    Run("GameUtil.SetMoveStampSn(3)");
    EXPECT_EQ(KTTimeManager::MoveStampSn, 3);
}

TEST_F(GameUtilProtocol, TryResetBinaryReaderReleasesTheDecodersView)
{
    SetProtocol("p", 34, "");
    // The handler resets the reader while the decoder is still inside its call, then tries to
    // read. pcall gets the method and the reader separately, so that the read itself runs under
    // its protection.
    Run("function ProcessGameDataSend(id, reader) GameUtil.TryResetBinaryReader(reader) "
        "ok = pcall(reader.ReadByte, reader) end "
        "local o = GameUtil.GetProtoStream(p) o:marshal_Octets(Octets.fromString('\\1\\2\\3')) "
        "GameUtil.OnPrtc_GameDataSend(p)");
    EXPECT_EQ(Eval("ok"), "false");
}

} // namespace
