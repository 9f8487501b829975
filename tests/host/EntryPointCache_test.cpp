// The resume marks of EntryPointCache read from another thread while the
// main step writes them, as the patcher's downloads do (a data race here is
// what ThreadSanitizer reports).
#include "host/EntryPointCache.h"
#include "util/KTUtility.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

TEST(EntryPointCacheThreads, IsJustResumedIsReadWhileTheMainStepWritesTheMarks)
{
    std::atomic<double> now{100.0};
    KTUtility::SetTimeSource([&now] { return now.load(); });
    EntryPointCache::SetLastUpdateTime(100.0);
    EntryPointCache::SetLastResumeTime(0.0);

    std::atomic<bool> stop{false};
    std::atomic<int> resumedSeen{0};
    std::thread reader(
        [&]
        {
            while (!stop.load())
                resumedSeen += EntryPointCache::IsJustResumed() ? 1 : 0;
        });
    for (int step = 0; step < 2000; ++step)
    {
        const double time = 100.0 + step;
        EntryPointCache::SetLastUpdateTime(time);
        if (step % 100 == 0)
            EntryPointCache::SetLastResumeTime(time);
    }
    stop = true;
    reader.join();

    // After the last step: the last resume lies 99 s back, the last step 0 s.
    now = 2099.0;
    EXPECT_FALSE(EntryPointCache::IsJustResumed());
    EntryPointCache::SetLastResumeTime(2098.0);
    EXPECT_TRUE(EntryPointCache::IsJustResumed());
    KTUtility::SetTimeSource({});
    EntryPointCache::SetLastUpdateTime(0.0);
    EntryPointCache::SetLastResumeTime(0.0);
}

} // namespace
