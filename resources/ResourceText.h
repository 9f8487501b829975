// ResourceText: numbers in the resource logs' text form, the shortest text
// that reads back as the same value ("0", "1.5", "102.25").
#pragma once

#include <charconv>
#include <string>

class ResourceText
{
public:
    template <class T> static std::string Number(T value)
    {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        return std::string(buffer, result.ptr);
    }
};
