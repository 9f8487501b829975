// The patcher's configuration record: the bytes at their offsets, texts as
// UTF-16 addresses (0 for a missing text, a lone zero for an empty one),
// exactly eight address slots, and the native side reading back the same.
#include "platform/native/PatcherConfigRecord.h"
#include "update/PatcherConfig.h"
#include "util/ArgumentErrors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

using PatcherSpace::PatcherConfig;
using PatcherSpace::PatcherConfigRecord;

std::int32_t IntAt(const PatcherConfigRecord& record, std::size_t offset)
{
    std::int32_t value = 0;
    std::memcpy(&value, record.Data() + offset, sizeof value);
    return value;
}

std::uint64_t AddressAt(const PatcherConfigRecord& record, std::size_t offset)
{
    std::uint64_t value = 0;
    std::memcpy(&value, record.Data() + offset, sizeof value);
    return value;
}

std::u16string TextAt(const PatcherConfigRecord& record, std::size_t offset)
{
    return std::u16string(
        reinterpret_cast<const char16_t*>(static_cast<std::uintptr_t>(AddressAt(record, offset))));
}

PatcherConfig SampleConfig()
{
    PatcherConfig config;
    config.minimumVersion.ver = 7;
    config.resBaseVersion.ver = -1;
    config.emptyBaseRes = true;
    config.resBaseCanDowngrade = false;
    config.resBasePath = MakeKTString("");
    config.resourcePath = MakeKTString("/data/assets");
    config.cachePath = MakeKTString("/data/assets/cache");
    config.stringTableContent = MakeKTString("\xEF\xBB\xBF<root/>");
    config.packprefix = MakeKTString("talmek");
    config.packext = MakeKTString(".tazp");
    config.project = MakeKTString("pr\xC3\xB6ject");
    config.addressArray.emplace();
    for (int i = 0; i < PatcherConfig::MAX_ADDRESS_COUNT; ++i)
        config.addressArray->push_back({MakeKTString(i < 2 ? "http://h" + std::to_string(i) : "")});
    config.newVersionFromDirInfo = MakeKTString("ktpatch 1\n");
    config.switchToPreview = true;
    config.isPrologue = true;
    config.isScenePackSupport = true;
    return config;
}

TEST(PatcherConfigRecordTest, FieldsStandAtTheirOffsets)
{
    const PatcherConfigRecord record(SampleConfig());
    EXPECT_EQ(PatcherConfigRecord::kSize, 156u);
    EXPECT_EQ(IntAt(record, 0), 7);
    EXPECT_EQ(IntAt(record, 4), -1);
    EXPECT_EQ(record.Bytes()[8], 1);
    EXPECT_EQ(record.Bytes()[9], 0);
    EXPECT_EQ(record.Bytes()[10], 0);
    EXPECT_EQ(record.Bytes()[11], 0);
    // Empty text: an address of a lone zero; missing text: 0.
    EXPECT_NE(AddressAt(record, 12), 0u);
    EXPECT_EQ(TextAt(record, 12), u"");
    EXPECT_EQ(TextAt(record, 20), u"/data/assets");
    EXPECT_EQ(AddressAt(record, 28), 0u) << "previewResourcePath is missing";
    EXPECT_EQ(TextAt(record, 36), u"/data/assets/cache");
    EXPECT_EQ(TextAt(record, 44), u"\uFEFF<root/>");
    EXPECT_EQ(TextAt(record, 52), u"talmek");
    EXPECT_EQ(TextAt(record, 60), u".tazp");
    EXPECT_EQ(TextAt(record, 68), u"pr\u00F6ject");
    EXPECT_EQ(TextAt(record, 76), u"http://h0");
    EXPECT_EQ(TextAt(record, 84), u"http://h1");
    for (std::size_t slot = 2; slot < 8; ++slot)
    {
        EXPECT_NE(AddressAt(record, 76 + 8 * slot), 0u);
        EXPECT_EQ(TextAt(record, 76 + 8 * slot), u"");
    }
    EXPECT_EQ(TextAt(record, 140), u"ktpatch 1\n");
    const std::uint8_t flags[] = {0, 1, 0, 1, 1, 0, 0, 0};
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(record.Bytes()[148 + i], flags[i]) << "byte " << 148 + i;
}

TEST(PatcherConfigRecordTest, MissingAddressArrayLeavesEightZeroSlots)
{
    PatcherConfig config = SampleConfig();
    config.addressArray.reset();
    config.project.reset();
    const PatcherConfigRecord record(config);
    for (std::size_t offset = 76; offset < 140; ++offset)
        EXPECT_EQ(record.Bytes()[offset], 0) << offset;
    EXPECT_EQ(AddressAt(record, 68), 0u);
}

TEST(PatcherConfigRecordTest, AnAddressArrayOfOtherThanEightIsRefused)
{
    for (const std::size_t count : {std::size_t(0), std::size_t(7), std::size_t(9), std::size_t(11)})
    {
        PatcherConfig config = SampleConfig();
        config.addressArray->resize(count);
        try
        {
            const PatcherConfigRecord record(config);
            ADD_FAILURE() << count << " addresses were packed";
        }
        catch (const ArgumentException& error)
        {
            EXPECT_EQ(std::string(error.what()),
                      "Type could not be marshaled because the length of an embedded array instance does not "
                      "match the declared length in the layout.");
        }
    }
}

TEST(PatcherConfigRecordTest, TheNativeSideReadsBackWhatWasPacked)
{
    PatcherConfig config = SampleConfig();
    config.addressArray.reset();
    const PatcherConfigRecord record(config);
    const PatcherNativeConfig read = PatcherNativeConfig::Read(record.Data());
    EXPECT_EQ(read.minimumVersion, 7);
    EXPECT_EQ(read.resBaseVersion, -1);
    EXPECT_TRUE(read.emptyBaseRes);
    EXPECT_FALSE(read.resBaseCanDowngrade);
    EXPECT_EQ(read.resBasePath, std::optional<std::string>(""));
    EXPECT_EQ(read.previewResourcePath, std::nullopt);
    EXPECT_EQ(read.project, std::optional<std::string>("pr\xC3\xB6ject"));
    EXPECT_EQ(read.stringTableContent, std::optional<std::string>("\xEF\xBB\xBF<root/>"));
    for (const auto& address : read.addressArray)
        EXPECT_EQ(address, std::nullopt);
    EXPECT_FALSE(read.previewMode);
    EXPECT_TRUE(read.switchToPreview);
    EXPECT_FALSE(read.isEvaluation);
    EXPECT_TRUE(read.isPrologue);
    EXPECT_TRUE(read.isScenePackSupport);
}

TEST(PatcherVersionInfoTest, TextForms)
{
    using PatcherSpace::PatcherVersionInfo;
    EXPECT_EQ(PatcherVersionInfo{-1}.ToString(), "--");
    EXPECT_EQ(PatcherVersionInfo{0}.ToString(), "0");
    EXPECT_EQ(PatcherVersionInfo::FromString("42").ver, 42);
    EXPECT_EQ(PatcherVersionInfo::FromString("4x").ver, -1);
    EXPECT_FALSE(PatcherVersionInfo::MakeInvalid().IsValid());
    EXPECT_TRUE(PatcherVersionInfo{1} < PatcherVersionInfo{2});
}

} // namespace
