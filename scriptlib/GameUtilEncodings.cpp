// The encoding functions of the "GameUtil" library: UTF-16 little-endian,
// MD5 in upper-case hexadecimal, Base64 (RFC 4648, standard alphabet, with
// padding) over nettle, and zlib through the native entries.
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaException.h"
#include "resources/HexText.h"
#include "resources/TextDecoding.h"
#include "resources/ZlibWrapper.h"
#include "scriptlib/Base64Codec.h"
#include "scriptlib/GameLuaConventions.h"
#include "scriptlib/GameLuaInterface.h"
#include "util/ArgumentErrors.h"
#include "util/IOErrors.h"
#include "util/KTUtility.h"

#include <nettle/md5.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using namespace GameLuaConventions;

namespace
{

// The span only borrows the text's memory, so the string behind it must outlive every use. The
// same holds for AsText in the other direction.
std::span<const std::uint8_t> AsBytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string_view AsText(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The zlib forms: (bytes, size) -> exactly size bytes or nil. A negative size,
// or one beyond a 32-bit count, is an argument error.
int RunZlib(lua_State* L,
            std::optional<ZlibWrapper::Bytes> (*operation)(std::span<const std::uint8_t>, std::int32_t))
{
    const std::string data = RequireBytes(L, 1, "data");
    // Read as 64 bits so that the range test sees the full value. Narrowed first, 4294967297 would
    // turn into 1 and pass.
    const std::int64_t size = LuaDLL::lua_tolong(L, 2);
    if (size < 0 || size > std::numeric_limits<std::int32_t>::max())
        throw LuaArgError(2, "size must be between 0 and 2147483647");
    const std::optional<ZlibWrapper::Bytes> result =
        operation(AsBytes(data), static_cast<std::int32_t>(size));
    if (result)
        PushBytes(L, AsText(*result));
    else
        LuaDLL::lua_pushnil(L);
    return 1;
}

} // namespace

// Returns raw bytes in a Lua string, two or four for each character: "A" becomes 41 00. Zero bytes
// are common in the result, so it is pushed with its length.
int GameLuaInterface::Utf8ToUnicode(lua_State* L)
{
    const std::vector<std::uint8_t> bytes = KTUtility::Utf8ToUnicode(RequireText(L, 1, "str"));
    PushBytes(L, AsText(bytes));
    return 1;
}

int GameLuaInterface::UnicodeToUtf8(lua_State* L)
{
    const std::string bytes = RequireBytes(L, 1, "bytes");
    PushBytes(L, KTUtility::UnicodeToUtf8(AsBytes(bytes)));
    return 1;
}

// A value that is no string gives nil instead of an error. Numbers pass the test too, as Lua
// counts them as convertible to strings. The 16 digest bytes become 32 hexadecimal characters.
int GameLuaInterface::md5(lua_State* L)
{
    if (!LuaDLL::lua_isstring(L, 1))
    {
        LuaDLL::lua_pushnil(L);
        return 1;
    }
    const std::string bytes = ToBytes(L, 1);
    // The context is created on first use and kept for later calls, so two calls must not overlap.
    if (!m_md5)
        m_md5 = std::make_unique<md5_ctx>();
    // Clears what the previous call left in the shared context; without it the digest would depend
    // on earlier input.
    md5_init(m_md5.get());
    md5_update(m_md5.get(), bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    std::array<std::uint8_t, MD5_DIGEST_SIZE> digest{};
    md5_digest(m_md5.get(), digest.size(), digest.data());
    PushBytes(L, UpperHex(digest));
    return 1;
}

// Each three bytes become four characters and a shorter rest is padded: "Man" gives "TWFu", "A"
// gives "QQ==".
int GameLuaInterface::Base64Encode(lua_State* L)
{
    const std::string text = RequireText(L, 1, "text");
    PushBytes(
        L, Base64Codec::Encode(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
    return 1;
}

int GameLuaInterface::Base64Decode(lua_State* L)
{
    const std::string text = RequireText(L, 1, "text");
    std::vector<std::uint8_t> decoded;
    // Only the decoding is inside the try, so an error from the later UTF-8 step is not reported
    // as bad Base64.
    try
    {
        decoded = Base64Codec::Decode(text);
    }
    catch (const Base64Codec::Base64Error&)
    {
        throw FormatException("The input is not a valid Base-64 string.");
    }
    // The result is text decoded from UTF-8, not the raw bytes, so this function does not suit
    // binary data.
    PushBytes(L, TextDecoding::DecodeUtf8(decoded));
    return 1;
}

int GameLuaInterface::Compress(lua_State* L)
{
    return RunZlib(L, &ZlibWrapper::compress);
}

int GameLuaInterface::Uncompress(lua_State* L)
{
    return RunZlib(L, &ZlibWrapper::uncompress);
}
