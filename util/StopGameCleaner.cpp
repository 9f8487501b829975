// Registry of static-state resets run when the game stops.
#include "util/StopGameCleaner.h"

#include <deque>
#include <mutex>

namespace
{

struct Registry
{
    // Recursive so that a reset may register another class while the pass
    // holds the lock. A deque keeps references to its entries valid while
    // such a registration appends.
    std::recursive_mutex lock;
    std::deque<StopGameCleaner::ResetFunc> clearFuncs;
};

Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}

} // namespace

bool StopGameCleaner::Register(ResetFunc resetFunc)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> guard(registry.lock);
    registry.clearFuncs.push_back(std::move(resetFunc));
    return true;
}

void StopGameCleaner::ClearAll()
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> guard(registry.lock);
    for (std::size_t i = registry.clearFuncs.size(); i > 0; --i)
    {
        const ResetFunc& reset = registry.clearFuncs[i - 1];
        if (reset)
            reset();
    }
}

std::size_t StopGameCleaner::Count()
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> guard(registry.lock);
    return registry.clearFuncs.size();
}
