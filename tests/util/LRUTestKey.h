// A key for the least-recently-used map tests: owns its text, counts the key
// objects made by Clone, and can be told to fail in AssignValue.
#pragma once

#include "util/LRUCacheMapInterfaces.h"

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>

struct LRUTestKey
{
    std::string text;

    static inline int s_clones = 0;
    // AssignValue of a key with this text fails.
    static inline const char* const kFailingText = "fail";

    void AssignValue(const LRUTestKey& value)
    {
        if (value.text == kFailingText)
            throw std::runtime_error("AssignValue failed");
        text = value.text;
    }

    LRUTestKey Clone() const
    {
        ++s_clones;
        return LRUTestKey{text};
    }

    bool operator==(const LRUTestKey&) const = default;
};

template <> struct std::hash<LRUTestKey>
{
    std::size_t operator()(const LRUTestKey& key) const { return std::hash<std::string>{}(key.text); }
};

static_assert(LRUCacheMapKey<LRUTestKey>);
