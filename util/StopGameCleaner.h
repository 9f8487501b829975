// Registry of the resets that return a class's static state to its initial
// form when the game stops, so that a restart begins from clean state.
#pragma once

#include <cstddef>
#include <functional>

class StopGameCleaner
{
public:
    using ResetFunc = std::function<void()>;

    // Appends a reset; callable from any thread. Always returns true, so a
    // class can register from the initialiser of a static flag.
    static bool Register(ResetFunc resetFunc);

    // Runs every registered reset, the last registered first. Entries stay
    // registered. A reset that registers another class on the same thread
    // appends it without running it in this pass. A reset that throws ends
    // the pass with that exception; the entries before it are not run.
    static void ClearAll();

    // Number of registered entries, for diagnostics and tests.
    static std::size_t Count();
};
