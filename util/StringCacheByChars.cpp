// The interning cache, the locked process-wide unique-string cache and the
// reading of interned strings from binary data.
#include "util/StringCacheByChars.h"

#include "util/BinaryReaderEx.h"
#include "util/IOErrors.h"
#include "util/UTF8StringUtility.h"

#include <algorithm>
#include <mutex>
#include <span>
#include <vector>

namespace
{

constexpr std::size_t ShortStringBytes = StringCacheByChars::UniqueStringMaxLen;
// Decoding can triple malformed input (one byte becomes U+FFFD).
constexpr std::size_t ShortStringDecoded = 3 * ShortStringBytes;
// The first piece of a long string body read from a stream that cannot tell
// its remaining length; each later piece doubles what has arrived.
constexpr std::size_t LongReadChunk = 64 * 1024;

std::mutex& UniqueStringCacheLock()
{
    static std::mutex s_Lock;
    return s_Lock;
}

// The calling thread's buffers for short strings, made on first use.
struct ThreadBuffers
{
    std::vector<std::uint8_t> bytes;
    std::vector<char> chars;
};

ThreadBuffers& ShortStringBuffers()
{
    thread_local ThreadBuffers s_Buffers;
    if (s_Buffers.bytes.empty())
    {
        s_Buffers.bytes.resize(ShortStringBytes);
        s_Buffers.chars.resize(ShortStringDecoded);
    }
    return s_Buffers;
}

// Reads the `n` bytes of a long string body. A seekable stream is checked to
// hold them before the array is made; otherwise the array grows only as the
// bytes arrive, so a length that the stream cannot back allocates little.
std::vector<std::uint8_t> ReadLongBody(BinaryReaderEx& br, std::size_t n)
{
    Stream& stream = br.BaseStream();
    bool checked = stream.CanSeek();
    if (checked && static_cast<std::int64_t>(n) > stream.Length() - stream.Position())
        throw EndOfStreamException();
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < n)
    {
        std::size_t have = bytes.size();
        std::size_t next = checked ? n : std::min(n, std::max(2 * have, LongReadChunk));
        bytes.resize(next);
        if (static_cast<std::size_t>(br.Read(std::span(bytes).subspan(have))) != next - have)
            throw EndOfStreamException();
    }
    return bytes;
}

std::string_view AsChars(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace

StringCacheByChars::StringCacheByChars(std::int32_t charsMaxLen, std::int32_t maxCachedStringCount)
    : m_CharsMaxLen(charsMaxLen),
      m_LRUCacheMap(maxCachedStringCount, StringCachedRef::StringCachedRefComparer::Instance())
{
}

bool StringCacheByChars::FitsLength(std::string_view chars) const
{
    if (chars.empty() || m_CharsMaxLen < 1)
        return false;
    auto maxLen = static_cast<std::size_t>(m_CharsMaxLen);
    // Every code unit takes one to three bytes (two units take four).
    if (chars.size() <= maxLen)
        return true;
    if (chars.size() > 3 * maxLen)
        return false;
    return UTF8StringUtility::Utf16Length(chars) <= maxLen;
}

KTString StringCacheByChars::GetFromChars(std::string_view chars)
{
    if (!FitsLength(chars))
        return nullptr;
    // A slice probe on the stack: it owns nothing, so it costs no more than
    // the thread's probe key and needs no thread-local look-up.
    const StringCachedRef probe(chars.data(), static_cast<std::int32_t>(chars.size()));
    KTString found;
    m_LRUCacheMap.TryGetValue(probe, found);
    return found;
}

KTString StringCacheByChars::GetFromString(const KTString& str)
{
    if (str == nullptr || !FitsLength(*str))
        return nullptr;
    StringCachedRef& probe = TempStringCachedRef();
    probe.SetString(str);
    KTString found;
    m_LRUCacheMap.TryGetValue(probe, found);
    probe.SetString(nullptr);
    return found;
}

KTString StringCacheByChars::Add(const KTString& str)
{
    if (str == nullptr || !FitsLength(*str))
        return str;
    StringCachedRef& probe = TempStringCachedRef();
    probe.SetString(str);
    KTString cached = m_LRUCacheMap.Add(probe, str, true, false);
    probe.SetString(nullptr);
    return cached;
}

StringCachedRef& StringCacheByChars::TempStringCachedRef()
{
    thread_local StringCachedRef s_TempStringCachedRef;
    return s_TempStringCachedRef;
}

StringCacheByChars& StringCacheByChars::UniqueStringCache()
{
    static StringCacheByChars s_UniqueStringCache(UniqueStringMaxLen, 4096);
    return s_UniqueStringCache;
}

KTString StringCacheByChars::AddUniqueString(const KTString& str)
{
    std::lock_guard lock(UniqueStringCacheLock());
    return UniqueStringCache().Add(str);
}

KTString StringCacheByChars::GetUniqueStringFromChars(std::string_view chars)
{
    std::lock_guard lock(UniqueStringCacheLock());
    return UniqueStringCache().GetFromChars(chars);
}

KTString StringCacheByChars::GetUniqueStringFromString(const KTString& str)
{
    std::lock_guard lock(UniqueStringCacheLock());
    return UniqueStringCache().GetFromString(str);
}

KTString StringCacheByChars::ReadUniqueUTF8String(BinaryReaderEx& br)
{
    std::int32_t n = br.Read7BitEncodedInt();
    if (n < 0)
        throw IOException("Invalid binary file (string len < 0)");
    if (n == 0)
        return EmptyKTString();
    auto length = static_cast<std::size_t>(n);

    std::vector<std::uint8_t> longBytes;
    std::vector<char> longChars;
    std::string_view bytes;
    char* chars = nullptr;
    if (length <= ShortStringBytes)
    {
        ThreadBuffers& buffers = ShortStringBuffers();
        std::span<std::uint8_t> body(buffers.bytes.data(), length);
        if (static_cast<std::size_t>(br.Read(body)) != length)
            throw EndOfStreamException();
        bytes = AsChars(body);
        chars = buffers.chars.data();
    }
    else
    {
        longBytes = ReadLongBody(br, length);
        bytes = AsChars(longBytes);
        longChars.resize(UTF8StringUtility::ReplacedLength(bytes));
        chars = longChars.data();
    }
    std::string_view text(chars, UTF8StringUtility::ReplaceInvalid(bytes, chars));

    // A text has no more UTF-16 units than bytes: short texts need no count.
    const auto maxLen = static_cast<std::size_t>(UniqueStringMaxLen);
    if (text.size() > maxLen && UTF8StringUtility::Utf16Length(text) > maxLen)
        return MakeKTString(text);
    std::lock_guard lock(UniqueStringCacheLock());
    StringCacheByChars& cache = UniqueStringCache();
    if (KTString found = cache.GetFromChars(text))
        return found;
    return cache.Add(MakeKTString(text));
}
