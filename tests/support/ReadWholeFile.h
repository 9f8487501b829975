// The whole content of a file as bytes in a string; empty when it cannot be
// read. For tests that check what the code under test wrote.
#pragma once

#include "platform/base/WholeFile.h"

#include <filesystem>
#include <string>

inline std::string ReadWholeFile(const std::filesystem::path& path)
{
    return TryReadWholeFile(path).value_or(std::string());
}
