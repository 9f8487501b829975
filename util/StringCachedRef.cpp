// Forms, copying, equality and hash of the string-cache key.
#include "util/StringCachedRef.h"

#include "util/ArgumentErrors.h"

#include <utility>

const StringCachedRef::StringCachedRefComparer StringCachedRef::StringCachedRefComparer::s_Instance;

StringCachedRef::StringCachedRef(const char* chars, std::int32_t len)
{
    if (chars == nullptr)
        throw ArgumentNullException("chars");
    // The length is not checked: a zero or negative one makes a key that Chars() shows as empty.
    SetChars(chars, len);
}

StringCachedRef::StringCachedRef(KTString str)
{
    if (str == nullptr)
        throw ArgumentNullException("str");
    SetString(std::move(str));
}

void StringCachedRef::SetChars(const char* chars, std::int32_t len)
{
    m_Chars = chars;
    m_Length = len;
    // Chars() prefers the text, so a reused key would keep showing its old text if this were not
    // dropped.
    m_Str = nullptr;
}

void StringCachedRef::SetString(KTString str)
{
    // Clearing the slice matters when str is null: the key then reads as empty and does not fall
    // back to a buffer the caller may have freed.
    m_Chars = nullptr;
    m_Length = 0;
    m_Str = std::move(str);
}

StringCachedRef StringCachedRef::Clone() const
{
    StringCachedRef copy;
    // A key in slice form therefore clones to an empty key.
    copy.m_Str = m_Str;
    return copy;
}

std::string_view StringCachedRef::Chars() const
{
    if (m_Str != nullptr)
        return *m_Str;
    if (m_Chars == nullptr || m_Length <= 0)
        return {};
    return {m_Chars, static_cast<std::size_t>(m_Length)};
}

bool StringCachedRef::StringCachedRefComparer::Equals(const StringCachedRef& x,
                                                      const StringCachedRef& y) const
{
    // One shared text object needs no byte comparison. Null is excluded because two slices both
    // have a null text and may still differ.
    if (x.m_Str != nullptr && x.m_Str == y.m_Str)
        return true;
    return x.Chars() == y.Chars();
}

std::int32_t StringCachedRef::StringCachedRefComparer::GetHashCode(const StringCachedRef& key) const
{
    // Four bytes per step, weighted by the powers of 31, give the same value
    // as the byte-by-byte chain with a shorter serial dependency.
    constexpr std::uint32_t P1 = 31, P2 = P1 * 31, P3 = P2 * 31, P4 = P3 * 31;
    std::string_view chars = key.Chars();
    auto byte = [&chars](std::size_t i)
    { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(chars[i])); };
    // Starting from the length, "ab" gives 2, then 2 * 31 + 97 = 159, then 159 * 31 + 98 = 5027.
    auto h = static_cast<std::uint32_t>(chars.size());
    std::size_t i = 0;
    for (; i + 4 <= chars.size(); i += 4)
        h = h * P4 + (byte(i) * P3 + byte(i + 1) * P2) + (byte(i + 2) * P1 + byte(i + 3));
    // At most three bytes are left here, and they take the plain one-byte step.
    for (; i < chars.size(); ++i)
        h = h * P1 + byte(i);
    return static_cast<std::int32_t>(h);
}
