// Regions of a world object (inverted, overlapping, left once, stood in) and
// the object-id classes read from the bits of the id's double, also through
// Lua, where an integer id is converted to a float first.
#include "world/ID_FILTER.h"
#include "world/RegionList.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

namespace
{

TEST(RegionListTest, TicksReportEachChangeOnce)
{
    RegionList regions;
    regions.AddRegion(9, 4.0f, 4.0f, 0.0f, 0.0f); // right < left, bottom < top
    regions.AddRegion(9, 0.0f, 4.0f, 4.0f, 0.0f); // bottom < top only
    regions.AddRegion(1, 0.0f, 0.0f, 4.0f, 4.0f);
    regions.AddRegion(2, 2.0f, 2.0f, 6.0f, 6.0f);
    struct Step
    {
        float x, y;
        bool changed;
        int current;
    };
    const Step steps[] = {
        {-1.0f, -1.0f, false, -1},                         // outside with no current region
        {1.0f, 1.0f, true, 1},     {2.0f, 3.0f, false, 1}, // in both: the first added wins
        {5.0f, 5.0f, true, 2},     {4.0f, 4.0f, false, 2}, // 1's right edge is exclusive
        {6.0f, 3.0f, true, -1},    {7.0f, 3.0f, false, -1}, {0.0f, 0.0f, true, 1}, // left edge inclusive
    };
    for (const Step& s : steps)
    {
        EXPECT_EQ(regions.Tick(s.x, s.y), s.changed) << s.x << "," << s.y;
        EXPECT_EQ(regions.CurRegion(), s.current) << s.x << "," << s.y;
    }
}

TEST(RegionListTest, NanPositionIsInNoRegion)
{
    RegionList regions;
    regions.AddRegion(3, -1.0f, -1.0f, 1.0f, 1.0f);
    EXPECT_TRUE(regions.Tick(0.0f, 0.0f));
    EXPECT_TRUE(regions.Tick(std::nanf(""), 0.0f));
    EXPECT_EQ(regions.CurRegion(), -1);
}

double FromBits(std::uint64_t bits)
{
    return std::bit_cast<double>(bits);
}

TEST(IdFilterTest, ClassIsTheTopByteOfTheDoublesBits)
{
    struct Case
    {
        std::uint64_t bits;
        bool player, npc, matter, subobj, dynbld, proxy;
    };
    const Case cases[] = {
        {0x0000000000000005ULL, true, false, false, false, false, false},
        {0x0100000000000005ULL, false, true, false, false, false, false},
        {0x02FFFFFFFFFFFFFFULL, false, false, true, false, false, false},
        {0x0300000000000001ULL, false, false, false, true, false, false},
        {0x0400000000000000ULL, false, false, false, false, true, false},
        {0x8000000000000007ULL, false, false, false, false, false, true},
        {0x7F00000000000000ULL, false, false, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        const double id = FromBits(c.bits);
        EXPECT_EQ(ID_FILTER::ISPLAYERID(id), c.player) << std::hex << c.bits;
        EXPECT_EQ(ID_FILTER::ISNPCID(id), c.npc) << std::hex << c.bits;
        EXPECT_EQ(ID_FILTER::ISMATTERID(id), c.matter) << std::hex << c.bits;
        EXPECT_EQ(ID_FILTER::ISSUBOBJECTID(id), c.subobj) << std::hex << c.bits;
        EXPECT_EQ(ID_FILTER::ISDYNBLDID(id), c.dynbld) << std::hex << c.bits;
        EXPECT_EQ(ID_FILTER::ISMODELPROXYRENDERMODEL(id), c.proxy) << std::hex << c.bits;
    }
    // The value does not count: 1.0 has the bits 0x3FF0...
    EXPECT_FALSE(ID_FILTER::ISPLAYERID(1.0));
    EXPECT_TRUE(ID_FILTER::ISPLAYERID(0.0));
    EXPECT_TRUE(ID_FILTER::ISMODELPROXYRENDERMODEL(-0.0));
}

} // namespace
