// Ordinal prefix, suffix and search tests on texts, comparing bytes without
// culture rules; used wherever paths and names are compared. Indexes and
// counts are byte offsets into the UTF-8 text. Out-of-range startIndex or
// count raise ArgumentOutOfRangeException naming "startIndex" or "count".
#pragma once

#include <cstdint>
#include <string_view>

class StringOridnalExtensions
{
public:
    // True when self begins with value; an empty value begins every text.
    static bool StartsWithOrdinal(std::string_view self, std::string_view value);
    // True when self ends with value.
    static bool EndsWithOrdinal(std::string_view self, std::string_view value);
    // The suffix test with letters compared by their simple lower-case
    // mapping (locale-independent), character by character.
    static bool EndsWithOrdinalIgnoreCase(std::string_view self, std::string_view value);

    // The first index at which value occurs within the `count` bytes from
    // startIndex (0 and to the end when absent), or -1; an empty value is
    // found at startIndex.
    static std::int32_t IndexOfOrdinal(std::string_view self, std::string_view value);
    static std::int32_t IndexOfOrdinal(std::string_view self, std::string_view value,
                                       std::int32_t startIndex);
    static std::int32_t IndexOfOrdinal(std::string_view self, std::string_view value, std::int32_t startIndex,
                                       std::int32_t count);

    // The last index at which value occurs wholly within the `count` bytes
    // that end at startIndex (the last byte and the whole text when absent),
    // or -1; an empty value is found at startIndex. startIndex may be the
    // text's size, which stands for its last byte.
    static std::int32_t LastIndexOfOrdinal(std::string_view self, std::string_view value);
    static std::int32_t LastIndexOfOrdinal(std::string_view self, std::string_view value,
                                           std::int32_t startIndex);
    static std::int32_t LastIndexOfOrdinal(std::string_view self, std::string_view value,
                                           std::int32_t startIndex, std::int32_t count);
};
