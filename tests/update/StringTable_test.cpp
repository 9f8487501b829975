// The update's text table: entries, duplicates, missing keys, skipped
// children and texts that are not XML; the sample game's table.
#include "update/StringTable.h"

#include "UpdateDialogsFixture.h"
#include "platform/engine/Assets.h"
#include "platform/engine/Resources.h"

#include <gtest/gtest.h>

namespace
{

using PatcherSpace::StringTable;

// Later entries replace earlier ones with the same origin, so "confirm" ends as "Yes, go". An
// entry needs both attributes: c lacks a translation and d an origin, and neither adds a key. An
// empty origin is still a key of its own.
TEST(StringTable, LaterOriginWinsAndMissingKeysReadAsThemselves)
{
    StringTable table;
    EXPECT_EQ(table["update failed"], "update failed") << "no table yet";
    ASSERT_TRUE(table.LoadText(R"(<t>
        <a origin="confirm" translation="OK"/>
        <b origin="confirm" translation="Yes, go"/>
        <c origin="attention"/>
        <d translation="orphan"/>
        <e origin="" translation="empty"/>
        <f origin="newest version is {0}" translation="Version {0} is out">text is ignored</f>
    </t>)"));
    EXPECT_EQ(table["confirm"], "Yes, go");
    EXPECT_EQ(table["attention"], "attention") << "a child without a translation is skipped";
    EXPECT_EQ(table[""], "empty");
    EXPECT_EQ(table["newest version is {0}"], "Version {0} is out");
    EXPECT_EQ(table["no disk space"], "no disk space");
    // Six children leave three keys: "confirm" counts once for its two entries, then the empty
    // origin and "newest version is {0}".
    EXPECT_EQ(table.Count(), 3);
}

TEST(StringTable, TextsThatAreNotXmlLeaveTheTableEmpty)
{
    // In the second text the root is never closed, yet its "confirm" entry is complete, so the
    // check below shows that nothing read before the error is kept.
    for (const char* text : {"", "<t><a origin=\"confirm\" translation=\"OK\"/>", "not xml", "<a/><b/>"})
    {
        StringTable table;
        // A good load comes first so that the failed one has an entry to drop.
        ASSERT_TRUE(table.LoadText(R"(<t><a origin="x" translation="y"/></t>)"));
        EXPECT_FALSE(table.LoadText(text)) << text;
        EXPECT_EQ(table["x"], "x") << "a new load starts afresh: " << text;
        EXPECT_EQ(table["confirm"], "confirm");
    }
}

class SampleStringTableTest : public UpdateDialogsFixture
{
};

TEST_F(SampleStringTableTest, SampleGameTablesLoad)
{
    for (const char* name : {"launcher/stringtable", "patcher/stringtable"})
    {
        auto* asset = dynamic_cast<Ostrel::GenericAsset*>(Ostrel::Resources::Load(name));
        // The cast also gives null for an asset of another type, and the bytes are read just
        // below.
        ASSERT_NE(asset, nullptr) << name;
        StringTable table;
        EXPECT_TRUE(table.LoadText(std::string(asset->Bytes().begin(), asset->Bytes().end()))) << name;
        EXPECT_EQ(table["update failed"], "The update failed");
        EXPECT_EQ(table["select again"], "select again");
    }
}

} // namespace
