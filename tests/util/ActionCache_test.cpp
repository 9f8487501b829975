// Pooled one-shot callbacks: reuse of the same callback object, last-in
// first-out order, arguments of every arity, no allocation after warm-up, and
// the refusal of a second call.
#include "util/ActionCache.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// Each test uses its own extra type, so it starts with an empty pool.
template <int Tag> struct Extra
{
    // A pointer, because Extra is passed by value and its copies must all record into the test's
    // own list.
    std::vector<std::string>* calls;
    int value;
};

template <int Tag> void Record(Extra<Tag> extra)
{
    extra.calls->push_back("extra " + std::to_string(extra.value));
}

// Calling first ends its loan and puts its state on the pool's stack, where the next Generate with
// the same types finds it. The new extra value replaces the old one, so the second call records 2.
TEST(ActionCacheTest, CalledCallbackComesBackWithTheNextExtraValue)
{
    std::vector<std::string> calls;
    ActionCache<>::Action first = ActionCache<>::Generate(Extra<1>{&calls, 1}, Record<1>);
    first();
    ActionCache<>::Action second = ActionCache<>::Generate(Extra<1>{&calls, 2}, Record<1>);
    EXPECT_EQ(second, first);
    second();
    EXPECT_EQ(calls, (std::vector<std::string>{"extra 1", "extra 2"}));
}

TEST(ActionCacheTest, PoolReturnsCallbacksLastInFirstOut)
{
    std::vector<std::string> calls;
    auto a = ActionCache<>::Generate(Extra<2>{&calls, 1}, Record<2>);
    auto b = ActionCache<>::Generate(Extra<2>{&calls, 2}, Record<2>);
    EXPECT_FALSE(a == b);
    // Calling a before b leaves b on top of the stack. The next two Generate calls therefore get b
    // and then a; neither of them is called, so nothing returns in between.
    a();
    b();
    EXPECT_EQ(ActionCache<>::Generate(Extra<2>{&calls, 3}, Record<2>), b);
    EXPECT_EQ(ActionCache<>::Generate(Extra<2>{&calls, 4}, Record<2>), a);
}

TEST(ActionCacheTest, ExecutorGetsCallArgumentsThenExtra)
{
    std::string got;
    // The callback is called in the same expression that generates it. The executor receives the
    // call's arguments in order and the extra value last, here a pointer to the result.
    ActionCache<>::Generate(&got, [](std::string* out) { *out = "()"; })();
    EXPECT_EQ(got, "()");
    ActionCache<int>::Generate(&got, [](int a, std::string* out) { *out = std::to_string(a); })(7);
    EXPECT_EQ(got, "7");
    ActionCache<int, std::string>::Generate(&got, [](int a, std::string b, std::string* out)
                                            { *out = std::to_string(a) + b; })(7, "x");
    EXPECT_EQ(got, "7x");
    ActionCache<int, int, const char*>::Generate(&got, [](int a, int b, const char* c, std::string* out)
                                                 { *out = std::to_string(a + b) + c; })(3, 4, "y");
    EXPECT_EQ(got, "7y");
}

TEST(ActionCacheTest, GenerateAndCallAllocateNothingAfterWarmUp)
{
    // The shared_ptr makes this extra value non-trivial to copy, so the test also covers extra
    // values with ownership.
    struct Completion
    {
        int* sum;
        int id;
        std::shared_ptr<int> asset;
    };
    auto executor = [](int a, Completion c) { *c.sum += a + c.id + *c.asset; };
    int sum = 0;
    auto asset = std::make_shared<int>(100);
    // The first call creates the pooled state, which may allocate. Later rounds reuse it, because
    // each one calls its callback before the next is generated.
    ActionCache<int>::Generate(Completion{&sum, 0, asset}, executor)(0); // warm-up
    std::function<void(int)> stored;
    stored = ActionCache<int>::Generate(Completion{&sum, 0, asset}, executor);
    stored(0);
    // The warm-up calls have added to sum, so it is reset before the counted rounds.
    sum = 0;

    // Created after the warm-up and after asset, so only the loop's allocations count.
    AllocationCounter counter;
    for (int i = 1; i <= 100; ++i)
    {
        auto action = ActionCache<int>::Generate(Completion{&sum, i, asset}, executor);
        if (i % 2 == 0)
        {
            // Assigning to a std::function allocates if the callable is too big for its internal
            // buffer, so this also limits the size of Action.
            stored = action; // through std::function's small buffer
            stored(1);
        }
        else
        {
            action(1);
        }
    }
    EXPECT_EQ(counter.Count(), 0u);
    // Each of the 100 calls adds 1 + i + 100: that is 100, then 1 to 100 summing to 5050, then
    // 10000, together 15150.
    EXPECT_EQ(sum, 100 + 5050 + 100 * 100);
}

TEST(ActionCacheTest, ExtraValueIsLetGoAfterTheCall)
{
    auto asset = std::make_shared<int>(1);
    ActionCache<>::Generate(asset, [](std::shared_ptr<int>) {})();
    // Only the local asset may still own the object; a pooled state that kept its extra value
    // would hold the count at 2.
    EXPECT_EQ(asset.use_count(), 1);
}

TEST(ActionCacheTest, SecondCallIsRefusedAndRunsNothing)
{
    std::vector<std::string> calls;
    auto stale = ActionCache<>::Generate(Extra<3>{&calls, 1}, Record<3>);
    stale();
    EXPECT_THROW(stale(), std::logic_error); // state free on its stack

    auto current = ActionCache<>::Generate(Extra<3>{&calls, 2}, Record<3>);
    // Both callbacks compare equal because they share one state, yet only current may run it.
    // Equality therefore does not mean that a callback is still valid.
    ASSERT_EQ(current, stale);
    EXPECT_THROW(stale(), std::logic_error); // state on a new loan
    current();
    EXPECT_EQ(calls, (std::vector<std::string>{"extra 1", "extra 2"}));
    // The refused calls did not put the state on the stack twice.
    auto x = ActionCache<>::Generate(Extra<3>{&calls, 3}, Record<3>);
    // Had a refused call pushed the state again, x and y would both be handed the same one.
    auto y = ActionCache<>::Generate(Extra<3>{&calls, 4}, Record<3>);
    EXPECT_FALSE(x == y);
}

TEST(ActionCacheTest, ThrowingExecutorEndsTheLoan)
{
    auto failing = ActionCache<>::Generate(0, [](int) { throw std::runtime_error("executor failed"); });
    EXPECT_THROW(failing(), std::runtime_error);
    // The error changes from the executor's own to logic_error, so a throw uses the callback up
    // just as a normal return does.
    EXPECT_THROW(failing(), std::logic_error);
    int got = 0;
    auto next = ActionCache<>::Generate(&got, [](int* out) { *out = 1; });
    next();
    EXPECT_EQ(got, 1);
}

TEST(ActionCacheTest, EmptyCallbackCannotBeCalled)
{
    ActionCache<int>::Action empty;
    EXPECT_FALSE(empty);
    // The same exception type as for an empty std::function.
    EXPECT_THROW(empty(1), std::bad_function_call);
}

} // namespace
