// The code units a node's match can begin with: an over-approximation the
// matcher uses to skip a node that cannot match here without trying it.
// Kinds whose attempt may be seen from outside (custom terminals, match-time
// captors, dynamic patterns, proxies, branches) admit everything, so a node
// skipped this way would only have failed, with nothing called on the way.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace peg
{

struct FirstSet
{
    // Units below 256 one bit each; the rest, and the end of the subject,
    // one flag each.
    std::array<std::uint64_t, 4> low{~0ULL, ~0ULL, ~0ULL, ~0ULL};
    bool high = true;
    bool atEnd = true;
    // May succeed without consuming anything.
    bool nullable = true;

    static FirstSet Nothing() { return {{0, 0, 0, 0}, false, false, false}; }
    static FirstSet Empty()
    {
        FirstSet set = Nothing();
        set.nullable = true;
        return set;
    }

    void Add(char16_t c)
    {
        if (c < 256)
            low[c >> 6] |= 1ULL << (c & 63);
        else
            high = true;
    }
    void AddRange(char16_t min, char16_t max)
    {
        for (unsigned c = min; c <= max && c < 256; ++c)
            Add(static_cast<char16_t>(c));
        if (max >= 256 && min <= max)
            high = true;
    }
    // Adds the units of other (not its nullability).
    void AddUnits(const FirstSet& other)
    {
        for (std::size_t i = 0; i < low.size(); ++i)
            low[i] |= other.low[i];
        high = high || other.high;
        atEnd = atEnd || other.atEnd;
    }

    // Whether a match could begin at offset.
    bool Admits(std::u16string_view subject, int offset) const
    {
        if (nullable)
            return true;
        if (static_cast<std::size_t>(offset) >= subject.size())
            return atEnd;
        const char16_t c = subject[static_cast<std::size_t>(offset)];
        return c < 256 ? (low[c >> 6] >> (c & 63)) & 1 : high;
    }
};

} // namespace peg
