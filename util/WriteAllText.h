// WriteAllText: writes a text file whole (UTF-8, no byte-order mark),
// replacing an old file; the developer listings' files use it.
#pragma once

#include <string>
#include <string_view>

// Throws IOException ("cannot write <path>") when the file cannot be
// created or written.
void WriteAllText(const std::string& path, std::string_view text);
