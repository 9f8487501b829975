// WholeFile: the whole content of a file read or written at once, for the
// small files (state records, version lists, server lists, pictures) that
// are handled in one piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// The bytes of the regular file at path; none when it is missing, not a
// regular file or cannot be read.
std::optional<std::string> TryReadWholeFile(const std::filesystem::path& path);

// Writes size bytes to a temporary file beside path (path with ".tmp"
// appended), then renames it over path. False when either step fails: the
// temporary file is removed and a file already at path is left as it was.
bool TryReplaceWholeFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size);
