// The period and tick counter: completion, looping, pausing, reset and
// restart.
#include "host/KTCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// The results of ticking counter once per delta.
std::vector<bool> TickAll(KTCounter& counter, const std::vector<float>& deltas)
{
    // The counter is taken by reference, so its progress and pause carry over to the caller's next
    // steps.
    std::vector<bool> results;
    for (float dt : deltas)
        results.push_back(counter.Tick(dt));
    return results;
}

TEST(KTCounter, PeriodCompletesOnceWithoutLoop)
{
    int fired = 0;
    KTCounter counter(2.0f);
    counter.EventTrigger = [&] { ++fired; };
    // Four halves reach 2.0 exactly, and reaching the period is enough to complete. The counter
    // then pauses itself, so even the delta of 5.0 has no effect.
    EXPECT_EQ(TickAll(counter, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 5.0f}),
              (std::vector<bool>{false, false, false, true, false, false}));
    EXPECT_EQ(fired, 1);
    // Unpausing resumes from zero.
    counter.SetPause(false);
    EXPECT_EQ(TickAll(counter, {1.5f, 0.5f}), (std::vector<bool>{false, true}));
    EXPECT_EQ(fired, 2);
}

TEST(KTCounter, LoopingPeriodStartsOverAfterEachCompletion)
{
    KTCounter counter(1.0f);
    counter.SetLoop(true);
    // Counted from zero after each completion, the sums are 0.75, 1.5, 0.25, 1.0 and 1.0. A
    // looping counter does not pause in between.
    EXPECT_EQ(TickAll(counter, {0.75f, 0.75f, 0.25f, 0.75f, 1.0f}),
              (std::vector<bool>{false, true, false, true, true}));
}

TEST(KTCounter, TickTotalCountsTicksAndIncrements)
{
    // The type of the argument picks the mode: an integer is a number of ticks, a float a period.
    // The size of the deltas does not matter here.
    KTCounter ticks(3);
    EXPECT_EQ(TickAll(ticks, {9.0f, 9.0f, 9.0f, 9.0f}), (std::vector<bool>{false, false, true, false}));

    int fired = 0;
    KTCounter fresh(3);
    fresh.EventTrigger = [&] { ++fired; };
    // Overshooting the total completes once.
    EXPECT_TRUE(fresh.IncCounter(5));
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(fresh.IncCounter(5)); // paused now

    KTCounter looping(3);
    looping.SetLoop(true);
    EXPECT_FALSE(looping.IncCounter(2));
    // A tick adds one to the same count that IncCounter raises, even with a delta of zero: 2 + 1
    // reaches 3.
    EXPECT_TRUE(looping.Tick(0.0f));
    EXPECT_FALSE(looping.IncCounter(2));
    EXPECT_TRUE(looping.IncCounter(1));

    KTCounter period(1.0f);
    EXPECT_FALSE(period.IncCounter(100)); // no tick total
}

TEST(KTCounter, PausedEmptyAndResetCountersNeverComplete)
{
    KTCounter paused(1.0f);
    paused.SetPause(true);
    EXPECT_EQ(TickAll(paused, {5.0f, 5.0f}), (std::vector<bool>{false, false}));

    // A total of zero means that there is nothing to complete, not that every tick completes.
    KTCounter empty(0.0f);
    EXPECT_EQ(TickAll(empty, {5.0f}), (std::vector<bool>{false}));
    KTCounter noTicks(0);
    EXPECT_FALSE(noTicks.IncCounter(1));

    KTCounter reset(1.0f);
    reset.SetLoop(true);
    reset.Reset();
    EXPECT_EQ(TickAll(reset, {5.0f, 5.0f}), (std::vector<bool>{false, false}));
    // Restart clears a pause, so the failing tick after it shows that Reset took the period away
    // as well.
    reset.Restart();
    EXPECT_FALSE(reset.Tick(5.0f));
}

TEST(KTCounter, RestartClearsProgressAndPause)
{
    KTCounter counter(2.0f);
    EXPECT_FALSE(counter.Tick(1.5f));
    // Without the clearing, 1.5 + 1.5 would pass the period of 2.0 on the next tick.
    counter.Restart();
    EXPECT_FALSE(counter.Tick(1.5f)); // progress was cleared
    EXPECT_TRUE(counter.Tick(0.5f));
    EXPECT_FALSE(counter.Tick(2.0f)); // paused after completing
    counter.Restart();
    EXPECT_TRUE(counter.Tick(2.0f));
}

} // namespace
