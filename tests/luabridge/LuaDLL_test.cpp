// The host's gateway to Lua: text and byte conversions with their shared
// buffers and interning, the compatibility forms and the argument checks.
#include "luabridge/LuaCFunction.h"
#include "luabridge/LuaDLL.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Calls the LuaDLL functions directly on a fresh Lua state and compares what comes back with fixed
// expectations, mostly as round trips: a value is pushed, read as text, bytes or an integer, and
// compared. The text cache, the byte and name buffers and the keep-alive list belong to LuaDLL and
// not to a lua_State, so closing the state does not reset them; ClearStaticState empties the cache
// and the list. The argument checks run in functions wrapped by LuaCFunction, so a failed check
// reaches the chunk as a Lua error.
class LuaDLLForms : public ::testing::Test
{
protected:
    void SetUp() override
    {
        L = LuaDLL::luaL_newstate();
        LuaDLL::luaL_openlibs(L);
    }
    void TearDown() override { LuaDLL::lua_close(L); }

    // Pushes the value of a Lua expression.
    void Push(const std::string& expression)
    {
        // These assertions return from Push alone. After a failure the calling test is marked as
        // failed but carries on.
        ASSERT_EQ(LuaDLL::luaL_loadstring(L, "return " + expression), LUA_OK);
        ASSERT_EQ(LuaDLL::lua_pcall(L, 0, 1, 0), LUA_OK) << *LuaDLL::lua_tostring(L, -1);
    }

    // The text read back from a Lua string of these bytes.
    KTString ReadBack(const std::string& bytes)
    {
        // The explicit length lets empty strings and strings with zero bytes through unchanged.
        LuaDLL::lua_pushlstring(L, bytes.data(), static_cast<int>(bytes.size()));
        KTString text = LuaDLL::lua_tostring(L, -1);
        // Popping may free the Lua string, so the returned KTString must not depend on it; callers
        // compare its contents afterwards.
        LuaDLL::lua_pop(L, 1);
        return text;
    }

    lua_State* L = nullptr;
};

TEST_F(LuaDLLForms, ReadingValuesAsText)
{
    // The expected text of the malformed string is split into two literals because b is a hex
    // digit and would otherwise be read as part of the escape before it.
    struct Case
    {
        const char* expression;
        const char* text; // null: no text
    } const cases[] = {
        {"1.5", "1.5"},
        {"2.0", "2.0"},
        {"7", "7"},
        {"'x'", "x"},
        {"''", ""},
        {"{}", nullptr},
        {"nil", nullptr},
        {"false", nullptr},
        {"print", nullptr},
        {"'a\\xffb'", "a\xEF\xBF\xBD"
                      "b"}, // malformed UTF-8 becomes U+FFFD
    };
    for (const Case& c : cases)
    {
        Push(c.expression);
        const KTString text = LuaDLL::lua_tostring(L, -1);
        // Null and empty are different answers: the expression '' must give a text of length zero,
        // while a table, nil, false or a function gives none.
        if (c.text == nullptr)
            EXPECT_EQ(text, nullptr) << c.expression;
        else
            EXPECT_EQ(text ? *text : "<null>", c.text) << c.expression;
        LuaDLL::lua_pop(L, 1);
    }
}

TEST_F(LuaDLLForms, ShortTextsAreInternedUpTo256Utf16Units)
{
    // The limit counts UTF-16 units, not bytes. A two-byte character is one unit, so 256 of them
    // pass with 512 bytes; a character outside the BMP is two units, so 128 of them give 256 and
    // pass, while 129 give 258 and do not.
    struct Case
    {
        const char* what;
        std::string bytes;
        bool interned;
    } const cases[] = {
        {"256 ASCII characters", std::string(256, 'a'), true},
        {"257 ASCII characters", std::string(257, 'b'), false},
        {"256 two-byte characters (512 bytes)",
         []
         {
             std::string s;
             for (int i = 0; i < 256; ++i)
                 s += "\xC3\xA9";
             return s;
         }(),
         true},
        {"128 characters outside the BMP (256 units)",
         []
         {
             std::string s;
             for (int i = 0; i < 128; ++i)
                 s += "\xF0\x9F\x98\x80";
             return s;
         }(),
         true},
        {"129 characters outside the BMP (258 units)",
         []
         {
             std::string s;
             for (int i = 0; i < 129; ++i)
                 s += "\xF0\x9F\x98\x81";
             return s;
         }(),
         false},
        {"empty", "", false},
    };
    for (const Case& c : cases)
    {
        // Both results stay alive until they are compared, so equal pointers cannot come from a
        // freed and reused address.
        const KTString first = ReadBack(c.bytes);
        const KTString second = ReadBack(c.bytes);
        ASSERT_TRUE(first && second) << c.what;
        EXPECT_EQ(*first, c.bytes) << c.what;
        EXPECT_EQ(*second, c.bytes) << c.what;
        // Comparing two KTString values tests whether they are the same object. The contents were
        // already found equal above, so only interning can make this true.
        EXPECT_EQ(first == second, c.interned) << c.what;
    }
    // Held across the clearing below, so a new text for "abc" cannot land at the same address by
    // chance.
    const KTString interned = ReadBack("abc");
    EXPECT_EQ(ReadBack("abc"), interned);
    LuaDLL::ClearStaticState();
    EXPECT_NE(ReadBack("abc"), interned) << "clearing the static state empties the cache";
}

TEST_F(LuaDLLForms, BytesThroughTheSharedBuffer)
{
    // The sizes lie on both sides of 2048, the largest request that the shared buffer serves, and
    // include the empty string.
    for (const int size : {0, 5, 2048, 2049, 5000})
    {
        const std::string bytes(static_cast<std::size_t>(size), 'q');
        LuaDLL::lua_pushlstring(L, bytes.data(), size);
        // Starting from -1 shows that the call writes the length, even when it is 0.
        int length = -1;
        const std::uint8_t* data = LuaDLL::lua_tolstringWithRetLength(L, -1, length);
        ASSERT_EQ(length, size);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), length), bytes);
        // Up to the limit the pointer is the shared buffer itself, so a later read may overwrite
        // the bytes; they are therefore compared at once. An empty string also gives this pointer
        // and not null.
        EXPECT_EQ(data == LuaDLL::s_CachedByteBuffer.data(), size <= LuaDLL::s_CachedByteNum) << size;
        // This form returns a container of its own, which does not point into the shared buffer.
        const std::optional<LuaDLL::Bytes> copy = LuaDLL::lua_tolstring(L, -1);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->size(), static_cast<std::size_t>(size));
        LuaDLL::lua_pop(L, 1);
    }
    LuaDLL::lua_pushnil(L);
    int length = -1;
    // A value without bytes gives null and length 0, which keeps nil apart from an empty string.
    EXPECT_EQ(LuaDLL::lua_tolstringWithRetLength(L, -1, length), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_FALSE(LuaDLL::lua_tolstring(L, -1));
    EXPECT_EQ(LuaDLL::GetCachedByteBuffer(2048).data(), LuaDLL::s_CachedByteBuffer.data());
    EXPECT_EQ(LuaDLL::GetCachedByteBuffer(2049).size(), 2049u);
}

TEST_F(LuaDLLForms, PushedTextsAndBytes)
{
    // The explicit length 5 carries the zero byte into the text, so any cut happens in the push
    // and not while the text is made.
    LuaDLL::lua_pushstring(L, MakeKTString(std::string("ab\0cd", 5)));
    LuaDLL::lua_pushlstring(L, LuaDLL::Bytes{'a', 'b', 0, 'c', 'd'});
    EXPECT_EQ(LuaDLL::lua_rawlen(L, 1), 2) << "a text arrives cut at U+0000";
    EXPECT_EQ(LuaDLL::lua_rawlen(L, 2), 5) << "bytes keep every byte";
    // A null text is refused before anything is pushed, so the top is still 2 afterwards.
    EXPECT_THROW(LuaDLL::lua_pushstring(L, KTString()), std::invalid_argument);
    EXPECT_EQ(LuaDLL::lua_gettop(L), 2);
    LuaDLL::lua_pop(L, 0);
    EXPECT_EQ(LuaDLL::lua_gettop(L), 2);
    // A negative index counts from the top and shifts with each push: -1 means 2 here and 3 after
    // the nil. A positive index comes back unchanged.
    EXPECT_EQ(LuaDLL::lua_absindex(L, -1), 2);
    LuaDLL::lua_pushnil(L);
    EXPECT_EQ(LuaDLL::lua_absindex(L, -1), 3);
    EXPECT_EQ(LuaDLL::lua_absindex(L, 2), 2);
    EXPECT_TRUE(LuaDLL::lua_isnoneornil(L, 3));
    // Index 4 lies above the top, which counts as none. Once false is pushed there, the same index
    // holds a value that is neither none nor nil.
    EXPECT_TRUE(LuaDLL::lua_isnoneornil(L, 4));
    LuaDLL::lua_pushboolean(L, false);
    EXPECT_FALSE(LuaDLL::lua_isnoneornil(L, 4));
}

TEST_F(LuaDLLForms, NameBufferGrowsOnlyUpTo4000Bytes)
{
    LuaDLL::lua_newtable(L);
    const std::vector<char> before = LuaDLL::s_stringToUtf8_Bytes_Buffer;
    // 3999 characters and a terminating zero fill the 4000 bytes exactly.
    const std::string fits(3999, 'n');
    LuaDLL::lua_pushinteger(L, 1);
    LuaDLL::lua_setfield(L, 1, fits);
    EXPECT_EQ(LuaDLL::s_stringToUtf8_Bytes_Buffer.size(), 4000u);

    const std::string tooLong(4000, 'm');
    // Taken after the buffer has reached its full size. If the longer name made it reallocate,
    // this pointer would no longer match.
    const char* const kept = LuaDLL::s_stringToUtf8_Bytes_Buffer.data();
    LuaDLL::lua_pushinteger(L, 2);
    LuaDLL::lua_setfield(L, 1, tooLong);
    LuaDLL::lua_getfield(L, 1, tooLong);
    EXPECT_EQ(LuaDLL::lua_tointeger(L, -1), 2);
    EXPECT_EQ(LuaDLL::s_stringToUtf8_Bytes_Buffer.data(), kept);
    // Reading the first field again shows that the long name was stored under its own key and did
    // not disturb this one.
    LuaDLL::lua_getfield(L, 1, fits);
    EXPECT_EQ(LuaDLL::lua_tointeger(L, -1), 1);

    LuaDLL::lua_pushinteger(L, 3);
    LuaDLL::lua_setglobal(L, tooLong);
    LuaDLL::lua_getglobal(L, std::string(tooLong));
    EXPECT_EQ(LuaDLL::lua_tointeger(L, -1), 3);
    LuaDLL::lua_pushinteger(L, 4);
    // The length 9 covers g, the zero byte and the seven letters after it, so the cut is made by
    // lua_setglobal.
    LuaDLL::lua_setglobal(L, std::string("g\0ignored", 9));
    LuaDLL::lua_getglobal(L, "g");
    EXPECT_EQ(LuaDLL::lua_tointeger(L, -1), 4) << "a name ends at its first NUL";
}

int CheckInteger(lua_State* L)
{
    // The check truncates where standard Lua raises an error: 1.5 gives 0, and 2^32 + 1 keeps its
    // low 32 bits and gives 1.
    LuaDLL::lua_pushinteger(L, LuaDLL::luaL_checkinteger(L, 1));
    return 1;
}

int CheckString(lua_State* L)
{
    const KTString text = LuaDLL::luaL_checkstring(L, 1);
    // Tests for the one shared empty object, not merely for a text of length zero.
    LuaDLL::lua_pushboolean(L, text == EmptyKTString());
    LuaDLL::lua_pushstring(L, text);
    // The chunks choose between the two results: select(2, ...) takes the text, while tostring
    // looks at its first argument, the boolean.
    return 2;
}

int OptInt(lua_State* L)
{
    // Absent and nil both give -7. Unlike the integer check above, this one converts the string
    // '5' and raises an error for 1.5.
    LuaDLL::lua_pushinteger(L, LuaDLL::luaL_optint(L, 1, -7));
    return 1;
}

TEST_F(LuaDLLForms, ArgumentChecks)
{
    LuaDLL::lua_pushcfunction(L, LuaCFunction<&CheckInteger>);
    LuaDLL::lua_setglobal(L, "checkint");
    LuaDLL::lua_pushcfunction(L, LuaCFunction<&CheckString>);
    LuaDLL::lua_setglobal(L, "checkstring");
    LuaDLL::lua_pushcfunction(L, LuaCFunction<&OptInt>);
    LuaDLL::lua_setglobal(L, "optint");
    struct Case
    {
        const char* chunk;
        const char* result; // a value's text, or the error text
    } const cases[] = {
        {"return checkint(2.0)", "2"},
        {"return checkint(1.5)", "0"},
        {"return checkint(2^32 + 1)", "1"},
        {"return checkint(math.tointeger(2^32 + 1))", "1"},
        {"return checkint(-1)", "-1"},
        {"return checkint('3')", "bad argument #1 to 'checkint' (number expected, got string)"},
        {"return checkint(nil)", "bad argument #1 to 'checkint' (number expected, got nil)"},
        {"return select(2, checkstring(''))", ""},
        {"return tostring(checkstring(''))", "true"},
        {"return select(2, checkstring(12))", "12"},
        {"return checkstring(nil)", "bad argument #1 to 'checkstring' (string expected, got nil)"},
        {"return optint()", "-7"},
        {"return optint(nil)", "-7"},
        {"return optint('5')", "5"},
        {"return optint(1.5)", "bad argument #1 to 'optint' (number has no integer representation)"},
        {"return optint({})", "bad argument #1 to 'optint' (number expected, got table)"},
    };
    for (const Case& c : cases)
    {
        std::string result;
        if (LuaDLL::luaL_dostring(L, c.chunk) == LUA_OK)
            result = *LuaDLL::lua_tostring(L, -1);
        else
        {
            result = *LuaDLL::lua_tostring(L, -1);
            // Drops the chunk position, which differs for each source text. The match starts at
            // the colon, so adding 2 skips the colon and the space.
            const std::size_t prefix = result.find(": bad argument");
            if (prefix != std::string::npos)
                result = result.substr(prefix + 2);
        }
        EXPECT_EQ(result, c.result) << c.chunk;
        // Clears the stack whatever number of values the chunk returned.
        LuaDLL::lua_settop(L, 0);
    }
}

// Serves only as an address to hand over; the test does not call it.
int Noop(lua_State*)
{
    return 0;
}

TEST_F(LuaDLLForms, KeepAliveListRecordsEachHandOver)
{
    // Earlier tests in the same process may have filled the list, so it is emptied before
    // counting.
    LuaDLL::ClearStaticState();
    LuaDLL::lua_pushcfunction_keepref(L, Noop);
    LuaDLL::lua_pushcfunction_keepref(L, Noop);
    LuaDLL::lua_atpanic_keepref(L, Noop);
    // Two pushes and one panic handler make three entries: the same function is recorded again
    // each time and duplicates are not merged.
    EXPECT_EQ(LuaDLL::s_CFunctionRefList.size(), 3u);
    LuaDLL::ClearStaticState();
    EXPECT_TRUE(LuaDLL::s_CFunctionRefList.empty());
    // The call is expected to throw, not to write through the null buffer.
    EXPECT_THROW(LuaDLL::luaL_addchar(nullptr, 'x'), std::logic_error);
}

} // namespace
