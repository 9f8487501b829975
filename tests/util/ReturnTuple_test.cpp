// Result holders start at their types' defaults.
#include "util/ReturnTuple.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace
{

// Default-initialises a two-field and a seven-field holder and reads each field back; this passes
// only when the template itself gives its bool and integer fields a value, since default
// initialisation leaves plain scalars indeterminate.
TEST(ReturnTupleTest, FreshHoldersReadDefaults)
{
    ReturnTuple<bool, bool> pair;
    EXPECT_FALSE(pair.value_0);
    EXPECT_FALSE(pair.value_1);

    ReturnTuple<bool, std::int64_t, std::string, std::int64_t, int, std::shared_ptr<int>, int> seven;
    EXPECT_FALSE(seven.value_0);
    EXPECT_EQ(seven.value_1, 0);
    EXPECT_EQ(seven.value_2, "");
    EXPECT_EQ(seven.value_3, 0);
    EXPECT_EQ(seven.value_4, 0);
    EXPECT_EQ(seven.value_5, nullptr);
    EXPECT_EQ(seven.value_6, 0);
}

} // namespace
