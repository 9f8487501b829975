// The cache-defeating URL parameter.
#include "update/PatcherUtility.h"

#include <mutex>
#include <random>

namespace PatcherSpace
{

// Appends a random r parameter; "a?b=1" with draw 7 becomes "a?b=1&r=7".
std::string Utility::AddRandomParamToUrl(const std::string& url)
{
    static std::mutex s_lock;
    static std::mt19937 s_random{std::random_device{}()};
    std::uniform_int_distribution<int> draw(0, 0x7FFFFFFF);
    int value = 0;
    {
        // The generator is shared by all calls and each draw changes its state.
        std::lock_guard lock(s_lock);
        value = draw(s_random);
    }
    return url + (url.find('?') == std::string::npos ? "?" : "&") + "r=" + std::to_string(value);
}

} // namespace PatcherSpace
