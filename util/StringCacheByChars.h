// Interning of texts: one shared text object for equal character sequences,
// looked up by a text or by a slice of a character buffer without
// allocating when the text is cached. Lengths are counted in UTF-16 code
// units (UTF8StringUtility::Utf16Length); empty texts and texts longer than
// CharsMaxLen are never cached. Least recently used texts make room.
//
// Instance operations take no lock: an instance must be used from one thread
// at a time. The process-wide UniqueStringCache (texts of 1 to 512 code
// units, at most 4096 of them, never cleared) is reached only through the
// static operations, which lock it around each lookup or add.
#pragma once

#include "util/LRUCacheMap.h"
#include "util/NullableString.h"
#include "util/StringCachedRef.h"

#include <cstdint>
#include <string_view>

class BinaryReaderEx;

class StringCacheByChars
{
public:
    static constexpr std::int32_t UniqueStringMaxLen = 512;

    StringCacheByChars(std::int32_t charsMaxLen, std::int32_t maxCachedStringCount);

    std::int32_t CharsMaxLen() const { return m_CharsMaxLen; }
    void Clear() { m_LRUCacheMap.Clear(); }

    // The cached text equal to `chars` (now the most recently used), or null
    // when there is none or `chars` is empty or longer than CharsMaxLen.
    KTString GetFromChars(std::string_view chars);
    // The same for a text; null for a null text.
    KTString GetFromString(const KTString& str);
    // The cached text equal to `str` when there is one (now the most recently
    // used); otherwise caches `str` and returns it. A null, empty or too long
    // text is returned unchanged without caching.
    KTString Add(const KTString& str);

    // The calling thread's probe key, made on first use.
    static StringCachedRef& TempStringCachedRef();

    // Add, GetFromChars and GetFromString on the unique-string cache, each
    // under its lock.
    static KTString AddUniqueString(const KTString& str);
    static KTString GetUniqueStringFromChars(std::string_view chars);
    static KTString GetUniqueStringFromString(const KTString& str);

    // Reads one string of the binary layout "7-bit-encoded byte length, then
    // that many bytes of UTF-8" and returns it interned in the unique-string
    // cache when it decodes to 1 to 512 code units (else a new text, or the
    // shared empty text for length 0). A negative length raises
    // IOException("Invalid binary file (string len < 0)"); fewer bytes than
    // the length raise EndOfStreamException, before any buffer of that length
    // is made. Short strings (at most 512 bytes) are read through per-thread
    // buffers without allocating.
    static KTString ReadUniqueUTF8String(BinaryReaderEx& br);

private:
    // The process-wide cache; only the static operations reach it.
    static StringCacheByChars& UniqueStringCache();

    bool FitsLength(std::string_view chars) const;

    std::int32_t m_CharsMaxLen;
    LRUCacheMap<StringCachedRef, KTString, StringCachedRef::StringCachedRefComparer> m_LRUCacheMap;
};
