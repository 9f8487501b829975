// Identity and native-pointer comparers, alone and as std container hashers.
#include "util/IntPtrEqualityComparer.h"
#include "util/ObjectRefEqualityComparer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>

namespace
{

// Two of these with the same text are equal and hash alike by their own rules.
struct Named
{
    std::string name;
    // Value equality is defined so that it disagrees with identity; the comparer under test must
    // ignore it.
    bool operator==(const Named& other) const { return name == other.name; }
};

} // namespace

// A specialisation of std::hash cannot be declared inside the unnamed namespace, which is why that
// is closed above and opened again below.
template <> struct std::hash<Named>
{
    std::size_t operator()(const Named& n) const { return std::hash<std::string>{}(n.name); }
};

namespace
{

TEST(ObjectRefEqualityComparerTest, EqualObjectsAreStillDistinct)
{
    const auto& comparer = ObjectRefEqualityComparer<Named>::Instance();
    Named x{"same"};
    Named y{"same"};
    // Without this precondition, the inequality below would prove nothing.
    ASSERT_EQ(x, y);

    EXPECT_FALSE(comparer.Equals(&x, &y));
    EXPECT_TRUE(comparer.Equals(&x, &x));
    EXPECT_TRUE(comparer.Equals(nullptr, nullptr));
    EXPECT_EQ(comparer.GetHashCode(&x), std::hash<const Named*>{}(&x));
    // Null is a valid key with the fixed hash 0.
    EXPECT_EQ(comparer.GetHashCode(nullptr), 0u);
    EXPECT_EQ(&comparer, &ObjectRefEqualityComparer<Named>::Instance());

    // The comparer type serves both as hasher and as equality predicate. Three inserts of two
    // addresses leave two entries, where value rules would leave one.
    std::unordered_set<const Named*, ObjectRefEqualityComparer<Named>, ObjectRefEqualityComparer<Named>> set;
    set.insert(&x);
    set.insert(&y);
    set.insert(&x);
    EXPECT_EQ(set.size(), 2u);
}

TEST(IntPtrEqualityComparerTest, HashIsLowThirtyTwoBitsButEqualityIsWhole)
{
    const auto& comparer = ValueEqualityComparers::IntPtrEqualityComparer::Instance();
    // Made-up addresses, only compared and hashed, never dereferenced.
    const void* low = reinterpret_cast<const void*>(std::uintptr_t{0x12345678});
    // Differs from low only above bit 31, so this needs a 64-bit pointer type.
    const void* sameLow = reinterpret_cast<const void*>(std::uintptr_t{0x0000000712345678});
    const void* highBit = reinterpret_cast<const void*>(std::uintptr_t{0x89abcdef});

    EXPECT_EQ(comparer.GetHashCode(low), comparer.GetHashCode(sameLow));
    EXPECT_FALSE(comparer.Equals(low, sameLow));
    EXPECT_TRUE(comparer.Equals(low, low));
    EXPECT_EQ(comparer.GetHashCode(low), 0x12345678);
    // Bit 31 is set, so the signed hash is negative.
    EXPECT_EQ(comparer.GetHashCode(highBit), static_cast<std::int32_t>(0x89abcdefu));

    std::unordered_set<const void*, ValueEqualityComparers::IntPtrEqualityComparer,
                       ValueEqualityComparers::IntPtrEqualityComparer>
        set{low, sameLow, low};
    // The two keys collide in their hash, and the full comparison keeps them apart.
    EXPECT_EQ(set.size(), 2u);
}

} // namespace
