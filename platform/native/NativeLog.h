// The native library's own diagnostics: warnings about refused input, written
// to the standard error stream as the library's platform log.
#pragma once

#include <string_view>

// Writes "OrvelMobile warning: " followed by message and a line feed.
void NativeLogWarning(std::string_view message);
