// The host's current call stack as text, one frame per line, for the
// diagnostic traces of registry references.
#pragma once

#include <string>

// The frames of the caller and above (glibc's backtrace symbols).
std::string HostStackTrace();
