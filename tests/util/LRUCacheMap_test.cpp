// Replacement order, key ownership, the Add variants, failures that must leave
// the map consistent, allocation-free replacement and a random run against a
// simple model of the least-recently-used map.
#include "util/LRUCacheMap.h"

#include "LRUTestKey.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <list>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>

namespace
{

using Map = LRUCacheMap<LRUTestKey, int>;

// Drives the map through small hand-traced sequences and then through long random ones. The
// helpers build keys and read values, and a read that finds its key also makes that entry the most
// recently used, so the order of the checks is part of each scenario. Capacities are small, so
// that a few adds force a replacement and show which entry was the oldest. The random test applies
// each operation to the map and to a list-based model, then compares results, sizes and contents
// after every step.
LRUTestKey K(std::string text)
{
    return LRUTestKey{std::move(text)};
}

// This is not a passive check: finding the key moves its entry to the most recently used end. The
// tests call it mostly for keys expected to be gone, where it leaves the order alone.
bool Has(Map& map, const std::string& text)
{
    int value = 0;
    return map.TryGetValue(K(text), value);
}

int Get(Map& map, const std::string& text)
{
    int value = -1;
    // A missing key is reported without ending the test, and the value returned is then whatever
    // the lookup left behind.
    EXPECT_TRUE(map.TryGetValue(K(text), value)) << text;
    return value;
}

TEST(LRUCacheMapTest, FullMapReplacesLeastRecentlyReadEntryReusingItsKeyObject)
{
    Map map(2);
    // The clone counter is static and shared with other tests, so it must be cleared before
    // counting.
    LRUTestKey::s_clones = 0;
    map.Add(K("A"), 1, false, false);
    map.Add(K("B"), 2, false, false);
    // This read makes B the oldest entry. Without it, C would replace A.
    EXPECT_EQ(Get(map, "A"), 1);
    map.Add(K("C"), 3, false, false);

    EXPECT_FALSE(Has(map, "B"));
    EXPECT_EQ(Get(map, "A"), 1);
    EXPECT_EQ(Get(map, "C"), 3);
    EXPECT_EQ(map.Count(), 2);
    // C took over B's key object instead of a new clone.
    EXPECT_EQ(LRUTestKey::s_clones, 2);
}

TEST(LRUCacheMapTest, CallersProbeKeyIsNeverStored)
{
    Map map(4);
    LRUTestKey probe = K("first");
    map.Add(probe, 1, true, false);
    // Changing the caller's key after the add would damage the first entry if the map had kept a
    // reference to it.
    probe.text = "second";
    map.Add(probe, 2, true, false);

    EXPECT_EQ(Get(map, "first"), 1);
    EXPECT_EQ(Get(map, "second"), 2);
}

struct PresentKeyCase
{
    // The name becomes the suffix of the generated test, so it must be unique and hold only
    // characters that GoogleTest accepts in test names.
    const char* name;
    bool updateExist;
    // What Add returns for the present key: the stored value 1 when it is kept, the new value 10
    // when it is updated.
    int expectedResult;
    int expectedStored;
};

class LRUCacheMapPresentKeyTest : public ::testing::TestWithParam<PresentKeyCase>
{
};

TEST_P(LRUCacheMapPresentKeyTest, AddOfPresentKeyWithCheckExist)
{
    const PresentKeyCase& c = GetParam();
    Map map(2);
    map.Add(K("A"), 1, false, false);
    map.Add(K("B"), 2, false, false);

    EXPECT_EQ(map.Add(K("A"), 10, true, c.updateExist), c.expectedResult);
    // A became the most recently used, so C replaces B.
    map.Add(K("C"), 3, false, false);
    EXPECT_FALSE(Has(map, "B"));
    EXPECT_EQ(Get(map, "A"), c.expectedStored);
    EXPECT_EQ(map.Count(), 2);
}

INSTANTIATE_TEST_SUITE_P(Variants, LRUCacheMapPresentKeyTest,
                         ::testing::Values(PresentKeyCase{"KeepsStoredValue", false, 1, 1},
                                           PresentKeyCase{"UpdatesValue", true, 10, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LRUCacheMapTest, TryGetValueAndUpdateValueOfMissingKey)
{
    Map map(2);
    map.Add(K("A"), 1, false, false);
    int value = 42;
    EXPECT_FALSE(map.TryGetValue(K("X"), value));
    // A miss overwrites the output with 0, so a caller cannot keep a default in it.
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(map.UpdateValue(K("X"), 5));
    EXPECT_TRUE(map.UpdateValue(K("A"), 5));
    EXPECT_EQ(Get(map, "A"), 5);
}

TEST(LRUCacheMapTest, ComparerGivenAtCreationDecidesEquality)
{
    struct CaseInsensitive
    {
        static std::string Lower(std::string s)
        {
            // The parameter is unsigned char because tolower is undefined for negative values
            // other than EOF, which a plain char can hold.
            std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
            return s;
        }
        bool Equals(const LRUTestKey& x, const LRUTestKey& y) const { return Lower(x.text) == Lower(y.text); }
        std::size_t GetHashCode(const LRUTestKey& key) const
        {
            // Hashing the lowered text keeps the hash in step with Equals. Keys that compare equal
            // must hash equally, or the lookup could miss them.
            return std::hash<std::string>{}(Lower(key.text));
        }
    };
    LRUCacheMap<LRUTestKey, int, CaseInsensitive> map(4);
    map.Add(K("Path"), 1, false, false);
    // The checked add treats PATH as the stored Path, so it returns the old value 1 and adds
    // nothing.
    EXPECT_EQ(map.Add(K("PATH"), 2, true, false), 1);
    EXPECT_EQ(map.Count(), 1);
}

TEST(LRUCacheMapTest, ClearEmptiesTheMap)
{
    Map map(2);
    map.Add(K("A"), 1, false, false);
    map.Clear();
    EXPECT_EQ(map.Count(), 0);
    EXPECT_FALSE(Has(map, "A"));
    // An unchecked add of a key that is still present throws, so this also shows that Clear
    // dropped the key from the lookup.
    map.Add(K("A"), 2, false, false);
    EXPECT_EQ(Get(map, "A"), 2);
}

TEST(LRUCacheMapTest, MaxCountBelowOneIsRefused)
{
    EXPECT_THROW(Map(0), std::invalid_argument);
}

// Outside the contract, but it must not corrupt the map: the old list entry
// would stay without a hash entry and a later replacement would unmap the
// wrong key.
TEST(LRUCacheMapTest, AddingPresentKeyWithoutCheckIsRefusedAndMapStaysConsistent)
{
    Map map(3);
    map.Add(K("A"), 1, false, false);
    map.Add(K("B"), 2, false, false);
    // The map still has a free place, so the refused add gives up no entry and both keys remain.
    EXPECT_THROW(map.Add(K("A"), 9, false, false), std::invalid_argument);
    EXPECT_EQ(map.Count(), 2);
    // Reading A leaves B as the oldest, which decides what the refused add below removes.
    EXPECT_EQ(Get(map, "A"), 1);

    map.Add(K("C"), 3, false, false);
    // Full: the least recently used entry (B) is given up by the refused add.
    EXPECT_THROW(map.Add(K("C"), 9, false, false), std::invalid_argument);
    EXPECT_EQ(map.Count(), 2);
    EXPECT_FALSE(Has(map, "B"));
    EXPECT_EQ(Get(map, "A"), 1);
    EXPECT_EQ(Get(map, "C"), 3);
    map.Add(K("D"), 4, false, false);
    // After the two reads the order is A, C. D fills the third place and E then replaces A, which
    // shows that list and lookup still agree after both refusals.
    map.Add(K("E"), 5, false, false);
    EXPECT_EQ(map.Count(), 3);
    EXPECT_FALSE(Has(map, "A"));
}

TEST(LRUCacheMapTest, FailingKeyCopyLeavesMapConsistent)
{
    Map map(2);
    map.Add(K("A"), 1, false, false);
    map.Add(K("B"), 2, false, false);
    EXPECT_THROW(map.Add(K(LRUTestKey::kFailingText), 3, false, false), std::runtime_error);
    // The oldest entry is given up before the new key is copied, so a failing copy costs A its
    // place and leaves one entry.
    EXPECT_EQ(map.Count(), 1);
    EXPECT_FALSE(Has(map, "A"));
    EXPECT_EQ(Get(map, "B"), 2);
    map.Add(K("C"), 3, false, false);
    // C took the free place, so the map is full again and D replaces B, the oldest.
    map.Add(K("D"), 4, false, false);
    EXPECT_FALSE(Has(map, "B"));
    EXPECT_EQ(Get(map, "C"), 3);
    EXPECT_EQ(Get(map, "D"), 4);
}

TEST(LRUCacheMapTest, FullMapAllocatesNothingPerAddOrLookup)
{
    Map map(8);
    LRUTestKey probe;
    // Filling the map first puts its set-up allocations before the counter starts, so the loop
    // below measures replacement only.
    for (int i = 0; i < 8; ++i)
    {
        probe.text = "warm" + std::to_string(i);
        map.Add(probe, i, false, false);
    }
    std::string texts[16];
    for (int i = 0; i < 16; ++i)
        texts[i] = "key" + std::to_string(i); // short: no heap text

    AllocationCounter counter;
    int value = 0;
    for (int round = 0; round < 100; ++round)
    {
        probe.text = texts[round % 16];
        // Sixteen keys take turns in a map of eight, so a key has been replaced by the time it
        // returns. Each round therefore misses here and replaces an entry.
        if (!map.TryGetValue(probe, value))
            map.Add(probe, round, false, false);
        // The key is now present, so this covers the update path as well.
        map.Add(probe, round, true, true);
    }
    EXPECT_EQ(counter.Count(), 0u);
}

// A list of (key, value), least recently used first.
class LRUModel
{
public:
    explicit LRUModel(int maxCount) : m_maxCount(maxCount) {}

    std::list<std::pair<std::string, int>>::iterator Find(const std::string& key)
    {
        return std::find_if(m_list.begin(), m_list.end(), [&](const auto& e) { return e.first == key; });
    }
    // Looks without moving the entry, so the test can ask about a key without changing the order.
    bool Contains(const std::string& key) { return Find(key) != m_list.end(); }

    bool TryGetValue(const std::string& key, int& value)
    {
        auto it = Find(key);
        value = 0;
        if (it == m_list.end())
            return false;
        // Splicing relinks the node at the back without copying it, and the iterator stays valid
        // for the read that follows.
        m_list.splice(m_list.end(), m_list, it);
        value = it->second;
        return true;
    }

    bool UpdateValue(const std::string& key, int value)
    {
        auto it = Find(key);
        if (it == m_list.end())
            return false;
        m_list.splice(m_list.end(), m_list, it);
        it->second = value;
        return true;
    }

    int Add(const std::string& key, int value, bool checkExist, bool updateExist)
    {
        if (checkExist)
        {
            int existing = 0;
            // A hit ends here, already moved to the back, so a full list loses no entry when the
            // key is present.
            if (updateExist ? UpdateValue(key, value) : TryGetValue(key, existing))
                return updateExist ? value : existing;
        }
        if (static_cast<int>(m_list.size()) >= m_maxCount)
            m_list.pop_front();
        // Without checkExist, a present key would get a second entry here, so callers must rule
        // that out first.
        m_list.emplace_back(key, value);
        return value;
    }

    const std::list<std::pair<std::string, int>>& Entries() const { return m_list; }

private:
    std::list<std::pair<std::string, int>> m_list;
    int m_maxCount;
};

TEST(LRUCacheMapTest, RandomOperationsMatchModel)
{
    // Eight possible keys against capacities of at most five keep replacements frequent, and a
    // capacity of 1 covers the case where oldest and newest are the same entry.
    for (int maxCount : {1, 2, 3, 5})
    {
        for (unsigned seed = 1; seed <= 3; ++seed)
        {
            SCOPED_TRACE("maxCount " + std::to_string(maxCount) + " seed " + std::to_string(seed));
            // Fixed seeds give the same sequence on every run, so a failing step can be repeated.
            std::mt19937 rng(seed);
            Map map(maxCount);
            LRUModel model(maxCount);
            LRUTestKey probe;
            for (int step = 0; step < 3000; ++step)
            {
                const std::string key(1, static_cast<char>('a' + rng() % 8));
                // Using the step number gives each write a value of its own, so a stale value
                // cannot pass for a fresh one.
                const int value = step;
                probe.text = key;
                switch (rng() % 4)
                {
                case 0:
                {
                    int got = 0;
                    int expected = 0;
                    ASSERT_EQ(map.TryGetValue(probe, got), model.TryGetValue(key, expected));
                    // Compared on misses too, since both sides set the output to 0 then.
                    ASSERT_EQ(got, expected);
                    break;
                }
                case 1:
                    ASSERT_EQ(map.UpdateValue(probe, value), model.UpdateValue(key, value));
                    break;
                case 2:
                {
                    const bool updateExist = rng() % 2 == 0;
                    ASSERT_EQ(map.Add(probe, value, true, updateExist),
                              model.Add(key, value, true, updateExist));
                    break;
                }
                default:
                    // An unchecked add of a present key throws in the map and would duplicate the
                    // entry in the model, so such steps are skipped.
                    if (!model.Contains(key))
                    {
                        ASSERT_EQ(map.Add(probe, value, false, false), model.Add(key, value, false, false));
                    }
                    break;
                }
                ASSERT_EQ(map.Count(), static_cast<int>(model.Entries().size()));
                // Reading oldest first leaves the order as it was.
                for (const auto& [modelKey, modelValue] : model.Entries())
                {
                    probe.text = modelKey;
                    int got = -1;
                    // Each read moves its entry to the back, so one full pass turns the order
                    // round once: A, B, C becomes B, C, A, then C, A, B, then A, B, C again. The
                    // model is only iterated, so both orders still match for the next step.
                    ASSERT_TRUE(map.TryGetValue(probe, got)) << modelKey;
                    ASSERT_EQ(got, modelValue);
                }
            }
        }
    }
}

} // namespace
