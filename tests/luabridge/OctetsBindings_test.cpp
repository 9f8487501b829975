// Octets, OctetsStream and the binary reader and writer as scripts use them:
// the hand-written conversions, the 64-bit strings, the end-of-stream rules
// and a reader that outlives its octets' storage.
#include "BridgeFixture.h"
#include "luabridge/ByteArray.h"
#include "net/BinaryReaderForLua.h"
#include "net/BinaryWriterForLua.h"
#include "net/vexo/common/OctetsStream.h"

#include <gmock/gmock.h>

namespace
{

using ::testing::HasSubstr;

// The tests drive the host types from Lua through Run, which gives "ok" for a chunk that finishes
// and the error text for one that fails.
class OctetsLua : public BridgeFixture
{
protected:
    std::span<const HostType* const> RegisteredTypes() const override
    {
        // The array is static because the returned span only points at it; a local array would be
        // gone before the fixture could walk the list.
        static const HostType* const types[] = {
            &TypeOf<HostObject>(),           &TypeOf<ByteArray>(),
            &TypeOf<VEXO::Common::Octets>(), &TypeOf<VEXO::Common::OctetsStream>(),
            &TypeOf<BinaryReaderForLua>(),   &TypeOf<BinaryWriterForLua>(),
        };
        return types;
    }
};

TEST_F(OctetsLua, MembersBehaveAsScriptsExpect)
{
    // The chunks keep their values in locals, so no case depends on another. Byte order is what
    // tells the classes apart: the stream writes -5 as 255 255 255 251, high byte first, while the
    // reader takes 2 0 0 0 as 2, low byte first. Compact numbers vary in width: 64 takes the two
    // bytes 128 64, and -1 takes the single byte 65.
    const struct
    {
        const char* what;
        const char* chunk;
    } cases[] = {
        {"fromString takes the last argument and getBytes keeps zero bytes", R"(
            local o = Octets.fromString('ignored', 'a\0b')
            assert(o:size() == 3 and o:getBytes() == 'a\0b'))"},
        {"replace from a string returns the same octets", R"(
            local o = Octets.Octets()
            assert(o:replace('xyz', 'extra') == o and o:getBytes() == 'xyz'))"},
        {"unicode texts", R"(
            local o = Octets.Octets()
            o:setStringUnicode('AB')
            assert(o:getBytes() == 'A\0B\0' and o:getStringUnicode() == 'AB'))"},
        {"marshal_long reverses, unmarshal_long gives the string back", R"(
            local s = '\1\2\3\4\5\6\7\8'
            local os = OctetsStream.OctetsStream()
            os:marshal_long(s)
            assert(os:getBytes() == '\8\7\6\5\4\3\2\1')
            assert(os:unmarshal_long() == s and os:eos()))"},
        {"typed writes and reads", R"(
            local os = OctetsStream.OctetsStream()
            os:marshal_int(-5); os:marshal_ushort(65535); os:compact_uint32(64); os:compact_sint32(-1)
            os:marshal_boolean(true); os:marshal_float(1.5); os:marshal_Octets(Octets.fromString('hi'))
            assert(os:getBytes() == '\255\255\255\251\255\255\128\64\65\1\63\192\0\0\2hi')
            assert(os:unmarshal_int() == -5 and os:unmarshal_ushort() == 65535)
            assert(os:uncompact_uint32() == 64 and os:uncompact_sint32() == -1)
            assert(os:unmarshal_boolean() == true and os:unmarshal_float() == 1.5)
            assert(os:unmarshal_Octets():getBytes() == 'hi' and os:eos()))"},
        {"a stream over a copy and a wrapping stream", R"(
            local o = Octets.fromString('\1\2')
            local copy = OctetsStream.OctetsStream_2(o)
            local wrapped = OctetsStream.wrap(o)
            assert(copy:unmarshal_short() == 258 and wrapped:size() == 2 and o:size() == 0))"},
        {"reader values and end of stream", R"(
            local r = BinaryReader.CreateFromLuaString('\1\255\2\0\0\0\3abcA\0B\0\1\2\3\4\5\6\7\8z')
            assert(r:ReadBoolean() == true and r:ReadByte() == 255 and r:ReadInt32() == 2)
            assert(r:ReadString() == 'abc' and r:ReadBytes() == '' and r.position == 10)
            assert(r:ReadUnicodeString(4) == 'AB')
            assert(r:ReadInt64() == '\1\2\3\4\5\6\7\8')
            assert(r:ReadAllBytes() == 'z' and r:ReadBytes(5) == '' and r.length == 23))"},
        {"a zero character ends a unicode text", R"(
            local r = BinaryReader.CreateFromLuaString('A\0\0\0B\0')
            assert(r:ReadUnicodeString(6) == 'A'))"},
        {"writer bytes to octets", R"(
            local w = BinaryWriter.Create()
            w:WriteInt16(-2); w:WriteString('hi'); w:WriteBytes('\0z'); w:WriteInt64('\1\2\3\4\5\6\7\8\9')
            w:WriteOctets(Octets.fromString('!'))
            assert(w:ToOctets():getBytes() == '\254\255\2hi\0z\1\2\3\4\5\6\7\8!')
            w:Reset()
            w:WriteByte(7)
            assert(w:ToOctets():getBytes() == '\7'))"},
        {"a reader over octets reads them without a copy", R"(
            local r = BinaryReader.Create(Octets.fromString('\5\0\0\0'))
            assert(r:ReadInt32() == 5 and r.length == 4)
            local o = r:ReadOctets(3)
            assert(o:size() == 0))"},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a failure, and the text in what
    // names the one that broke.
    for (const auto& c : cases)
        EXPECT_EQ(Run(c.chunk), "ok") << c.what;
}

TEST_F(OctetsLua, FailuresBecomeLuaErrorsAndLeaveThePosition)
{
    // os7 is a global because the next two chunks go on using the same stream. It holds seven
    // bytes, one short of the eight a long needs.
    EXPECT_EQ(Run("os7 = OctetsStream.OctetsStream(); for i = 1, 7 do os7:marshal_byte(i) end"), "ok");
    EXPECT_THAT(Run("os7:unmarshal_long()"), HasSubstr("MarshalException"));
    // The first byte is still 1, so the failed long consumed none of the seven bytes.
    EXPECT_EQ(Run("assert(os7:unmarshal_byte() == 1)"), "ok");
    // Five characters are too few for a 64-bit value, which travels as a string of eight bytes. A
    // longer string is accepted: the writer case above passes nine and only the first eight are
    // written.
    EXPECT_THAT(Run("OctetsStream.OctetsStream():marshal_long('short')"), HasSubstr("stack traceback"));
    // The backslashes are doubled because this is an ordinary C++ literal; Lua receives the
    // escapes and makes two bytes of them.
    EXPECT_THAT(Run("BinaryReader.CreateFromLuaString('\\1\\2'):ReadInt64()"),
                HasSubstr("end of the stream"));
    EXPECT_THAT(Run("Octets.Octets():replace({})"), HasSubstr("a ByteArray or a string expected"));
    // A negative count is an error, whereas a count beyond the end just yields what is left, as
    // ReadOctets(3) does on a finished reader above.
    EXPECT_THAT(Run("BinaryReader.CreateFromLuaString('abc'):ReadOctets(-1)"), HasSubstr("Non-negative"));
}

// The reader shares the octets' storage: growing or replacing the octets
// afterwards never leaves it reading freed memory.
TEST_F(OctetsLua, AReaderKeepsTheBytesItWasMadeOver)
{
    // Going from 4 to 1000 bytes is far more than the first storage was made for, and dropping o
    // before the collection leaves the reader as the only holder of the old bytes. Read low byte
    // first, 1 2 3 4 gives 0x04030201; any byte of the new content would show up as 0x78.
    EXPECT_EQ(Run(R"(
        local o = Octets.fromString('\1\2\3\4')
        local r = BinaryReader.Create(o)
        o:replace(string.rep('x', 1000))
        o = nil
        collectgarbage()
        assert(r:ReadInt32() == 0x04030201))"),
              "ok");
}

} // namespace
