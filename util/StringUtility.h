// Text routines: the path rule's lower-casing and path normal form that
// resource paths are keyed by, under the client's names, and general ordinal
// comparison and search routines over character arrays with their argument
// errors. Texts
// and character arrays are UTF-8; indexes and counts here are byte offsets.
#pragma once

#include "platform/base/PathRule.h"
#include "util/NullableString.h"

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

class StringUtility
{
public:
    // The path rule's lower-casing and path normal form (PathRule), under
    // the names the client calls them by.
    static std::string BetterToLower(std::string str) { return PathRule::BetterToLower(std::move(str)); }
    static std::string UnifyPath(std::string path) { return PathRule::UnifyPath(std::move(path)); }

    // Compares `count` bytes of strA from indexA with `length` bytes of strB
    // from indexB. Raises ArgumentOutOfRangeException (no parameter named)
    // when indexA + count passes the end of strA, indexB the end of strB, or
    // indexA, indexB or length is negative.
    static std::int32_t CompareOrdinal(const std::vector<char>* strA, std::int32_t indexA, std::int32_t count,
                                       const KTString& strB, std::int32_t indexB, std::int32_t length);
    // A null strA gives -1 (0 when strB is null too), a null strB 1.
    // Otherwise the first min(lenA, count) bytes of strA from indexA are
    // compared with the first min(lenB, strB size - indexB) of strB from
    // indexB: the difference of the first unequal pair as unsigned values, or
    // the difference of the two lengths. Parts beyond either end are not read.
    static std::int32_t CompareOrdinalUnchecked(const std::vector<char>* strA, std::int32_t indexA,
                                                std::int32_t count, std::int32_t lenA, const KTString& strB,
                                                std::int32_t indexB, std::int32_t lenB);

    // The first index of `value` among the `count` bytes of toSearch from
    // startIndex, or -1. A null value raises ArgumentNullException("value");
    // a negative startIndex raises ArgumentOutOfRangeException("startIndex"),
    // a negative count or one that passes the end "count".
    static std::int32_t IndexOfOrdinal(std::span<const char> toSearch, const KTString& value,
                                       std::int32_t startIndex, std::int32_t count);
    // The same without the argument checks; -1 when count is less than the
    // value's size, startIndex for an empty value. The search stays within
    // toSearch.
    static std::int32_t IndexOfOrdinalUnchecked(std::span<const char> toSearch, const std::string& value,
                                                std::int32_t startIndex, std::int32_t count);
    // The first index of the byte `value` among the `count` bytes from
    // startIndex, or -1. ArgumentOutOfRangeException: "startIndex" when it is
    // negative or past the end, "count" when negative or passing the end.
    static std::int32_t IndexOf(std::span<const char> toSearch, char value, std::int32_t startIndex,
                                std::int32_t count);
    // The same without the argument checks; the search stays within toSearch.
    static std::int32_t IndexOfUnchecked(std::span<const char> toSearch, char value, std::int32_t startIndex,
                                         std::int32_t count);
};
