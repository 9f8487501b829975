// The key of the string caches: a text, or a slice of a character buffer
// used only to probe. A key in text form holds the text; a key in slice form
// views `m_Length` bytes of a caller's UTF-8 buffer without owning them.
// AssignValue and Clone copy only the text, so every key a cache stores is in
// text form and a slice probe is never kept.
#pragma once

#include "util/NullableString.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

class StringCachedRef
{
public:
    StringCachedRef() = default;
    // Slice form; a null `chars` raises ArgumentNullException("chars").
    StringCachedRef(const char* chars, std::int32_t len);
    // Text form; a null `str` raises ArgumentNullException("str").
    explicit StringCachedRef(KTString str);

    // Slice form over `len` bytes at `chars`, which stay the caller's.
    void SetChars(const char* chars, std::int32_t len);
    // Text form.
    void SetString(KTString str);

    // Copies only value's text into this key.
    void AssignValue(const StringCachedRef& value) { m_Str = value.m_Str; }
    // A new key holding only this key's text.
    StringCachedRef Clone() const;

    bool IsTextForm() const { return m_Str != nullptr; }
    // The key's characters, in either form.
    std::string_view Chars() const;
    const KTString& Str() const { return m_Str; }

    // Equality and hash of keys; a text and a slice with the same bytes are
    // equal and hash alike.
    class StringCachedRefComparer
    {
    public:
        static const StringCachedRefComparer& Instance() { return s_Instance; }

        bool Equals(const StringCachedRef& x, const StringCachedRef& y) const;
        // h starts at the byte length, then h = h * 31 + byte for each byte,
        // wrapping at 32 bits.
        std::int32_t GetHashCode(const StringCachedRef& key) const;

    private:
        static const StringCachedRefComparer s_Instance;
    };

private:
    const char* m_Chars = nullptr;
    std::int32_t m_Length = 0;
    KTString m_Str;
};
