// The task queue's step routines driven by hand.
#include "util/StepRoutine.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{

// A coroutine counts its steps while the test resumes it by hand with MoveNext and reads each
// yielded value through Current. The third step throws out of MoveNext, and from then on the
// routine reports its end. The coroutine keeps only a reference to the counter, so the counter
// must outlive it.
StepRoutine Counting(int& steps)
{
    ++steps;
    co_yield 2.5f;
    ++steps;
    co_yield -1;
    ++steps;
    throw std::runtime_error("step failed");
}

TEST(StepRoutine, StepsYieldValuesAndEndsAfterAThrow)
{
    int steps = 0;
    StepRoutine routine = Counting(steps);
    EXPECT_EQ(steps, 0); // nothing runs before the first step
    ASSERT_TRUE(routine.MoveNext());
    EXPECT_FLOAT_EQ(routine.Current(), 2.5f);
    ASSERT_TRUE(routine.MoveNext());
    EXPECT_FLOAT_EQ(routine.Current(), -1.0f);
    EXPECT_THROW(routine.MoveNext(), std::runtime_error);
    EXPECT_FALSE(routine.MoveNext());
    EXPECT_EQ(steps, 3);

    // Moving leaves the source invalid, yet MoveNext on it still returns false. The target is
    // valid although the routine has already finished.
    StepRoutine moved = std::move(routine);
    EXPECT_FALSE(routine.IsValid());
    EXPECT_FALSE(routine.MoveNext());
    EXPECT_TRUE(moved.IsValid());
}

} // namespace
