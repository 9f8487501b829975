// FuzzSettingsReader: reads a fuzz input's leading bytes as settings (whole
// numbers, bytes, floats of small and large size) and hands out the rest as
// the text; a short input reads as zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

class FuzzSettingsReader
{
public:
    FuzzSettingsReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::int32_t I32()
    {
        std::int32_t value = 0;
        const std::size_t n = m_size < 4 ? m_size : 4;
        if (n == 0)
            return 0;
        std::memcpy(&value, m_data, n);
        m_data += n;
        m_size -= n;
        return value;
    }
    std::uint8_t U8()
    {
        if (m_size == 0)
            return 0;
        --m_size;
        return *m_data++;
    }
    // Small and large values, negative and zero among them.
    float Float() { return static_cast<float>(I32() % 100000) / 16.0f; }
    std::string_view Rest() const
    {
        return m_size == 0 ? std::string_view()
                           : std::string_view(reinterpret_cast<const char*>(m_data), m_size);
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
};
