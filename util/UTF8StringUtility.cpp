// UTF-8 scanning with maximal-subpart replacement, UTF-16 counting and the
// buffered conversions between bytes and host text.
#include "util/UTF8StringUtility.h"

#include "util/StringCacheByChars.h"

#include <algorithm>
#include <cstring>

namespace
{

constexpr char32_t ReplacementChar = 0xFFFD;
constexpr char ReplacementBytes[] = "\xEF\xBF\xBD";
constexpr std::size_t ReplacementLength = 3;

// The sequence that starts at `pos`: its length in bytes and whether it is
// well formed. A malformed one is its maximal subpart: the longest prefix
// of a well-formed sequence, or one byte.
struct Sequence
{
    std::size_t length;
    bool valid;
};

Sequence ScanSequence(std::string_view bytes, std::size_t pos)
{
    auto b0 = static_cast<std::uint8_t>(bytes[pos]);
    if (b0 < 0x80)
        return {1, true};
    std::size_t trail = 0;
    std::uint8_t lo = 0x80;
    std::uint8_t hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF)
        trail = 1;
    else if (b0 == 0xE0)
        trail = 2, lo = 0xA0;
    else if (b0 == 0xED)
        trail = 2, hi = 0x9F;
    else if (b0 >= 0xE1 && b0 <= 0xEF)
        trail = 2;
    else if (b0 == 0xF0)
        trail = 3, lo = 0x90;
    else if (b0 == 0xF4)
        trail = 3, hi = 0x8F;
    else if (b0 >= 0xF1 && b0 <= 0xF3)
        trail = 3;
    else
        return {1, false};
    for (std::size_t i = 1; i <= trail; ++i)
    {
        if (pos + i >= bytes.size())
            return {i, false};
        auto b = static_cast<std::uint8_t>(bytes[pos + i]);
        if (b < lo || b > hi)
            return {i, false};
        lo = 0x80;
        hi = 0xBF;
    }
    return {trail + 1, true};
}

} // namespace

Utf8NullEndBytes::Utf8NullEndBytes(std::vector<char> own)
    : m_Own(std::move(own)), m_Data(m_Own.data()), m_ByteCount(m_Own.size() - 1)
{
}

std::size_t UTF8StringUtility::Utf16Length(std::string_view bytes)
{
    std::size_t units = 0;
    for (std::size_t pos = 0; pos < bytes.size();)
    {
        Sequence seq = ScanSequence(bytes, pos);
        units += seq.valid && seq.length == 4 ? 2 : 1;
        pos += seq.length;
    }
    return units;
}

char32_t UTF8StringUtility::DecodeCodePoint(std::string_view bytes, std::size_t& pos)
{
    Sequence seq = ScanSequence(bytes, pos);
    auto b0 = static_cast<std::uint8_t>(bytes[pos]);
    std::size_t start = pos;
    pos += seq.length;
    if (!seq.valid)
        return ReplacementChar;
    if (seq.length == 1)
        return b0;
    static constexpr std::uint8_t LeadMask[] = {0, 0, 0x1F, 0x0F, 0x07};
    char32_t cp = b0 & LeadMask[seq.length];
    for (std::size_t i = 1; i < seq.length; ++i)
        cp = cp << 6 | (static_cast<std::uint8_t>(bytes[start + i]) & 0x3F);
    return cp;
}

std::size_t UTF8StringUtility::WellFormedLength(std::string_view bytes, std::size_t pos)
{
    Sequence seq = ScanSequence(bytes, pos);
    return seq.valid ? seq.length : 0;
}

void UTF8StringUtility::AppendCodePoint(char32_t cp, std::string& out)
{
    if (cp < 0x80)
    {
        out.push_back(static_cast<char>(cp));
    }
    else if (cp < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | cp >> 6));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    else if (cp < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0 | cp >> 12));
        out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | cp >> 18));
        out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::size_t UTF8StringUtility::ReplacedLength(std::string_view bytes)
{
    std::size_t length = 0;
    for (std::size_t pos = 0; pos < bytes.size();)
    {
        Sequence seq = ScanSequence(bytes, pos);
        length += seq.valid ? seq.length : ReplacementLength;
        pos += seq.length;
    }
    return length;
}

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
        Sequence seq = ScanSequence(bytes, pos);
        if (seq.valid)
        {
            pos += seq.length;
            continue;
        }
        flushRun();
        std::memcpy(out + written, ReplacementBytes, ReplacementLength);
        written += ReplacementLength;
        pos += seq.length;
        runStart = pos;
    }
    if (pos > runStart)
        flushRun();
    return written;
}

char* UTF8StringUtility::DecodeBuffer(std::size_t needed, std::vector<char>& inbuffer, std::vector<char>& own)
{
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
