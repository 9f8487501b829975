// Arrays lent by exact length and taken back cleared.
#include "util/ArrayPool.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

TEST(ArrayPoolTest, ReleasedArrayComesBackClearedForItsLengthOnly)
{
    // A length no other test uses, so the pool starts empty for it.
    std::vector<int> arr = ArrayPool<int>::Get(3);
    arr = {7, 8, 9};
    const int* storage = arr.data();
    ArrayPool<int>::Release(std::move(arr));

    std::vector<int> four = ArrayPool<int>::Get(4);
    EXPECT_EQ(four, std::vector<int>(4, 0));
    EXPECT_NE(four.data(), storage);

    std::vector<int> again = ArrayPool<int>::Get(3);
    EXPECT_EQ(again.data(), storage);
    EXPECT_EQ(again, (std::vector<int>{0, 0, 0}));
    EXPECT_NE(ArrayPool<int>::Get(3).data(), storage); // the stack is empty again
}

TEST(ArrayPoolTest, ReleasedReferencesKeepNothingAlive)
{
    auto object = std::make_shared<int>(1);
    std::vector<std::shared_ptr<int>> arr = ArrayPool<std::shared_ptr<int>>::Get(2);
    arr[0] = object;
    arr[1] = object;
    ArrayPool<std::shared_ptr<int>>::Release(std::move(arr));
    EXPECT_EQ(object.use_count(), 1);
    EXPECT_EQ(ArrayPool<std::shared_ptr<int>>::Get(2), std::vector<std::shared_ptr<int>>(2));
}

TEST(ArrayPoolTest, LengthZeroIsPooledToo)
{
    std::vector<float> empty = ArrayPool<float>::Get(0);
    EXPECT_TRUE(empty.empty());
    ArrayPool<float>::Release(std::move(empty));
    EXPECT_TRUE(ArrayPool<float>::Get(0).empty());
}

} // namespace
