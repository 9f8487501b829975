// Reference counting, eviction order, revival, entry reuse without
// allocation, failures that must leave the map consistent, and a random run
// against a simple model that also checks the map's invariants.
#include "util/ReferencedLRUCacheMap.h"

#include "LRUTestKey.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// Records the ids of the values that the map gave up.
struct TestValue
{
    int id = 0;
    // Not owned: the vector must outlive the releases of the map, and must be set before the value
    // enters one.
    std::vector<int>* released = nullptr;

    void OnValueReleased() { released->push_back(id); }
};

using Map = ReferencedLRUCacheMap<LRUTestKey, TestValue>;
using Entry = Map::Entry;

class ReferencedLRUCacheMapTest : public ::testing::Test
{
protected:
    TestValue V(int id) { return TestValue{id, &m_released}; }

    // The new entry comes back with one reference, which the test gives up through ReleaseRef.
    Entry Add(Map& map, const std::string& key, int id) { return map.AddNew(LRUTestKey{key}, V(id)); }

    // Keys in list order.
    static std::vector<std::string> Order(Map& map)
    {
        std::vector<std::string> keys;
        // The walk meets unreferenced entries first, with the one released longest ago in front,
        // and the referenced ones after them.
        for (auto& entry : map)
            keys.push_back(entry.Key().text);
        return keys;
    }

    using Keys = std::vector<std::string>;
    std::vector<int> m_released;
};

TEST_F(ReferencedLRUCacheMapTest, GrowsWhileReferencedThenEvictsOldestReleased)
{
    Map map(2, 1);
    Entry a = Add(map, "A", 1);
    Entry b = Add(map, "B", 2);
    // The map is at its maximum of 2, but no entry is unreferenced and free for reuse, so it grows
    // to 3.
    Entry c = Add(map, "C", 3);
    EXPECT_EQ(Order(map), (Keys{"A", "B", "C"}));

    // The map is above its maximum, yet it holds no unreferenced entry and the minimum is 1, so A
    // is kept.
    map.ReleaseRef(a);
    EXPECT_EQ(Order(map), (Keys{"A", "B", "C"}));
    EXPECT_TRUE(m_released.empty());

    // A already fills the minimum of 1, so this release evicts the oldest unreferenced entry, A,
    // and B takes over its place.
    map.ReleaseRef(b);
    EXPECT_EQ(Order(map), (Keys{"B", "C"}));
    EXPECT_EQ(m_released, std::vector<int>{1});
    EXPECT_FALSE(a->IsValid());
    EXPECT_EQ(map.TryGetValue(LRUTestKey{"A"}), nullptr);
    EXPECT_EQ(map.TryGetValue(LRUTestKey{"B"}), b);
}

TEST_F(ReferencedLRUCacheMapTest, WithoutKeptEntriesReleaseEvictsAtOnceAndAddRefRevives)
{
    Map map(1, 0);
    Entry a = Add(map, "A", 1);
    Entry b = Add(map, "B", 2);

    map.ReleaseRef(a);
    EXPECT_FALSE(a->IsValid());
    EXPECT_EQ(m_released, std::vector<int>{1});
    EXPECT_EQ(Order(map), (Keys{"B"}));

    // The evicted entry object still has its key and value, so AddRef can put it back at the end
    // with one reference. B is referenced and cannot give way, so the map exceeds its maximum of 1
    // again.
    map.AddRef(a);
    EXPECT_TRUE(a->IsValid());
    EXPECT_EQ(Order(map), (Keys{"B", "A"}));
    EXPECT_EQ(map.TryGetValue(LRUTestKey{"A"}), a);
    // Referenced again: releasing B now is what evicts.
    map.ReleaseRef(b);
    EXPECT_EQ(Order(map), (Keys{"A"}));
}

TEST_F(ReferencedLRUCacheMapTest, TryGetValueKeepsOrderAndTakesNoReference)
{
    Map map(4, 1);
    Entry a = Add(map, "A", 1);
    Entry b = Add(map, "B", 2);
    map.ReleaseRef(a);
    map.ReleaseRef(b);
    EXPECT_EQ(map.TryGetValue(LRUTestKey{"A"}), a);
    EXPECT_EQ(Order(map), (Keys{"A", "B"}));
    // Still unreferenced: an addition past the maximum reuses A first.
    Add(map, "C", 3);
    Add(map, "D", 4);
    // The map now has 4 entries, its maximum, and 2 unreferenced ones, more than the minimum of 1.
    // E therefore takes over the front entry and value 1 is released.
    Add(map, "E", 5);
    EXPECT_EQ(Order(map), (Keys{"B", "C", "D", "E"}));
    EXPECT_EQ(m_released, std::vector<int>{1});
}

TEST_F(ReferencedLRUCacheMapTest, SecondAddRefOnlyCounts)
{
    Map map(1, 0);
    Entry a = Add(map, "A", 1);
    Entry b = Add(map, "B", 2);
    // A goes from one reference to two. It was already among the referenced entries, so it keeps
    // its place, and it takes two releases to evict it.
    map.AddRef(a);
    EXPECT_EQ(Order(map), (Keys{"A", "B"}));
    map.ReleaseRef(a);
    EXPECT_TRUE(a->IsValid());
    EXPECT_EQ(Order(map), (Keys{"A", "B"}));
    map.ReleaseRef(a);
    EXPECT_FALSE(a->IsValid());
}

TEST_F(ReferencedLRUCacheMapTest, RevivalIntoFullMapGivesUpOldestUnreferenced)
{
    Map map(2, 0);
    Entry a = Add(map, "A", 1);
    Entry b = Add(map, "B", 2);
    Entry c = Add(map, "C", 3);
    map.ReleaseRef(a); // above the maximum: evicted at once
    map.ReleaseRef(b); // back at the maximum: kept
    ASSERT_EQ(Order(map), (Keys{"B", "C"}));

    // A returns as a third entry, one above the maximum. The single unreferenced entry B exceeds
    // the minimum of 0, so B is evicted and the map is back at 2.
    map.AddRef(a);
    EXPECT_EQ(Order(map), (Keys{"C", "A"}));
    EXPECT_FALSE(b->IsValid());
    EXPECT_EQ(m_released, (std::vector<int>{1, 2}));
}

TEST_F(ReferencedLRUCacheMapTest, ReuseKeepsEntryObjectReleasesOldValueAndAllocatesNothing)
{
    Map map(2, 1);
    LRUTestKey probe{"A"};
    Entry a = map.AddNew(probe, V(1));
    probe.text = "B";
    Entry b = map.AddNew(probe, V(2));
    map.ReleaseRef(a);
    map.ReleaseRef(b);

    probe.text = "C";
    // Reserved beforehand, so that recording the released id does not show up as an allocation of
    // the map.
    m_released.reserve(4);
    AllocationCounter counter;
    // Both entries are unreferenced, one more than the minimum, so the addition at the maximum of
    // 2 overwrites A's entry instead of making a new one.
    Entry c = map.AddNew(probe, V(3));
    EXPECT_EQ(counter.Count(), 0u);

    EXPECT_EQ(c, a); // the same entry object
    EXPECT_EQ(a->Key().text, "C");
    EXPECT_EQ(a->Value().id, 3);
    EXPECT_EQ(m_released, std::vector<int>{1});
    EXPECT_EQ(Order(map), (Keys{"B", "C"}));
    EXPECT_EQ(map.TryGetValue(LRUTestKey{"A"}), nullptr);
}

TEST_F(ReferencedLRUCacheMapTest, PointerValuesAreReleasedThroughThePointer)
{
    struct Populated
    {
        bool released = false;
        void OnValueReleased() { released = true; }
    };
    // With both limits at 0 the first release evicts. The map has to call OnValueReleased on the
    // object pointed to, as shared_ptr has no such member.
    ReferencedLRUCacheMap<LRUTestKey, std::shared_ptr<Populated>> map(0, 0);
    auto value = std::make_shared<Populated>();
    auto entry = map.AddNew(LRUTestKey{"A"}, value);
    map.ReleaseRef(entry);
    EXPECT_TRUE(value->released);
}

TEST_F(ReferencedLRUCacheMapTest, HoldersMayRewriteValuesWhileWalking)
{
    Map map(4, 0);
    Entry a = Add(map, "A", 1);
    Entry b = Add(map, "B", 2);
    for (auto& entry : map)
        entry.Value().id *= 10;
    EXPECT_EQ(a->Value().id, 10);
    EXPECT_EQ(b->Value().id, 20);
}

TEST_F(ReferencedLRUCacheMapTest, ClearedEntriesBecomeEvictedWithoutRelease)
{
    Map map(4, 1);
    Entry a = Add(map, "A", 1);
    Entry b = Add(map, "B", 2);
    map.ReleaseRef(b);
    // Drops A although it is still referenced, and B, which is not. Neither value gets its
    // OnValueReleased call.
    map.Clear();
    EXPECT_EQ(map.Count(), 0);
    EXPECT_FALSE(a->IsValid());
    EXPECT_TRUE(m_released.empty());

    // A holder may hand back its reference after Clear, so releasing an evicted entry must not
    // throw.
    map.ReleaseRef(a); // left alone
    EXPECT_EQ(map.Count(), 0);
    map.AddRef(b);
    EXPECT_EQ(Order(map), (Keys{"B"}));
    Add(map, "C", 3);
    EXPECT_EQ(Order(map), (Keys{"B", "C"}));
}

// Outside the contract, but each must leave the map as it was.
TEST_F(ReferencedLRUCacheMapTest, MisuseIsRefusedWithoutChange)
{
    Map map(1, 1);
    Map other(1, 1);
    Entry a = Add(map, "A", 1);
    // The map is at its maximum of 1, so A stays with no references, and one more release would
    // take the count below zero.
    map.ReleaseRef(a);

    EXPECT_THROW(map.ReleaseRef(a), std::logic_error);
    EXPECT_THROW(map.ReleaseRef(nullptr), std::invalid_argument);
    // The entry belongs to map, so other has to refuse it.
    EXPECT_THROW(other.AddRef(a), std::invalid_argument);
    EXPECT_THROW(Add(map, "A", 2), std::invalid_argument);
    EXPECT_EQ(Order(map), (Keys{"A"}));
    EXPECT_EQ(map.TryGetValue(LRUTestKey{"A"}), a);
    EXPECT_THROW(Map(-1, 0), std::invalid_argument);
    EXPECT_THROW(Map(1, -1), std::invalid_argument);
}

TEST_F(ReferencedLRUCacheMapTest, RevivalOfKeyThatCameBackIsRefused)
{
    Map map(0, 0);
    Entry a = Add(map, "A", 1);
    map.ReleaseRef(a);
    Entry again = Add(map, "A", 2);
    // Reviving the old entry would put two entries with the key A into the map. The newer one
    // keeps the key and the old one stays evicted.
    EXPECT_THROW(map.AddRef(a), std::invalid_argument);
    EXPECT_FALSE(a->IsValid());
    EXPECT_EQ(map.TryGetValue(LRUTestKey{"A"}), again);
    EXPECT_EQ(map.Count(), 1);
}

TEST_F(ReferencedLRUCacheMapTest, FailedReuseEvictsTheReusedEntry)
{
    Map map(1, 0);
    Entry a = Add(map, "A", 1);
    map.ReleaseRef(a); // kept: the map is not above its maximum
    ASSERT_TRUE(a->IsValid());

    // The map is full and A is unreferenced, so the addition reuses A's entry, and AssignValue
    // throws for this key. A's value has been released, so the entry must not remain findable; it
    // ends up evicted and the map empty.
    EXPECT_THROW(Add(map, LRUTestKey::kFailingText, 2), std::runtime_error);
    EXPECT_FALSE(a->IsValid());
    EXPECT_EQ(m_released, std::vector<int>{1});
    EXPECT_EQ(map.Count(), 0);
    Add(map, "C", 3);
    EXPECT_EQ(Order(map), (Keys{"C"}));
}

// The map's behaviour restated over a plain vector, searched linearly.
class ReferencedModel
{
public:
    // One element as the model sees it. It survives eviction with valid set to false, and entry
    // holds the map's own handle, so that the two sides can be compared by pointer.
    struct Item
    {
        std::string key;
        int id = 0;
        int refCount = 0;
        bool valid = false;
        Entry entry;
    };

    ReferencedModel(int maxCount, int minUnrefCount) : m_maxCount(maxCount), m_minUnrefCount(minUnrefCount) {}

    Item* FindValid(const std::string& key)
    {
        // Evicted items are taken out of m_list, so a match there is valid without a look at the
        // flag.
        auto it = std::find_if(m_list.begin(), m_list.end(), [&](Item* item) { return item->key == key; });
        return it == m_list.end() ? nullptr : *it;
    }

    // Returns the item that now holds key: new, or the reused first one.
    Item* AddNew(const std::string& key, int id)
    {
        Item* item;
        // Grows below the maximum, or when reuse would cut into the unreferenced items that must
        // stay. With limits 4 and 2, a list of 4 grows if 2 items are unreferenced and reuses one
        // if 3 are.
        if (Size() < m_maxCount || m_unrefCount <= m_minUnrefCount)
        {
            m_items.push_back(std::make_unique<Item>());
            item = m_items.back().get();
        }
        else
        {
            // More than the minimum are unreferenced here, so at least one is, and the front item
            // is the oldest of them.
            item = m_list.front();
            m_list.erase(m_list.begin());
            m_released.push_back(item->id);
            --m_unrefCount;
        }
        *item = Item{key, id, 1, true, item->entry};
        m_list.push_back(item);
        return item;
    }

    void AddRef(Item* item)
    {
        if (!item->valid)
        {
            item->valid = true;
            item->refCount = 1;
            m_list.push_back(item);
            // The revived item is referenced and not part of m_unrefCount, so the front item
            // evicted here is another one.
            if (Size() > m_maxCount && m_unrefCount > m_minUnrefCount)
            {
                --m_unrefCount;
                EvictFirst();
            }
            return;
        }
        // The first reference moves the item from the unreferenced front part to the back; further
        // ones just count.
        if (item->refCount++ == 0)
        {
            Remove(item);
            m_list.push_back(item);
            --m_unrefCount;
        }
    }

    void ReleaseRef(Item* item)
    {
        // The short circuit leaves the count of an evicted item alone, so a late release cannot
        // make it negative.
        if (!item->valid || --item->refCount > 0)
            return;
        Remove(item);
        // The removed item stood behind the unreferenced part, so this index is still the end of
        // that part and the item becomes its newest member.
        m_list.insert(m_list.begin() + m_unrefCount, item);
        if (Size() <= m_maxCount || m_unrefCount < m_minUnrefCount)
        {
            ++m_unrefCount;
            return;
        }
        // One item joined the unreferenced part and one leaves it, so the counter stays as it is.
        // If there was no other, the item just released is itself at the front and goes.
        EvictFirst();
    }

    int Size() const { return static_cast<int>(m_list.size()); }
    int UnrefCount() const { return m_unrefCount; }
    const std::vector<Item*>& List() const { return m_list; }
    const std::vector<int>& Released() const { return m_released; }
    // Includes evicted items, which the random run needs for revivals and late releases.
    std::vector<std::unique_ptr<Item>>& Items() { return m_items; }

private:
    void Remove(Item* item) { m_list.erase(std::find(m_list.begin(), m_list.end(), item)); }

    // The front item must be unreferenced. Adjusting m_unrefCount is left to the caller, because
    // AddRef has to lower it and ReleaseRef does not.
    void EvictFirst()
    {
        Item* victim = m_list.front();
        m_list.erase(m_list.begin());
        victim->valid = false;
        m_released.push_back(victim->id);
    }

    // Owns the items, evicted ones included. The unique_ptr keeps their addresses stable for
    // m_list while this vector grows.
    std::vector<std::unique_ptr<Item>> m_items;
    std::vector<Item*> m_list;
    std::vector<int> m_released;
    int m_maxCount;
    int m_minUnrefCount;
    // Length of the unreferenced part at the start of m_list; the items behind it are referenced.
    int m_unrefCount = 0;
};

struct RandomRunCase
{
    int maxCount;
    int minUnrefCount;
};

class ReferencedLRUCacheMapRandomTest : public ::testing::TestWithParam<RandomRunCase>
{
};

// Applies the same random operations to the map and the model and compares them after each step,
// so a difference is reported at the step that caused it.
TEST_P(ReferencedLRUCacheMapRandomTest, RandomOperationsMatchModelAndKeepInvariants)
{
    const RandomRunCase c = GetParam();
    for (unsigned seed = 1; seed <= 3; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // A fixed seed yields the same sequence on each run, so a failure can be repeated.
        std::mt19937 rng(seed);
        // Declared before the map, whose values point to it, so it is destroyed after the map.
        std::vector<int> released;
        Map map(c.maxCount, c.minUnrefCount);
        ReferencedModel model(c.maxCount, c.minUnrefCount);
        LRUTestKey probe;
        int nextId = 1;
        // Picks a random item that satisfies the predicate, or null if none does; callers then
        // skip the step.
        auto pick = [&](auto predicate) -> ReferencedModel::Item*
        {
            std::vector<ReferencedModel::Item*> candidates;
            for (auto& item : model.Items())
                if (predicate(*item))
                    candidates.push_back(item.get());
            return candidates.empty() ? nullptr : candidates[rng() % candidates.size()];
        };

        for (int step = 0; step < 3000; ++step)
        {
            // Values 0 to 2 look up and add or reference, 3 to 5 release, 6 revives an evicted
            // entry and 7 releases one.
            const unsigned op = rng() % 8;
            if (op < 3)
            {
                // A user looks up first and references what is there.
                probe.text = std::string(1, static_cast<char>('a' + rng() % 10));
                // With just ten keys, a to j, hits, reuse and the return of evicted keys come up
                // often.
                ReferencedModel::Item* present = model.FindValid(probe.text);
                Entry found = map.TryGetValue(probe);
                ASSERT_EQ(found, present != nullptr ? present->entry : nullptr);
                if (present != nullptr)
                {
                    map.AddRef(found);
                    model.AddRef(present);
                }
                else
                {
                    const int id = nextId++;
                    Entry added = map.AddNew(probe, TestValue{id, &released});
                    ReferencedModel::Item* item = model.AddNew(probe.text, id);
                    // Null for a new item. A reused one still carries its earlier handle, and the
                    // map must return that very entry.
                    if (item->entry != nullptr)
                    {
                        ASSERT_EQ(added, item->entry) << "a reused entry keeps its object";
                    }
                    item->entry = added;
                }
            }
            else if (op < 6)
            {
                if (auto* item = pick([](const auto& i) { return i.refCount > 0; }))
                {
                    map.ReleaseRef(item->entry);
                    model.ReleaseRef(item);
                }
            }
            else if (op == 6)
            {
                // Items whose key is back in the map are left out, since the map refuses to revive
                // them.
                auto* item =
                    pick([&](const auto& i) { return !i.valid && model.FindValid(i.key) == nullptr; });
                if (item != nullptr)
                {
                    map.AddRef(item->entry);
                    model.AddRef(item);
                }
            }
            else if (auto* item = pick([](const auto& i) { return !i.valid; }))
            {
                // The model is not told, so the comparison below fails if this call changes
                // anything.
                map.ReleaseRef(item->entry); // evicted: left alone
            }

            // Same entries in the same order, same releases.
            std::vector<const Map::KeyValuePair*> walked;
            for (auto& entry : map)
                walked.push_back(&entry);
            ASSERT_EQ(static_cast<int>(walked.size()), model.Size());
            ASSERT_EQ(map.Count(), model.Size());
            for (int i = 0; i < model.Size(); ++i)
            {
                const ReferencedModel::Item& item = *model.List()[i];
                // Compares addresses, so an entry with equal contents but another identity does
                // not pass.
                ASSERT_EQ(walked[i], item.entry.get()) << "position " << i;
                ASSERT_EQ(walked[i]->Key().text, item.key);
                ASSERT_EQ(walked[i]->Value().id, item.id);
                // The first UnrefCount positions must be unreferenced and the rest referenced.
                // This holds for the map too, as its order has just been matched.
                ASSERT_EQ(item.refCount > 0, i >= model.UnrefCount()) << "position " << i;
            }
            // Runs over evicted items as well, whose entries must report that they are no longer
            // valid.
            for (auto& item : model.Items())
                ASSERT_EQ(item->entry->IsValid(), item->valid);
            ASSERT_EQ(released, model.Released());
            if (model.Size() > c.maxCount)
            {
                // Above the maximum, unreferenced entries may remain just up to the minimum. With
                // limits 4 and 2, a map of 5 may hold at most 2 of them.
                ASSERT_LE(model.UnrefCount(), c.minUnrefCount);
            }
        }
    }
}

// The sizes include both extremes. With 0 and 0 no entry outlives its last reference. With 6 and 6
// the unreferenced count cannot exceed 6, so additions never reuse an entry and evictions come
// from releases alone.
INSTANTIATE_TEST_SUITE_P(Sizes, ReferencedLRUCacheMapRandomTest,
                         ::testing::Values(RandomRunCase{0, 0}, RandomRunCase{1, 0}, RandomRunCase{2, 1},
                                           RandomRunCase{3, 0}, RandomRunCase{4, 2}, RandomRunCase{6, 6}),
                         [](const auto& info)
                         {
                             // Test names may contain only letters, digits and underscores, so the
                             // limits are spelled out, as in Max4MinUnref2.
                             return "Max" + std::to_string(info.param.maxCount) + "MinUnref" +
                                    std::to_string(info.param.minUnrefCount);
                         });

} // namespace
