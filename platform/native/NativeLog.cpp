// Warnings of the native library on the standard error stream.
#include "platform/native/NativeLog.h"

#include <cstdio>

void NativeLogWarning(std::string_view message)
{
    std::fprintf(stderr, "OrvelMobile warning: %.*s\n", static_cast<int>(message.size()), message.data());
}
