// The ordinal comparison and search routines.
#include "util/StringUtility.h"

#include "util/ArgumentErrors.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace
{

// The part of [start, start + count) that lies within a sequence of `size`
// elements; empty when start lies outside it.
std::int64_t ClampedCount(std::size_t size, std::int64_t start, std::int64_t count)
{
    // A start equal to size is allowed and leaves nothing. With size 5, start 3 and count 10, the
    // result is 2; a negative count gives 0.
    if (start < 0 || start > static_cast<std::int64_t>(size))
        return 0;
    return std::max<std::int64_t>(0, std::min(count, static_cast<std::int64_t>(size) - start));
}

} // namespace

std::int32_t StringUtility::CompareOrdinal(const std::vector<char>* strA, std::int32_t indexA,
                                           std::int32_t count, const KTString& strB, std::int32_t indexB,
                                           std::int32_t length)
{
    // A null array has no bounds to check; the unchecked form orders it.
    if (strA != nullptr &&
        (static_cast<std::int64_t>(indexA) > static_cast<std::int64_t>(strA->size()) ||
         static_cast<std::int64_t>(indexA) + count > static_cast<std::int64_t>(strA->size())))
        throw ArgumentOutOfRangeException();
    if (indexA < 0 || indexB < 0 || length < 0)
        throw ArgumentOutOfRangeException();
    // An indexB equal to the size passes and stands for an empty part of strB.
    if (strB != nullptr && static_cast<std::size_t>(indexB) > strB->size())
        throw ArgumentOutOfRangeException();
    // The length serves as the limit for both sides, while count further limits the part of strA.
    return CompareOrdinalUnchecked(strA, indexA, count, length, strB, indexB, length);
}

std::int32_t StringUtility::CompareOrdinalUnchecked(const std::vector<char>* strA, std::int32_t indexA,
                                                    std::int32_t count, std::int32_t lenA,
                                                    const KTString& strB, std::int32_t indexB,
                                                    std::int32_t lenB)
{
    // Null sorts before any text, even an empty one, and two nulls are equal.
    if (strA == nullptr)
        return strB != nullptr ? -1 : 0;
    if (strB == nullptr)
        return 1;
    // a and b are the lengths that decide the order when one part is a prefix of the other. Only b
    // is cut to what its text still holds; a is taken from the arguments.
    std::int64_t a = std::min(lenA, count);
    std::int64_t b = std::min<std::int64_t>(lenB, static_cast<std::int64_t>(strB->size()) - indexB);
    // The loop is bounded by both lengths and by what both buffers really hold, so no index leaves
    // either one, even for arguments that were not checked.
    std::int64_t compared =
        std::min({a, b, ClampedCount(strA->size(), indexA, a), ClampedCount(strB->size(), indexB, b)});
    for (std::int64_t i = 0; i < compared; ++i)
    {
        // Bytes are compared unsigned, so that those above 7F sort after ASCII: 'a' against C3
        // gives 97 - 195 = -98. A signed char would turn that order round.
        auto x = static_cast<std::uint8_t>((*strA)[indexA + i]);
        auto y = static_cast<std::uint8_t>((*strB)[indexB + i]);
        if (x != y)
            return x - y;
    }
    // With all compared bytes equal, the shorter part sorts first. "abc" against "abcde" with a
    // limit of 10 gives 3 - 5 = -2; with a limit of 3 both lengths are 3 and the result is 0.
    return static_cast<std::int32_t>(a - b);
}

std::int32_t StringUtility::IndexOfOrdinal(std::span<const char> toSearch, const KTString& value,
                                           std::int32_t startIndex, std::int32_t count)
{
    if (value == nullptr)
        throw ArgumentNullException("value");
    // The error names startIndex only when it is negative. A startIndex past the end makes the
    // difference negative, fails the last test even for count 0, and is reported as "count".
    if (startIndex < 0 || count < 0 || static_cast<std::int64_t>(toSearch.size()) - startIndex < count)
        throw ArgumentOutOfRangeException(startIndex < 0 ? "startIndex" : "count",
                                          "Argument is out of range.");
    return IndexOfOrdinalUnchecked(toSearch, *value, startIndex, count);
}

std::int32_t StringUtility::IndexOfOrdinalUnchecked(std::span<const char> toSearch, const std::string& value,
                                                    std::int32_t startIndex, std::int32_t count)
{
    // This comes before the test for an empty value, so a negative count gives -1 even then, while
    // a count of 0 still finds an empty value at startIndex.
    if (count < static_cast<std::int64_t>(value.size()))
        return -1;
    if (value.empty())
        return startIndex;
    // A single byte can be found with memchr, without building a window.
    if (value.size() == 1)
        return IndexOfUnchecked(toSearch, value[0], startIndex, count);
    std::int64_t within = ClampedCount(toSearch.size(), startIndex, count);
    // The offset is added only when the clamped range holds something, because a startIndex
    // outside the buffer must not even form a pointer. The window is then empty and the search
    // finds nothing.
    std::string_view window(toSearch.data() + (within > 0 ? startIndex : 0),
                            static_cast<std::size_t>(within));
    std::size_t found = window.find(value);
    // The match is relative to the window, so startIndex is added back to give an index into the
    // whole buffer.
    return found == std::string_view::npos ? -1 : startIndex + static_cast<std::int32_t>(found);
}

std::int32_t StringUtility::IndexOf(std::span<const char> toSearch, char value, std::int32_t startIndex,
                                    std::int32_t count)
{
    auto size = static_cast<std::int64_t>(toSearch.size());
    if (startIndex < 0 || startIndex > size)
        throw ArgumentOutOfRangeException("startIndex", "Cannot be negative and must be <= length");
    if (count < 0)
        throw ArgumentOutOfRangeException("count", "< 0");
    // The 64-bit subtraction cannot overflow. With size 5 and count 3, startIndex may be at most
    // 2.
    if (size - count < startIndex)
        throw ArgumentOutOfRangeException("count", "startIndex + count > this.length");
    if (count == 0 || startIndex == size)
        return -1;
    return IndexOfUnchecked(toSearch, value, startIndex, count);
}

std::int32_t StringUtility::IndexOfUnchecked(std::span<const char> toSearch, char value,
                                             std::int32_t startIndex, std::int32_t count)
{
    std::int64_t within = ClampedCount(toSearch.size(), startIndex, count);
    // This must come before the pointer is formed: startIndex may lie outside the buffer here, and
    // an empty span may have a null data pointer.
    if (within == 0)
        return -1;
    const char* start = toSearch.data() + startIndex;
    // memchr compares bytes as unsigned char, so a value above 7F is found whether or not char is
    // signed.
    const void* found = std::memchr(start, value, static_cast<std::size_t>(within));
    return found == nullptr ? -1
                            : startIndex + static_cast<std::int32_t>(static_cast<const char*>(found) - start);
}
