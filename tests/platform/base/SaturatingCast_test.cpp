// The saturating conversions and sums: values beyond the type are held at
// its nearest bound, NaN truncates to 0, and 32-bit sums wrap.
#include "platform/base/SaturatingCast.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace
{

using Limits64 = std::numeric_limits<std::int64_t>;

TEST(SaturatingCastTest, SumsBeyondTheTypeAreHeldAtItsBounds)
{
    // Both bounds are crossed, by a little and by a lot. The last pair has opposite signs and
    // cannot overflow, so its exact sum, -1, must come through.
    const struct
    {
        std::int64_t a;
        std::int64_t b;
        std::int64_t sum;
    } cases[] = {
        {1, 2, 3},
        {Limits64::max() - 5, 10485760, Limits64::max()},
        {Limits64::max(), Limits64::max(), Limits64::max()},
        {Limits64::lowest() + 1, -2, Limits64::lowest()},
        {Limits64::lowest(), Limits64::max(), -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddSaturating(c.a, c.b), c.sum) << c.a << " + " << c.b;
    EXPECT_EQ(AddSaturating<std::int32_t>(std::numeric_limits<std::int32_t>::max(), 1),
              std::numeric_limits<std::int32_t>::max());
}

TEST(SaturatingCastTest, DoublesTruncateTowardZeroWithinTheBounds)
{
    EXPECT_EQ(TruncateSaturating<int>(1e300), std::numeric_limits<int>::max());
    EXPECT_EQ(TruncateSaturating<int>(-1e300), std::numeric_limits<int>::lowest());
    // C++ leaves converting NaN to an integer undefined, so the 0 has to come from an explicit
    // choice.
    EXPECT_EQ(TruncateSaturating<int>(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(TruncateSaturating<int>(-2.9), -2);
    // The largest 64-bit value is about 9.22e18, so 9.3e18 lies just above it.
    EXPECT_EQ(TruncateSaturating<std::int64_t>(9.3e18), Limits64::max());
    // Unlike AddSaturating, this sum passes the maximum and continues from the minimum.
    EXPECT_EQ(WrappingAdd(std::numeric_limits<std::int32_t>::max(), 1),
              std::numeric_limits<std::int32_t>::lowest());
}

} // namespace
