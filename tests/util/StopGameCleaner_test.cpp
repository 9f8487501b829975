// Order, re-entrance, failure and thread-safety of the static-state reset registry.
#include "util/StopGameCleaner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{

// The registry is process-wide and never emptied, so entries outlive the
// test that registered them: they share ownership of their recorder and only
// record while that test has it switched on.
struct Recorder
{
    std::vector<std::string> calls;
    // Off while a test registers its entries and again when it ends, so passes run by other tests
    // record nothing.
    bool active = false;
    bool fail = false;
    // Limits the registering entry to one late registration, however many passes run.
    bool registeredLate = false;
};

using RecorderPtr = std::shared_ptr<Recorder>;

// Captures the pointer and the name by value, because the entry is called again by later tests,
// when the locals of this one are gone.
StopGameCleaner::ResetFunc Entry(const RecorderPtr& rec, std::string name)
{
    return [rec, name]
    {
        if (rec->active)
            rec->calls.push_back(name);
    };
}

TEST(StopGameCleaner, RunsLastRegisteredFirstAndKeepsEntries)
{
    auto rec = std::make_shared<Recorder>();
    EXPECT_TRUE(StopGameCleaner::Register(Entry(rec, "A")));
    EXPECT_TRUE(StopGameCleaner::Register(Entry(rec, "B")));
    // The null function also returns true, and the recorded calls show no trace of it.
    EXPECT_TRUE(StopGameCleaner::Register(nullptr)); // an empty entry is skipped
    EXPECT_TRUE(StopGameCleaner::Register(Entry(rec, "C")));
    rec->active = true;

    StopGameCleaner::ClearAll();
    StopGameCleaner::ClearAll();
    // The second pass repeats the first, which shows that a pass does not use the entries up.
    EXPECT_EQ(rec->calls, (std::vector<std::string>{"C", "B", "A", "C", "B", "A"}));
    rec->active = false;
}

TEST(StopGameCleaner, ResetThatRegistersAppendsWithoutRunningInThisPass)
{
    auto rec = std::make_shared<Recorder>();
    StopGameCleaner::Register(Entry(rec, "first"));
    // Calls Register from inside ClearAll, so the registry must cope with its list growing during
    // a pass and must not deadlock on its own lock.
    StopGameCleaner::Register(
        [rec]
        {
            if (!rec->active)
                return;
            rec->calls.push_back("registrar");
            if (!rec->registeredLate)
            {
                rec->registeredLate = true;
                StopGameCleaner::Register(Entry(rec, "late"));
            }
        });
    rec->active = true;

    StopGameCleaner::ClearAll();
    EXPECT_EQ(rec->calls, (std::vector<std::string>{"registrar", "first"}));

    rec->calls.clear();
    StopGameCleaner::ClearAll();
    // The late entry is now the newest and so runs first. It appears once, because the registrar
    // does not register it again.
    EXPECT_EQ(rec->calls, (std::vector<std::string>{"late", "registrar", "first"}));
    rec->active = false;
}

TEST(StopGameCleaner, FailingResetEndsThePassAndReleasesTheLock)
{
    auto rec = std::make_shared<Recorder>();
    StopGameCleaner::Register(Entry(rec, "before"));
    StopGameCleaner::Register(
        [rec]
        {
            // Throws only while its own test asks for it, since the entry stays registered for
            // later passes.
            if (rec->fail)
                throw std::runtime_error("reset failed");
        });
    StopGameCleaner::Register(Entry(rec, "after"));
    rec->active = true;
    rec->fail = true;

    EXPECT_THROW(StopGameCleaner::ClearAll(), std::runtime_error);
    // Running from the newest entry back, "after" is recorded, the next entry throws, and "before"
    // is never reached.
    EXPECT_EQ(rec->calls, (std::vector<std::string>{"after"}));

    // The lock was released: another thread can still register.
    std::thread other([] { StopGameCleaner::Register(nullptr); });
    // If the lock were still held, the test would hang here instead of failing.
    other.join();
    // Has to be switched off again, or the next ClearAll in this process would throw too.
    rec->fail = false;
    rec->active = false;
}

TEST(StopGameCleaner, RegistersFromManyThreads)
{
    // Entries of earlier tests are still registered, so only the growth can be checked.
    const std::size_t before = StopGameCleaner::Count();
    auto runs = std::make_shared<std::atomic<int>>(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [runs]
            {
                for (int i = 0; i < 100; ++i)
                    StopGameCleaner::Register([runs] { runs->fetch_add(1); });
            });
    for (auto& t : threads)
        t.join();
    // 8 threads with 100 registrations each give 800; an entry lost to a race would lower the
    // count.
    EXPECT_EQ(StopGameCleaner::Count(), before + 800);
    StopGameCleaner::ClearAll();
    EXPECT_EQ(runs->load(), 800);
}

} // namespace
