// Ordinal prefix, suffix and search tests.
#include "util/StringOridnalExtensions.h"

#include "platform/base/UnicodeCaseTable.h"
#include "platform/base/Utf8Codec.h"
#include "util/ArgumentErrors.h"

namespace
{

const char* const StartIndexMessage = "Index lies outside the text.";
const char* const CountMessage = "Count reaches outside the text.";

// Steps back from `end` to the start of the character that ends there: the
// well-formed sequence that ends exactly at `end`, or else the last byte.
std::size_t PreviousCharStart(std::string_view text, std::size_t end)
{
    // A UTF-8 sequence has at most four bytes, so the search looks no further back than that. The
    // caller must pass an end above 0, since end - 1 would wrap otherwise.
    std::size_t lowest = end >= 4 ? end - 4 : 0;
    for (std::size_t start = end - 1;; --start)
    {
        // Bytes of the form 10xxxxxx continue a sequence; the first other byte met going back is
        // the only one that could have started it.
        if ((static_cast<std::uint8_t>(text[start]) & 0xC0) != 0x80)
        {
            // The sequence must reach exactly to end. For C3 A9 with end 2, the start is 0. For
            // 'a' followed by a stray A9, the sequence at 'a' has length 1 and not 2, so the stray
            // byte counts as a character of its own.
            if (Utf8Codec::WellFormedLength(text, start) == end - start)
                return start;
            return end - 1;
        }
        // This test comes before the decrement, so start cannot wrap below 0 and a long run of
        // continuation bytes is not scanned.
        if (start == lowest)
            return end - 1;
    }
}

// The character that ends at `end`, lower-cased, and `end` moved to its start.
// A malformed byte stands for itself.
char32_t PreviousLoweredChar(std::string_view text, std::size_t& end)
{
    std::size_t start = PreviousCharStart(text, end);
    std::size_t pos = start;
    // Code points end at 0x10FFFF, so a malformed byte is mapped above them, for example FF to
    // 0x1100FF. It can then equal the same malformed byte but no real character.
    char32_t cp = Utf8Codec::WellFormedLength(text, start) == end - start
                      ? UnicodeCaseTable::ToLower(Utf8Codec::DecodeCodePoint(text, pos))
                      : 0x110000 + static_cast<std::uint8_t>(text[start]);
    end = start;
    return cp;
}

} // namespace

bool StringOridnalExtensions::StartsWithOrdinal(std::string_view self, std::string_view value)
{
    return self.starts_with(value);
}

bool StringOridnalExtensions::EndsWithOrdinal(std::string_view self, std::string_view value)
{
    return self.ends_with(value);
}

bool StringOridnalExtensions::EndsWithOrdinalIgnoreCase(std::string_view self, std::string_view value)
{
    std::size_t selfEnd = self.size();
    std::size_t valueEnd = value.size();
    // Both texts are walked back from their ends by characters, each with its own position,
    // because a letter and its lower-case form can differ in byte length. Comparing sizes first
    // would therefore reject valid matches. An empty value skips the loop and matches.
    while (valueEnd > 0)
    {
        // Characters of value remain but self is used up, so value cannot be a suffix.
        if (selfEnd == 0)
            return false;
        if (PreviousLoweredChar(self, selfEnd) != PreviousLoweredChar(value, valueEnd))
            return false;
    }
    return true;
}

std::int32_t StringOridnalExtensions::IndexOfOrdinal(std::string_view self, std::string_view value)
{
    return IndexOfOrdinal(self, value, 0, static_cast<std::int32_t>(self.size()));
}

std::int32_t StringOridnalExtensions::IndexOfOrdinal(std::string_view self, std::string_view value,
                                                     std::int32_t startIndex)
{
    // Checking before the subtraction below keeps a very negative startIndex from overflowing it.
    if (startIndex < 0 || static_cast<std::size_t>(startIndex) > self.size())
        throw ArgumentOutOfRangeException("startIndex", StartIndexMessage);
    return IndexOfOrdinal(self, value, startIndex, static_cast<std::int32_t>(self.size()) - startIndex);
}

std::int32_t StringOridnalExtensions::IndexOfOrdinal(std::string_view self, std::string_view value,
                                                     std::int32_t startIndex, std::int32_t count)
{
    auto size = static_cast<std::int64_t>(self.size());
    if (startIndex < 0 || startIndex > size)
        throw ArgumentOutOfRangeException("startIndex", StartIndexMessage);
    // Subtracting count from the 64-bit size avoids the overflow that startIndex + count could
    // have. With size 5 and count 4, startIndex may be at most 1.
    if (count < 0 || startIndex > size - count)
        throw ArgumentOutOfRangeException("count", CountMessage);
    // The search sees only the window, so a match must lie wholly inside it. For "bc" in "abcabc"
    // from 2 with count 4, the window is "cabc", the match is at 2 and the result is 4; with count
    // 3 the window is "cab" and the result is -1.
    std::size_t found = self.substr(startIndex, count).find(value);
    return found == std::string_view::npos ? -1 : startIndex + static_cast<std::int32_t>(found);
}

std::int32_t StringOridnalExtensions::LastIndexOfOrdinal(std::string_view self, std::string_view value)
{
    auto size = static_cast<std::int32_t>(self.size());
    // An empty text passes -1 and 0 here, which the full form accepts as a special case.
    return LastIndexOfOrdinal(self, value, size - 1, size);
}

std::int32_t StringOridnalExtensions::LastIndexOfOrdinal(std::string_view self, std::string_view value,
                                                         std::int32_t startIndex)
{
    // The window runs from byte 0 through startIndex, which makes startIndex + 1 bytes.
    return LastIndexOfOrdinal(self, value, startIndex, startIndex + 1);
}

std::int32_t StringOridnalExtensions::LastIndexOfOrdinal(std::string_view self, std::string_view value,
                                                         std::int32_t startIndex, std::int32_t count)
{
    auto size = static_cast<std::int64_t>(self.size());
    // An empty text has no last byte to point at, so it is answered before the range checks, and
    // count is not looked at.
    if (size == 0 && (startIndex == -1 || startIndex == 0))
        return value.empty() ? 0 : -1;
    if (startIndex < 0 || startIndex > size)
        throw ArgumentOutOfRangeException("startIndex", StartIndexMessage);
    // The start moves back to the last byte, and count shrinks with it so that the window keeps
    // its first byte. With size 5, startIndex 5 and count 6 become 4 and 5, and the window still
    // starts at 0.
    if (startIndex == size)
    {
        --startIndex;
        if (count > 0)
            --count;
    }
    // This returns before count is checked, so an empty value is found whatever count is. After
    // the step above, a startIndex equal to the size gives size - 1.
    if (value.empty())
        return startIndex;
    if (count < 0 || static_cast<std::int64_t>(startIndex) - count + 1 < 0)
        throw ArgumentOutOfRangeException("count", CountMessage);
    // For "bc" in "abcabc" with startIndex 4 and count 5, the window is "abcab" and the result is
    // 1: the later match needs byte 5, which is outside. A count of 0 gives an empty window and so
    // -1.
    std::int32_t windowStart = startIndex - count + 1;
    std::size_t found = self.substr(windowStart, count).rfind(value);
    return found == std::string_view::npos ? -1 : windowStart + static_cast<std::int32_t>(found);
}
