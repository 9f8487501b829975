// The host call stack through glibc's backtrace.
#include "luabridge/HostStackTrace.h"

#include <execinfo.h>

#include <cstdlib>
#include <memory>

std::string HostStackTrace()
{
    constexpr int kMaxFrames = 64;
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    // backtrace_symbols returns one malloc'd block that holds both the pointers and the strings,
    // so a single free releases everything. It returns null on failure, and the result is then an
    // empty text.
    std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, count), std::free);
    std::string text;
    if (symbols == nullptr)
        return text;
    for (int i = 1; i < count; ++i) // frame 0 is this function
    {
        text += "  at ";
        text += symbols.get()[i];
        text += '\n';
    }
    return text;
}
