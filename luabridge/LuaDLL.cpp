// The text forms, checks and buffers of the host's gateway to Lua.
#include "luabridge/LuaDLL.h"

#include "util/ArgumentErrors.h"
#include "util/IOErrors.h"
#include "util/UTF8StringUtility.h"

#include <cstring>
#include <stdexcept>

namespace
{

// Bridges C++ strings and Lua's zero-terminated C interface. Names go in through a shared buffer
// or, when too long for it, through a copy or a pushed Lua string; text comes back decoded, as
// owned bytes, or as a pointer into a cached byte buffer. Failed argument checks throw C++
// exceptions instead of raising Lua errors, so destructors run before LuaPendingError raises the
// error. The buffers are static members of LuaDLL, so a result that points into one holds only
// until its next use.
std::string_view CutAtNul(std::string_view name)
{
    const std::size_t nul = name.find('\0');
    return nul == std::string_view::npos ? name : name.substr(0, nul);
}

// The name, up to its first NUL, zero-terminated in the shared name buffer;
// null when it needs more than the buffer may grow to.
const char* NameBytes(std::string_view name)
{
    // Lua stops reading a C string at the first NUL, so the size test below counts only the bytes
    // that matter.
    name = CutAtNul(name);
    // The extra one is the terminating zero: the longest name that fits has MaxBufSize - 1 bytes.
    if (name.size() + 1 > UTF8StringUtility::MaxBufSize)
        return nullptr;
    return UTF8StringUtility::stringToUtf8NullEndBytes(name, LuaDLL::s_stringToUtf8_Bytes_Buffer).Data();
}

// Calls f with the name as a zero-terminated text: from the shared name
// buffer, or from a copy when it is too long for it.
template <class F> auto WithCName(std::string_view name, F f)
{
    if (const char* bytes = NameBytes(name))
        return f(bytes);
    // The copy lives only until f returns, so f must not keep the pointer. It is not cut at a NUL,
    // but Lua stops reading there, which gives the same name as the buffer route.
    const std::string copy(name);
    return f(copy.c_str());
}

// Pushes a name too long for the shared buffer as a Lua string, so that no
// temporary array is held across the table access that follows.
void PushLongName(lua_State* L, std::string_view name)
{
    // lua_pushlstring would keep a NUL and what follows it, and so look up a different key than
    // the short route does.
    name = CutAtNul(name);
    ::lua_pushlstring(L, name.data(), name.size());
}

// format with {0}, {1}, ... replaced by args; "{{" and "}}" stand for braces.
std::string FormatNumbered(std::string_view format, std::initializer_list<std::string_view> args)
{
    std::string text;
    for (std::size_t i = 0; i < format.size(); ++i)
    {
        const char c = format[i];
        // Doubled braces are tested before placeholders, so "{{0}}" gives the text "{0}" and uses
        // no argument.
        if ((c == '{' || c == '}') && i + 1 < format.size() && format[i + 1] == c)
        {
            text += c;
            ++i;
            continue;
        }
        // A single closing brace also lands here and is copied as it is.
        if (c != '{')
        {
            text += c;
            continue;
        }
        std::size_t end = i + 1;
        std::size_t index = 0;
        while (end < format.size() && format[end] >= '0' && format[end] <= '9')
            index = index * 10 + static_cast<std::size_t>(format[end++] - '0');
        // Rejects "{}", "{a}", an unclosed "{1" and an index past the arguments, such as "{2}"
        // with two of them.
        if (end == i + 1 || end >= format.size() || format[end] != '}' || index >= args.size())
            throw FormatException(
                "Index (zero based) must be greater than or equal to zero and less than the "
                "size of the argument list.");
        text += args.begin()[index];
        // Moves to the closing brace; the loop's own step then passes it. In "{12}" at 0, end is 3
        // and reading goes on at 4.
        i = end;
    }
    return text;
}

// The position text that luaL_where(L, 1) gives.
std::string Where(lua_State* L)
{
    ::luaL_where(L, 1);
    std::size_t length = 0;
    const char* where = ::lua_tolstring(L, -1, &length);
    // Copied before the pop, because Lua may free the string once it is off the stack.
    std::string text(where, length);
    LuaDLL::lua_pop(L, 1);
    return text;
}

// lua_tostring, readUtf8NullEndString and luaL_checkstring all decode here, sharing one character
// buffer and one string cache. ClearStaticState empties that cache.
KTString Decode(const char* bytes, std::size_t length)
{
    return UTF8StringUtility::UTF8GetString(std::string_view(bytes, length),
                                            LuaDLL::s_UTF8GetString_Chars_buffer,
                                            &LuaDLL::s_Utf8BytesStringCache);
}

// The result points into a buffer owned by LuaDLL: the caller must not free it and must use it
// before the next GetCachedByteBuffer request.
const std::uint8_t* CopyToCachedBuffer(const char* bytes, std::size_t length, int& outLength)
{
    std::span<std::uint8_t> buffer = LuaDLL::GetCachedByteBuffer(static_cast<int>(length));
    if (length > 0)
        std::memcpy(buffer.data(), bytes, length);
    outLength = static_cast<int>(length);
    return buffer.data();
}

} // namespace

void LuaDLL::lua_pushstring(lua_State* L, const KTString& text)
{
    // Lua's own lua_pushstring would turn a null pointer into nil, so a null text is refused here
    // instead.
    if (!text)
        throw ArgumentNullException("str");
    ::lua_pushstring(L, text->c_str());
}

void LuaDLL::lua_pushfstring_kesvo(lua_State* L, std::string_view format,
                                   std::initializer_list<std::string_view> args)
{
    const std::string text = FormatNumbered(format, args);
    ::lua_pushlstring(L, text.data(), text.size());
}

KTString LuaDLL::lua_tostring(lua_State* L, int index)
{
    std::size_t length = 0;
    // Gives null for anything but a string or a number. A number is changed to a string in its
    // stack slot, which would confuse lua_next if the slot holds a traversal key.
    const char* bytes = ::lua_tolstring(L, index, &length);
    if (bytes == nullptr)
        return nullptr;
    return Decode(bytes, length);
}

std::optional<LuaDLL::Bytes> LuaDLL::lua_tolstring(lua_State* L, int index)
{
    std::size_t length = 0;
    const char* bytes = ::lua_tolstring(L, index, &length);
    if (bytes == nullptr)
        return std::nullopt;
    const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes);
    // An owned copy, so it outlives the stack slot. An empty Lua string gives an empty vector, not
    // nullopt.
    return Bytes(begin, begin + length);
}

const std::uint8_t* LuaDLL::lua_tolstringWithRetLength(lua_State* L, int index, int& length)
{
    std::size_t size = 0;
    const char* bytes = ::lua_tolstring(L, index, &size);
    // Set before the null test, so the caller reads 0 when there is no string.
    length = 0;
    if (bytes == nullptr)
        return nullptr;
    return CopyToCachedBuffer(bytes, size, length);
}

KTString LuaDLL::readUtf8NullEndString(const char* bytes)
{
    if (bytes == nullptr)
        return nullptr;
    return Decode(bytes, std::strlen(bytes));
}

void LuaDLL::lua_getfield(lua_State* L, int index, std::string_view name)
{
    if (const char* bytes = NameBytes(name))
    {
        ::lua_getfield(L, index, bytes);
        return;
    }
    // Pushing the key shifts relative indices: with three values on the stack, -1 means slot 3 now
    // but the key in slot 4 afterwards.
    index = ::lua_absindex(L, index);
    PushLongName(L, name);
    ::lua_gettable(L, index);
}

void LuaDLL::lua_setfield(lua_State* L, int index, std::string_view name)
{
    if (const char* bytes = NameBytes(name))
    {
        ::lua_setfield(L, index, bytes);
        return;
    }
    index = ::lua_absindex(L, index);
    PushLongName(L, name);
    // The value was on top before the key was pushed. lua_settable wants the key below the value
    // and pops both, which leaves the stack as the short route does.
    lua_insert(L, -2);
    ::lua_settable(L, index);
}

void LuaDLL::lua_getglobal(lua_State* L, std::string_view name)
{
    if (const char* bytes = NameBytes(name))
    {
        ::lua_getglobal(L, bytes);
        return;
    }
    lua_pushglobaltable(L);
    PushLongName(L, name);
    ::lua_gettable(L, -2);
    // Drops the globals table from under the result, so that one value is left, as on the short
    // route.
    lua_remove(L, -2);
}

void LuaDLL::lua_setglobal(lua_State* L, std::string_view name)
{
    if (const char* bytes = NameBytes(name))
    {
        ::lua_setglobal(L, bytes);
        return;
    }
    lua_pushglobaltable(L);
    // With value v and globals G, the stack goes from v, G to G, v, then G, v, name, and finally
    // G, name, v. lua_settable takes the upper two and the last pop removes G.
    lua_insert(L, -2);
    PushLongName(L, name);
    lua_insert(L, -2);
    ::lua_settable(L, -3);
    lua_pop(L, 1);
}

void LuaDLL::luaL_argerror(lua_State*, int narg, std::string_view message)
{
    throw LuaArgError(narg, std::string(message));
}

// Carries only the expected type's name. The ExpectedType kind makes LuaPendingError::Raise choose
// the native luaL_typerror, which looks up the actual type at that point.
void LuaDLL::luaL_typerror(lua_State*, int narg, std::string_view tname)
{
    throw LuaArgError(narg, std::string(tname), LuaArgError::Kind::ExpectedType);
}

void LuaDLL::luaL_error_kesvo(lua_State* L, std::string_view format,
                              std::initializer_list<std::string_view> args)
{
    // The position goes in front now, because the later raise passes the text of a LuaFixedError
    // on unchanged.
    throw LuaFixedError(Where(L) + FormatNumbered(format, args));
}

void LuaDLL::luaL_checktype(lua_State* L, int narg, int type)
{
    // Compares the exact type with no conversion: the string "5" fails a check for LUA_TNUMBER.
    if (::lua_type(L, narg) != type)
        luaL_typerror(L, narg, ::lua_typename(L, type));
}

void LuaDLL::luaL_checkany(lua_State* L, int narg)
{
    // An explicit nil passes; only a missing argument fails.
    if (::lua_type(L, narg) == LUA_TNONE)
        luaL_argerror(L, narg, "value expected");
}

void LuaDLL::luaL_checkstack(lua_State* L, int size, std::string_view message)
{
    // The native lua_checkstack reports failure by returning 0 instead of raising, which leaves
    // room to throw. With the message "too many results" the text ends in "stack overflow (too
    // many results)".
    if (::lua_checkstack(L, size))
        return;
    std::string text = Where(L) + "stack overflow";
    if (!message.empty())
        text.append(" (").append(message).append(")");
    throw LuaFixedError(text);
}

double LuaDLL::luaL_checknumber(lua_State* L, int narg)
{
    int isnum = 0;
    // Numeric strings convert too, so "10" gives 10. The flag is needed because a failed
    // conversion also returns 0.
    const double value = ::lua_tonumberx(L, narg, &isnum);
    if (!isnum)
        luaL_typerror(L, narg, "number");
    return value;
}

const char* LuaDLL::luaL_checklstring(lua_State* L, int narg, std::size_t* length)
{
    // The pointer belongs to Lua and is good only while the string stays on the stack. The length
    // pointer may be null.
    const char* bytes = ::lua_tolstring(L, narg, length);
    if (bytes == nullptr)
        luaL_typerror(L, narg, "string");
    return bytes;
}

void* LuaDLL::luaL_checkudata(lua_State* L, int narg, std::string_view tname)
{
    const std::string name(tname);
    // Gives null both for a value that is not a userdata and for one with another metatable; both
    // end in the same type error.
    void* p = ::luaL_testudata(L, narg, name.c_str());
    if (p == nullptr)
        luaL_typerror(L, narg, name);
    return p;
}

std::int32_t LuaDLL::luaL_optinteger(lua_State* L, int narg, std::int32_t def)
{
    if (lua_isnoneornil(L, narg))
        return def;
    int isnum = 0;
    const lua_Integer value = ::lua_tointegerx(L, narg, &isnum);
    if (!isnum)
    {
        // Separates two failures: 3.5 is a number without an integer form, while "abc" is no
        // number at all. 2.0 does not get here, as it converts to 2.
        if (::lua_isnumber(L, narg))
            luaL_argerror(L, narg, "number has no integer representation");
        luaL_typerror(L, narg, "number");
    }
    // Keeps the low 32 bits without a range error: 4294967297 becomes 1 and 4294967295 becomes -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

double LuaDLL::luaL_optnumber(lua_State* L, int narg, double def)
{
    return lua_isnoneornil(L, narg) ? def : luaL_checknumber(L, narg);
}

KTString LuaDLL::luaL_checkstring(lua_State* L, int narg)
{
    std::size_t length = 0;
    const char* bytes = luaL_checklstring(L, narg, &length);
    if (length == 0)
        return EmptyKTString();
    return Decode(bytes, length);
}

LuaDLL::Bytes LuaDLL::luaL_checklstring(lua_State* L, int narg)
{
    std::size_t length = 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(luaL_checklstring(L, narg, &length));
    return Bytes(bytes, bytes + length);
}

// Fills the same cached buffer as lua_tolstringWithRetLength, but a wrong argument throws instead
// of giving null.
const std::uint8_t* LuaDLL::LuaL_checklstringWithRetLength(lua_State* L, int narg, int& length)
{
    std::size_t size = 0;
    const char* bytes = luaL_checklstring(L, narg, &size);
    return CopyToCachedBuffer(bytes, size, length);
}

// Returns 0 and pushes nothing when the object has no such metamethod; otherwise returns 1 with
// the call's result on the stack.
int LuaDLL::luaL_callmeta(lua_State* L, int obj, std::string_view event)
{
    return WithCName(event, [&](const char* name) { return ::luaL_callmeta(L, obj, name); });
}

int LuaDLL::luaL_getmetafield(lua_State* L, int obj, std::string_view event)
{
    const std::string name(event);
    return ::luaL_getmetafield(L, obj, name.c_str());
}

int LuaDLL::luaL_newmetatable(lua_State* L, std::string_view tname)
{
    // Returns 0 if the registry already has this name. The table stored under it is pushed in both
    // cases.
    return WithCName(tname, [&](const char* name) { return ::luaL_newmetatable(L, name); });
}

KTString LuaDLL::luaL_gsub(lua_State* L, std::string_view s, std::string_view pattern,
                           std::string_view replacement)
{
    // Replaces plain text, not Lua patterns. The result also stays on the Lua stack, and the
    // caller has to pop it.
    const std::string text(s), from(pattern), to(replacement);
    ::luaL_gsub(L, text.c_str(), from.c_str(), to.c_str());
    return lua_tostring(L, -1);
}

int LuaDLL::lua_getinfo(lua_State* L, std::string_view what, lua_Debug* ar)
{
    return WithCName(what, [&](const char* options) { return ::lua_getinfo(L, options, ar); });
}

// Returns Lua's status code instead of throwing. The stack top then holds the compiled chunk, or
// the error message on failure.
int LuaDLL::luaL_loadbufferx(lua_State* L, const void* buffer, int size, std::string_view name,
                             const char* mode)
{
    const std::string chunkName(name);
    return ::luaL_loadbufferx(L, static_cast<const char*>(buffer), static_cast<std::size_t>(size),
                              chunkName.c_str(), mode);
}

int LuaDLL::luaL_loadfilex(lua_State* L, std::string_view file, const char* mode)
{
    const std::string path(file);
    return ::luaL_loadfilex(L, path.c_str(), mode);
}

int LuaDLL::lua_load(lua_State* L, lua_Reader reader, void* data, std::string_view chunkname,
                     const char* mode)
{
    return WithCName(chunkname, [&](const char* name) { return ::lua_load(L, reader, data, name, mode); });
}

void LuaDLL::luaL_addchar(luaL_Buffer*, char)
{
    throw std::logic_error("not implemented");
}

void LuaDLL::luaL_addlstring(luaL_Buffer*, const char*, std::size_t)
{
    throw std::logic_error("not implemented");
}

void LuaDLL::luaL_addsize(luaL_Buffer*, std::size_t)
{
    throw std::logic_error("not implemented");
}

void LuaDLL::luaL_addstring(luaL_Buffer*, const char*)
{
    throw std::logic_error("not implemented");
}

void LuaDLL::luaL_addvalue(luaL_Buffer*)
{
    throw std::logic_error("not implemented");
}

void LuaDLL::stringToUtf8Bytes(std::string_view text, Bytes& buffer, int& size)
{
    // The buffer grows but never shrinks, so callers must go by size: a 3-byte text in a 10-byte
    // buffer leaves seven old bytes behind it. No terminating zero is written.
    if (buffer.size() < text.size())
        buffer = Bytes(text.size());
    if (!text.empty())
        std::memcpy(buffer.data(), text.data(), text.size());
    size = static_cast<int>(text.size());
}

std::span<std::uint8_t> LuaDLL::GetCachedByteBuffer(int n)
{
    if (n <= s_CachedByteNum)
    {
        // Swapping with an empty vector frees the long buffer's memory, which clear() would keep.
        // A small request therefore ends the life of an earlier long span.
        Bytes().swap(s_LongByteBuffer);
        // A negative n gives an empty span.
        return std::span<std::uint8_t>(s_CachedByteBuffer.data(), static_cast<std::size_t>(n < 0 ? 0 : n));
    }
    s_LongByteBuffer = Bytes(static_cast<std::size_t>(n));
    return s_LongByteBuffer;
}

// Returns its argument, so it can wrap a function inside another call. Each call adds an entry,
// duplicates included, until ClearStaticState.
lua_CFunction LuaDLL::KeepCFunctionRef(lua_CFunction f)
{
    s_CFunctionRefList.push_back(f);
    return f;
}

// Empties only the function list and the string cache; the byte buffers stay as they are.
void LuaDLL::ClearStaticState()
{
    s_CFunctionRefList.clear();
    s_Utf8BytesStringCache.Clear();
}
