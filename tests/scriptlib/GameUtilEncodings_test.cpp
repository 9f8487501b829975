// The encoding functions of "GameUtil": the RFC 4648 Base64 vectors and the
// refusal of malformed Base64, MD5 in upper case (the empty string included),
// UTF-16 little-endian, the zlib forms with their stated sizes, and binary
// input given as a ByteArray.
#include "luabridge/ByteArray.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "luabridge/LuaStringToTypeMapper.h"
#include "luabridge/Lua_Register.h"
#include "scriptlib/GameLuaInterface.h"
#include "support/GameUtilState.h"

#include <gmock/gmock.h>

#include <memory>
#include <string>

using ::testing::HasSubstr;

namespace
{

// Feeds text and binary data through the "GameUtil" encoders in Lua and compares the results with
// known values or with the round trip. The first fixture uses a plain Lua state that it closes
// itself, which is enough for strings and numbers. The second one goes through wLua::L and
// registers the ByteArray type, so that host objects can be passed as input. Both call
// ClearStaticState at the end because the MD5 hasher is a static that outlives the Lua state.
class GameUtilEncodings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_L = NewGameUtilState();
        Run("G = GameUtil");
    }
    void TearDown() override
    {
        LuaDLL::lua_close(m_L);
        GameLuaInterface::ClearStaticState();
    }

    std::string Run(const std::string& chunk) { return LuaRun(m_L, chunk); }
    // The results of an expression as text, joined by ",".
    std::string Eval(const std::string& expression) { return EvalGameUtilExpression(m_L, expression); }

    lua_State* m_L = nullptr;
};

TEST_F(GameUtilEncodings, Base64FollowsTheRfc4648Vectors)
{
    // Three bytes become four characters, and the lengths 0 to 6 cover each possible remainder
    // twice or more. For "f" the bits 01100110 split into 011001 and 100000, which are 25 and 32,
    // so Z and g, and "==" fills the group up to four.
    const struct
    {
        const char* text;
        const char* base64;
    } vectors[] = {{"", ""},
                   {"f", "Zg=="},
                   {"fo", "Zm8="},
                   {"foo", "Zm9v"},
                   {"foob", "Zm9vYg=="},
                   {"fooba", "Zm9vYmE="},
                   {"foobar", "Zm9vYmFy"}};
    for (const auto& v : vectors)
    {
        EXPECT_EQ(Eval(std::string("G.Base64Encode('") + v.text + "')"), v.base64) << v.text;
        EXPECT_EQ(Eval(std::string("G.Base64Decode('") + v.base64 + "')"), v.text) << v.base64;
    }
    // The doubled backslashes leave the escapes to Lua, which turns them into the two UTF-8 bytes
    // of one accented letter. A number is encoded as its decimal text, here "12".
    EXPECT_EQ(Eval("G.Base64Encode('\\xC3\\xA9') == 'w6k=', G.Base64Encode(12)"), "true,MTI=");
    // '/w==' stands for the single byte 0xFF, which is not valid UTF-8 and so comes back as the
    // replacement character U+FFFD, the bytes EF BF BD. Decoding to text therefore does not
    // preserve arbitrary binary data.
    EXPECT_EQ(Eval("G.Base64Decode('/w==') == '\\xEF\\xBF\\xBD'"), "true") << "bytes read as UTF-8 text";
}

TEST_F(GameUtilEncodings, MalformedBase64IsAnError)
{
    // Missing padding is not filled in: "Zg" fails although "Zg==" is fine. "Zg==Zg==" has a valid
    // length of 8, but its padding stands in the middle, where only data may be.
    for (const char* bad : {"Zg", "Zg=", "Z", "Zm9v!", "Zg==Zg==", "Zm9=v"})
        EXPECT_THAT(Run(std::string("G.Base64Decode('") + bad + "')"),
                    HasSubstr("not a valid Base-64 string"))
            << bad;
    EXPECT_THAT(Run("G.Base64Decode(nil)"), HasSubstr("ArgumentNullException"));
    EXPECT_THAT(Run("G.Base64Encode()"), HasSubstr("ArgumentNullException"));
}

TEST_F(GameUtilEncodings, Md5IsUpperCaseHexOrNil)
{
    // The argument is Lua source text. The row with the zero byte shows that the length is
    // respected, since its digest differs from the empty string's. Values that are neither text
    // nor number give nil here, while the Base64 functions raise an error for nil.
    const struct
    {
        const char* argument;
        const char* digest;
    } cases[] = {
        {"''", "D41D8CD98F00B204E9800998ECF8427E"},
        {"'abc'", "900150983CD24FB0D6963F7D28E17F72"},
        {"123", "202CB962AC59075B964B07152D234B70"}, // the number's decimal text
        {"'\\0'", "93B885ADFE0DA089CDF634904FD59F71"},
        {"nil", "nil"},
        {"{}", "nil"},
        {"true", "nil"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(std::string("G.md5(") + c.argument + ")"), c.digest) << c.argument;
    // The earlier calls created the hasher and left it in the static. After the reset it must be
    // made anew on demand, with the same digest as before.
    EXPECT_NE(GameLuaInterface::m_md5, nullptr) << "the hasher is kept";
    GameLuaInterface::ClearStaticState();
    EXPECT_EQ(GameLuaInterface::m_md5, nullptr);
    EXPECT_EQ(Eval("G.md5('abc')"), "900150983CD24FB0D6963F7D28E17F72") << "a new hasher after the reset";
}

TEST_F(GameUtilEncodings, Utf16LittleEndianBothWays)
{
    // The low byte of each unit comes first, so 'A' is 41 00. U+1F600 lies beyond 16 bits and has
    // to survive the trip as a surrogate pair. The last line keeps a leading byte order mark as
    // U+FEFF instead of dropping it; Lua's \x takes exactly two digits, so the A after FE is a
    // letter.
    EXPECT_EQ(Run("assert(G.Utf8ToUnicode('AB') == 'A\\0B\\0')"
                  "assert(G.Utf8ToUnicode('') == '')"
                  "assert(G.UnicodeToUtf8('A\\0B\\0') == 'AB')"
                  "assert(G.UnicodeToUtf8(G.Utf8ToUnicode('\\u{1F600}x')) == '\\u{1F600}x')"
                  "assert(G.UnicodeToUtf8('\\xFF\\xFEA\\0') == '\\u{FEFF}A')"),
              "ok");
    EXPECT_THAT(Run("G.Utf8ToUnicode(nil)"), HasSubstr("ArgumentNullException"));
    EXPECT_THAT(Run("G.UnicodeToUtf8({})"), HasSubstr("ArgumentNullException"));
}

TEST_F(GameUtilEncodings, ZlibFormsReturnExactlyTheStatedSize)
{
    // The data is 8 * 500 = 4000 bytes and repeats so much that its stream fits well within 200.
    // The rest of the 200 bytes is filled with zeros.
    ASSERT_EQ(Run("data = string.rep('abcdefgh', 500) packed = G.Compress(data, 200)"), "ok");
    EXPECT_EQ(Eval("#packed, G.Uncompress(packed, #data) == data"), "200,true")
        << "zeros behind the stream do not disturb it";
    // Four bytes cannot hold even the header and checksum of a zlib stream, which take six. In the
    // other direction, 3999 bytes of room for 4000 gives nil and not a shortened text.
    EXPECT_EQ(Eval("G.Compress(data, 4), G.Uncompress(packed, #data - 1)"), "nil,nil") << "too small: none";
    EXPECT_EQ(Eval("G.Uncompress(packed, #data + 3) == data .. '\\0\\0\\0'"), "true") << "too large: zeros";
    EXPECT_EQ(Eval("G.Uncompress('not a zlib stream', 100)"), "nil");
    // An empty input still makes a stream of 8 bytes: 2 of header, 2 for an empty block and 4 of
    // checksum, so the stated size fits exactly. The text ends in a comma because the second
    // result is the empty string.
    EXPECT_EQ(Eval("#G.Compress('', 8), G.Uncompress(G.Compress('', 8), 0)"), "8,");
    // 2^31 is one more than the largest signed 32-bit value, 2147483647. Such sizes and negative
    // ones are argument errors, unlike a size that is merely too small.
    for (const char* call : {"G.Compress(data, -1)", "G.Uncompress(packed, -5)", "G.Compress(data, 2^31)"})
        EXPECT_THAT(Run(call), HasSubstr("bad argument #2")) << call;
    EXPECT_THAT(Run("G.Compress(nil, 10)"), HasSubstr("ArgumentNullException"));
}

// Binary input takes a ByteArray as well as a Lua string, as the binding's
// byte reader does.
class GameUtilBinaryInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wLua::L = std::make_unique<LuaState>();
        m_L = wLua::L->L();
        LuaStatic::MakeObjectReferenceTable(m_L);
        // Static, so that the lambda below can use the array without capturing it. These two types
        // are all that the tests need from the registration.
        static const HostType* const types[] = {&TypeOf<HostObject>(), &TypeOf<ByteArray>()};
        LuaProtectedCall(m_L, 0, 0,
                         [](lua_State* L)
                         {
                             Lua_Register::Initialize(L, types);
                             GameLuaInterface::Register(L);
                             return 0;
                         });
        LuaStringToTypeMapper::FinishAddingClassType();
        Run("G = GameUtil");
    }
    void TearDown() override
    {
        wLua::L.reset();
        LuaStatic::Clear();
        LuaStringToTypeMapper::Clear();
        GameLuaInterface::ClearStaticState();
    }

    std::string Run(const std::string& chunk) { return LuaRun(m_L, chunk); }
    std::string Eval(const std::string& expression) { return EvalGameUtilExpression(m_L, expression); }
    // Sets the global name to a ByteArray of the bytes.
    void SetByteArray(const char* name, const LuaDLL::Bytes& bytes)
    {
        // The array is created in place and no reference is kept here, so its lifetime is left to
        // the binding.
        LuaStatic::AddSceneObject2Lua(m_L, std::make_shared<ByteArray>(bytes));
        LuaDLL::lua_setglobal(m_L, name);
    }
    // The bytes of the Lua global name, exactly.
    LuaDLL::Bytes GlobalBytes(const char* name)
    {
        LuaDLL::lua_getglobal(m_L, name);
        // The bytes are copied before the pop, since the stack slot is what surely keeps a Lua
        // string from being collected.
        const LuaDLL::Bytes bytes = *LuaDLL::lua_tolstring(m_L, -1);
        LuaDLL::lua_pop(m_L, 1);
        return bytes;
    }

    lua_State* m_L = nullptr;
};

TEST_F(GameUtilBinaryInput, ByteArraysAreReadLikeStrings)
{
    SetByteArray("utf16", LuaDLL::Bytes{'A', 0, 'B', 0});
    SetByteArray("empty", {});
    ASSERT_EQ(Run("data = string.rep('abcdefgh', 500) packed = G.Compress(data, 200)"), "ok");
    // Both arrays are made from the exact bytes of the Lua globals, so the string form's results
    // serve as the expected values.
    SetByteArray("dataArray", GlobalBytes("data"));
    SetByteArray("packedArray", GlobalBytes("packed"));
    // An array without bytes counts as empty text and gives "", not the null error that a missing
    // argument raises.
    const struct
    {
        const char* expression;
        const char* result;
    } cases[] = {
        {"G.UnicodeToUtf8(utf16)", "AB"},
        {"G.UnicodeToUtf8(empty)", ""},
        {"G.Compress(dataArray, 200) == packed", "true"},
        {"G.Uncompress(packedArray, #data) == data", "true"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.expression), c.result) << c.expression;
}

} // namespace
