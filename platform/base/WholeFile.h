// WholeFile: the whole content of a file read at once, for the small files
// (state records, version lists, server lists) that are read in one piece.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

// The bytes of the regular file at path; none when it is missing, not a
// regular file or cannot be read.
std::optional<std::string> TryReadWholeFile(const std::filesystem::path& path);
