// The Lua name of a bound member in the form the registration hands to Lua:
// up to 40 bytes of UTF-8 packed into one to five 64-bit words (the first
// byte in the lowest byte of the first word, zero bytes after the name), and
// the plain text for longer names. The text is held inline, so names made at
// compile time from parts ("expand_" + "get_" + "color", "Next" + "_3") need
// no storage of their own:
//
//     constexpr LuaMemberName kName("ClearImageInfo"); // 2 words
//     constexpr LuaMemberName kThird("", "Next", 3);   // "Next_3"
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

class LuaMemberName
{
public:
    static constexpr int kMaxWords = 5;
    static constexpr std::size_t kMaxPackedBytes = 8 * kMaxWords;
    // The longest name a member may have.
    static constexpr std::size_t kMaxBytes = 80;

    constexpr LuaMemberName() = default;
    constexpr explicit LuaMemberName(std::string_view name) : LuaMemberName({}, name, 1) {}
    // prefix + name, and "_<overload>" for the second and later overloads.
    constexpr LuaMemberName(std::string_view prefix, std::string_view name, int overload)
    {
        Append(prefix);
        Append(name);
        if (overload > 1)
        {
            Append("_");
            char digits[12]{};
            int count = 0;
            for (int n = overload; n > 0; n /= 10)
                digits[count++] = static_cast<char>('0' + n % 10);
            while (count > 0)
                Append(std::string_view(&digits[--count], 1));
        }
        Pack();
    }

    constexpr std::string_view Text() const { return std::string_view(m_chars.data(), m_length); }
    // True when the name travels as words; false for names over 40 bytes.
    constexpr bool IsPacked() const { return m_wordCount > 0; }
    constexpr int WordCount() const { return m_wordCount; }
    constexpr std::uint64_t Word(int i) const { return m_words[static_cast<std::size_t>(i)]; }

private:
    constexpr void Append(std::string_view part)
    {
        if (m_length + part.size() > kMaxBytes)
            throw "member name longer than LuaMemberName::kMaxBytes"; // stops the compile-time evaluation
        for (const char c : part)
            m_chars[m_length++] = c;
    }

    constexpr void Pack()
    {
        if (m_length > kMaxPackedBytes)
            return; // travels as text
        m_wordCount = m_length == 0 ? 1 : static_cast<int>((m_length + 7) / 8);
        for (std::size_t i = 0; i < m_length; ++i)
            m_words[i / 8] |= static_cast<std::uint64_t>(static_cast<unsigned char>(m_chars[i]))
                              << (8 * (i % 8));
    }

    std::array<char, kMaxBytes> m_chars{};
    std::size_t m_length = 0;
    std::array<std::uint64_t, kMaxWords> m_words{};
    int m_wordCount = 0;
};
