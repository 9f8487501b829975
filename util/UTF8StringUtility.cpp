// Replacement of malformed UTF-8, UTF-16 counting and the buffered
// conversions between bytes and host text.
#include "util/UTF8StringUtility.h"

#include "platform/base/Utf8Codec.h"
#include "util/StringCacheByChars.h"

#include <algorithm>
#include <cstring>

namespace
{

// Turns outside bytes into well-formed text in two walks over the sequences Utf8Codec::Scan
// reports: ReplacedLength measures the result, DecodeBuffer finds room for it and ReplaceInvalid
// writes it. The Get methods then look the written characters up in a cache and build a new text
// on a miss. The opposite direction just copies the bytes and adds a zero.
constexpr char ReplacementBytes[] = "\xEF\xBF\xBD";
constexpr std::size_t ReplacementLength = 3;

} // namespace

// `own` must already end in its zero byte, since an empty array would make size() - 1 wrap around.
// m_Own is declared first, so it is filled before m_Data points into it.
Utf8NullEndBytes::Utf8NullEndBytes(std::vector<char> own)
    : m_Own(std::move(own)), m_Data(m_Own.data()), m_ByteCount(m_Own.size() - 1)
{
}

std::size_t UTF8StringUtility::Utf16Length(std::string_view bytes)
{
    std::size_t units = 0;
    for (std::size_t pos = 0; pos < bytes.size();)
    {
        Utf8Codec::Sequence seq = Utf8Codec::Scan(bytes, pos);
        // A malformed sequence counts as one unit whatever its length. "a", a valid four-byte
        // sequence and a malformed one give 1 + 2 + 1 = 4.
        units += seq.valid && seq.length == 4 ? 2 : 1;
        pos += seq.length;
    }
    return units;
}

std::size_t UTF8StringUtility::ReplacedLength(std::string_view bytes)
{
    std::size_t length = 0;
    for (std::size_t pos = 0; pos < bytes.size();)
    {
        Utf8Codec::Sequence seq = Utf8Codec::Scan(bytes, pos);
        // The result can be longer than the input: 'a', 0xFF, 'b' is 3 bytes and gives 1 + 3 + 1 =
        // 5.
        length += seq.valid ? seq.length : ReplacementLength;
        pos += seq.length;
    }
    return length;
}

// `out` must not overlap `bytes`, because the parts are copied with memcpy.
std::size_t UTF8StringUtility::ReplaceInvalid(std::string_view bytes, char* out)
{
    std::size_t written = 0;
    std::size_t runStart = 0; // start of the well-formed bytes not yet copied
    std::size_t pos = 0;
    auto flushRun = [&]
    {
        std::memcpy(out + written, bytes.data() + runStart, pos - runStart);
        written += pos - runStart;
    };
    while (pos < bytes.size())
    {
        Utf8Codec::Sequence seq = Utf8Codec::Scan(bytes, pos);
        if (seq.valid)
        {
            pos += seq.length;
            continue;
        }
        // Must come before pos moves on, since the run is copied up to pos and would otherwise
        // include the malformed bytes.
        flushRun();
        std::memcpy(out + written, ReplacementBytes, ReplacementLength);
        written += ReplacementLength;
        pos += seq.length;
        runStart = pos;
    }
    // Skipped for empty input, where bytes.data() may be null.
    if (pos > runStart)
        flushRun();
    return written;
}

char* UTF8StringUtility::DecodeBuffer(std::size_t needed, std::vector<char>& inbuffer, std::vector<char>& own)
{
    // A buffer that is already long enough is used at any size; MaxBufSize limits growth alone. A
    // short one grows for 4000 bytes, while 4001 go to `own`, which must outlive the returned
    // pointer.
    if (inbuffer.size() >= needed)
        return inbuffer.data();
    if (needed <= MaxBufSize)
    {
        inbuffer.resize(needed);
        return inbuffer.data();
    }
    own.resize(needed);
    return own.data();
}

KTString UTF8StringUtility::UTF8GetString(std::string_view bytes, std::vector<char>& inbuffer,
                                          StringCacheByChars* cache)
{
    std::vector<char> own;
    char* buffer = DecodeBuffer(ReplacedLength(bytes), inbuffer, own);
    std::string_view text(buffer, ReplaceInvalid(bytes, buffer));
    if (cache == nullptr)
        return MakeKTString(text);
    // Looked up by the decoded characters, so a hit builds no new text.
    if (KTString found = cache->GetFromChars(text))
        return found;
    return cache->Add(MakeKTString(text));
}

KTString UTF8StringUtility::UTF8GetUniqueString(std::string_view bytes, std::vector<char>& inbuffer)
{
    std::vector<char> own;
    char* buffer = DecodeBuffer(ReplacedLength(bytes), inbuffer, own);
    std::string_view text(buffer, ReplaceInvalid(bytes, buffer));
    if (KTString found = StringCacheByChars::GetUniqueStringFromChars(text))
        return found;
    KTString made = MakeKTString(text);
    StringCacheByChars::AddUniqueString(made);
    return made;
}

Utf8NullEndBytes UTF8StringUtility::stringToUtf8NullEndBytes(std::string_view str,
                                                             std::vector<char>& inbuffer)
{
    std::size_t needed = str.size() + 1;
    if (inbuffer.size() < needed)
    {
        // The zero byte counts too: 3999 bytes of text still fit a grown buffer, 4000 get their
        // own array.
        if (needed > MaxBufSize)
            return Utf8NullEndBytes(stringToUtf8NullEndBytes(str));
        inbuffer.resize(needed);
    }
    std::copy(str.begin(), str.end(), inbuffer.begin());
    inbuffer[str.size()] = 0;
    return Utf8NullEndBytes(inbuffer.data(), str.size());
}

std::vector<char> UTF8StringUtility::stringToUtf8NullEndBytes(std::string_view str)
{
    std::vector<char> bytes(str.begin(), str.end());
    bytes.push_back(0);
    return bytes;
}
