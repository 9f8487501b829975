// UTF-8 helpers of the host's text.
//
// Host text is UTF-8. Bytes from outside (Lua strings, package files) become
// host text through UTF8GetString and its relatives, which replace every
// malformed sequence with U+FFFD (one replacement per maximal ill-formed
// subpart, as the Unicode standard recommends). Where the host counts the
// characters of a text (the limits of the string caches, engine positions)
// it counts UTF-16 code units, with Utf16Length.
//
// The conversions take a caller-kept reusable buffer. A buffer that is too
// short is replaced by a larger one only up to MaxBufSize elements; a larger
// request uses an array of its own for that call, so no huge buffer is kept.
#pragma once

#include "util/NullableString.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class StringCacheByChars;

// The bytes written by stringToUtf8NullEndBytes with a caller buffer: the
// caller's buffer itself when it was used, else an array of their own. Valid
// while the caller's buffer is left alone.
class Utf8NullEndBytes
{
public:
    Utf8NullEndBytes(const Utf8NullEndBytes&) = delete;
    Utf8NullEndBytes& operator=(const Utf8NullEndBytes&) = delete;
    Utf8NullEndBytes(Utf8NullEndBytes&&) = default;

    // The bytes, followed by one zero byte.
    const char* Data() const { return m_Data; }
    // The number of bytes before the zero byte.
    std::size_t ByteCount() const { return m_ByteCount; }

private:
    friend class UTF8StringUtility;
    Utf8NullEndBytes(const char* data, std::size_t byteCount) : m_Data(data), m_ByteCount(byteCount) {}
    explicit Utf8NullEndBytes(std::vector<char> own);

    std::vector<char> m_Own;
    const char* m_Data;
    std::size_t m_ByteCount;
};

class UTF8StringUtility
{
public:
    // The largest caller buffer, in elements, that the conversions keep.
    static constexpr std::size_t MaxBufSize = 4000;

    // The number of UTF-16 code units of the text the bytes decode to: one
    // per code point, two for one above U+FFFF, one per replacement.
    static std::size_t Utf16Length(std::string_view bytes);

    // The byte length of `bytes` once malformed sequences are replaced.
    static std::size_t ReplacedLength(std::string_view bytes);
    // Writes `bytes` with malformed sequences replaced into `out`, which has
    // room for ReplacedLength(bytes); returns the number of bytes written.
    static std::size_t ReplaceInvalid(std::string_view bytes, char* out);

    // Decodes `bytes` into `inbuffer` and returns a new text. With a cache
    // the result is interned in it (without locking it): the cached text is
    // returned when there is one, else the new text is added.
    static KTString UTF8GetString(std::string_view bytes, std::vector<char>& inbuffer,
                                  StringCacheByChars* cache);
    // The same, interned in the process-wide unique-string cache through its
    // locked operations (the lookup and the add lock separately).
    static KTString UTF8GetUniqueString(std::string_view bytes, std::vector<char>& inbuffer);

    // The UTF-8 bytes of `str` and one zero byte in `inbuffer` when it is long
    // enough or may grow to byte count + 1 <= MaxBufSize; bytes after the
    // zero in a longer buffer stay as they were.
    static Utf8NullEndBytes stringToUtf8NullEndBytes(std::string_view str, std::vector<char>& inbuffer);
    // The same in a new array of exactly byte count + 1.
    static std::vector<char> stringToUtf8NullEndBytes(std::string_view str);

private:
    // The buffer to decode `bytes` into: `inbuffer`, grown when allowed, or
    // `own` when the result would be larger than MaxBufSize.
    static char* DecodeBuffer(std::size_t needed, std::vector<char>& inbuffer, std::vector<char>& own);
};
