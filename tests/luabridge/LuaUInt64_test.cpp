// 64-bit integers: the 8-byte form at 0, -1 and the limits, its arithmetic
// and conversions, short input, and the handle that the general pusher
// makes of a 64-bit value.
#include "BridgeFixture.h"
#include "luabridge/LuaUInt64.h"
#include "util/ArgumentErrors.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace
{

using I64 = std::numeric_limits<std::int64_t>;
using U64 = std::numeric_limits<std::uint64_t>;

// Converts 64-bit integers to their 8-byte form and back, through text, doubles, 32-bit halves and
// bit operations, and then passes them through a Lua state. The lowest byte comes first, and
// signed and unsigned values use the same bytes, so only the class that reads a form decides its
// sign. Form builds the expected bytes from a list in memory order, and its callers give all
// eight. The last test needs the bridge fixture, while the others work on plain values.
Int64Bytes Form(std::initializer_list<int> bytes)
{
    Int64Bytes form{};
    std::size_t i = 0;
    for (const int b : bytes)
        form[i++] = static_cast<std::uint8_t>(b);
    return form;
}

TEST(LuaInt64Form, SignedValuesRoundTripThroughEightBytes)
{
    struct Case
    {
        std::int64_t value;
        Int64Bytes bytes;
        const char* text;
    };
    // The last row shows the byte order: 0x0102030405060708 has 08 as its lowest byte, so the form
    // starts with 8 and ends with 1. In the row of the minimum only the sign bit is set, which is
    // the 0x80 in the last byte.
    const Case cases[] = {
        {0, Form({0, 0, 0, 0, 0, 0, 0, 0}), "0"},
        {-1, Form({255, 255, 255, 255, 255, 255, 255, 255}), "-1"},
        {I64::min(), Form({0, 0, 0, 0, 0, 0, 0, 0x80}), "-9223372036854775808"},
        {I64::max(), Form({255, 255, 255, 255, 255, 255, 255, 0x7F}), "9223372036854775807"},
        {0x0102030405060708, Form({8, 7, 6, 5, 4, 3, 2, 1}), "72623859790382856"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(LuaInt64::Int64ToBytes(c.value), c.bytes) << c.text;
        EXPECT_EQ(LuaInt64::BytesToInt64(c.bytes), c.value) << c.text;
        EXPECT_EQ(LuaInt64::ToString(c.bytes), c.text);
        EXPECT_EQ(LuaInt64::FromString(c.text), c.bytes) << c.text;
    }
    // -1 and 2^64 - 1 share their form.
    EXPECT_EQ(LuaInt64::Int64ToBytes(-1), LuaUInt64::UInt64ToBytes(U64::max()));
}

TEST(LuaInt64Form, UnsignedValuesAndConversions)
{
    EXPECT_EQ(LuaUInt64::ToString(LuaUInt64::UInt64ToBytes(U64::max())), "18446744073709551615");
    EXPECT_EQ(LuaUInt64::BytesToUInt64(LuaUInt64::UInt64ToBytes(0)), 0u);
    // The first argument is the high half and the second the low one: 1 * 2^32 + 2 = 4294967298,
    // with the 2 in the first four bytes.
    EXPECT_EQ(LuaUInt64::Make(1, 2), Form({2, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(LuaInt64::Make(1, -1), Form({255, 255, 255, 255, 1, 0, 0, 0})); // low half not sign extended
    EXPECT_EQ(LuaInt64::Make(-1, 0), Form({0, 0, 0, 0, 255, 255, 255, 255}));

    struct ParseCase
    {
        const char* text;
        std::uint64_t value;
    };
    // Surrounding spaces and a plus sign are accepted. Trailing letters, empty text, a minus sign
    // and 2^64, which is one too large, all give 0, so a caller can't tell a failed parse from a
    // real zero.
    for (const ParseCase c :
         {ParseCase{"123", 123}, ParseCase{" 42 ", 42}, ParseCase{"+7", 7}, ParseCase{"abc", 0},
          ParseCase{"12x", 0}, ParseCase{"", 0}, ParseCase{"-1", 0}, ParseCase{"18446744073709551616", 0},
          ParseCase{"18446744073709551615", U64::max()}})
        EXPECT_EQ(LuaUInt64::BytesToUInt64(LuaUInt64::FromString(c.text)), c.value) << c.text;
    EXPECT_EQ(LuaInt64::BytesToInt64(LuaInt64::FromString("-42")), -42);
    // 2^63 is one above the signed maximum. Text out of range becomes 0, whereas FromDouble below
    // goes to the nearest limit.
    EXPECT_EQ(LuaInt64::BytesToInt64(LuaInt64::FromString("9223372036854775808")), 0);

    struct DoubleCase
    {
        double value;
        std::uint64_t unsignedValue;
        std::int64_t signedValue;
    };
    // Fractions are cut toward zero, so -1.9 becomes -1, whose bytes read unsigned are 2^64 - 1.
    // Values too large stop at the limit of the type, values too small at the signed minimum in
    // both classes, and NaN gives 0. The last literal is 2^53 + 1, which a double can't hold, so
    // it is already 2^53 before the call.
    const DoubleCase doubles[] = {
        {1.9, 1, 1},
        {-1.9, U64::max(), -1},
        {-1.0, U64::max(), -1},
        {1e30, U64::max(), I64::max()},
        {-1e30, static_cast<std::uint64_t>(I64::min()), I64::min()},
        {std::nan(""), 0, 0},
        {9007199254740993.0, 9007199254740992u, 9007199254740992},
    };
    for (const DoubleCase& c : doubles)
    {
        EXPECT_EQ(LuaUInt64::BytesToUInt64(LuaUInt64::FromDouble(c.value)), c.unsignedValue) << c.value;
        EXPECT_EQ(LuaInt64::BytesToInt64(LuaInt64::FromDouble(c.value)), c.signedValue) << c.value;
    }
    // 2^64 - 1 has no exact double and rounds up to 2^64.
    EXPECT_EQ(LuaUInt64::ToDouble(LuaUInt64::UInt64ToBytes(U64::max())), 18446744073709551616.0);
    EXPECT_EQ(LuaInt64::ToDouble(LuaInt64::Int64ToBytes(-5)), -5.0);

    // By hex digits the operands are F,0,F,0 and 0,F,F,0. They share only the third digit, which
    // And keeps and Xor drops.
    const Int64Bytes a = LuaUInt64::UInt64ToBytes(0xF0F0);
    const Int64Bytes b = LuaUInt64::UInt64ToBytes(0x0FF0);
    EXPECT_EQ(LuaUInt64::BytesToUInt64(LuaUInt64::And(a, b)), 0x00F0u);
    EXPECT_EQ(LuaUInt64::BytesToUInt64(LuaUInt64::Or(a, b)), 0xFFF0u);
    EXPECT_EQ(LuaUInt64::BytesToUInt64(LuaUInt64::Xor(a, b)), 0xFF00u);
    EXPECT_EQ(LuaInt64::BytesToInt64(LuaInt64::Not(LuaInt64::Int64ToBytes(0))), -1);
}

TEST(LuaInt64Form, TheFirstEightBytesAreReadAndFewerFail)
{
    // The two trailing nines must not affect the value, which comes from the first eight bytes
    // alone.
    const std::vector<std::uint8_t> longer{1, 0, 0, 0, 0, 0, 0, 0, 9, 9};
    EXPECT_EQ(LuaUInt64::BytesToUInt64(longer), 1u);
    const std::vector<std::uint8_t> shorter{1, 2, 3, 4, 5, 6, 7};
    EXPECT_THROW(LuaUInt64::BytesToUInt64(shorter), ArgumentException);
    EXPECT_THROW(LuaInt64::BytesToInt64({}), ArgumentException);
    // The bit operations check the length of their operand as well, not just the readers.
    EXPECT_THROW(LuaUInt64::Not(shorter), ArgumentException);
}

class Int64Handles : public BridgeFixture
{
};

TEST_F(Int64Handles, SixtyFourBitValuesCrossAsHandlesAndAsEightByteStrings)
{
    for (const std::int64_t value : {std::int64_t{0}, std::int64_t{-1}, I64::min(), I64::max()})
    {
        LuaStatic::AddValue(L, value);
        // The value crosses as userdata rather than as a Lua number; a Lua float could not hold
        // the signed maximum exactly.
        EXPECT_EQ(LuaDLL::lua_type(L, -1), LUA_TUSERDATA);
        EXPECT_EQ(*LuaStatic::GetValue(L, -1).TryGetBoxed<std::int64_t>(), value);
        EXPECT_EQ(LuaStatic::CheckObj<std::int64_t>(L, -1), value);
        LuaDLL::lua_pop(L, 1);

        const Int64Bytes form = LuaInt64::Int64ToBytes(value);
        // The length is passed explicitly because the form may contain zero bytes: for the value 0
        // a C string would end at once.
        LuaDLL::lua_pushlstring(L, form.data(), 8);
        int length = 0;
        const std::uint8_t* bytes = LuaDLL::lua_tolstringWithRetLength(L, -1, length);
        // The span below covers eight bytes, so the length has to be settled first.
        ASSERT_EQ(length, 8);
        // The bytes belong to the Lua string, so they are read while it is still on the stack.
        EXPECT_EQ(LuaInt64::BytesToInt64(std::span<const std::uint8_t>(bytes, 8)), value);
        LuaDLL::lua_pop(L, 1);
    }
    // These are the same 64 bits as -1 above, but the boxed type keeps the value unsigned.
    LuaStatic::AddValue(L, U64::max());
    EXPECT_EQ(*LuaStatic::GetValue(L, -1).TryGetBoxed<std::uint64_t>(), U64::max());
    LuaDLL::lua_pop(L, 1);
}

} // namespace
