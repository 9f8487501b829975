// The Lua name of a bound member in the form the registration hands to Lua:
// up to 40 bytes of UTF-8 packed into one to five 64-bit words (the first
// byte in the lowest byte of the first word, zero bytes after the name), and
// the plain text for longer names. Packed at compile time:
//
//     constexpr LuaMemberName kName("ClearImageInfo"); // 2 words
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

class LuaMemberName
{
public:
    static constexpr int kMaxWords = 5;
    static constexpr std::size_t kMaxPackedBytes = 8 * kMaxWords;

    constexpr explicit LuaMemberName(std::string_view name) : m_text(name)
    {
        if (name.size() > kMaxPackedBytes)
            return; // travels as text
        m_wordCount = name.empty() ? 1 : static_cast<int>((name.size() + 7) / 8);
        for (std::size_t i = 0; i < name.size(); ++i)
            m_words[i / 8] |= static_cast<std::uint64_t>(static_cast<unsigned char>(name[i]))
                              << (8 * (i % 8));
    }

    constexpr std::string_view Text() const { return m_text; }
    // True when the name travels as words; false for names over 40 bytes.
    constexpr bool IsPacked() const { return m_wordCount > 0; }
    constexpr int WordCount() const { return m_wordCount; }
    constexpr std::uint64_t Word(int i) const { return m_words[static_cast<std::size_t>(i)]; }

private:
    std::string_view m_text;
    std::array<std::uint64_t, kMaxWords> m_words{};
    int m_wordCount = 0;
};
