// The counting replacement of operator new counts this thread's allocations.
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

TEST(AllocationCounterTest, CountsThisThreadsAllocations)
{
    // Stored through a volatile pointer so the compiler cannot drop the pair.
    static int* volatile s_sink = nullptr;
    AllocationCounter counter;
    s_sink = new int(1);
    delete s_sink;
    s_sink = new int[4];
    delete[] s_sink;
    EXPECT_EQ(counter.Count(), 2u);
}
