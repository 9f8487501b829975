// Bundle files handed to the engine's built-in resources: the sample game's
// bundle mounts and serves its assets by name; bytes that are no bundle
// file, and a bundle mounted twice, are refused with a warning.
#include "resources/BuiltinResources.h"

#include "platform/engine/Assets.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Resources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

// Reads the sample game's built bundle from disk, mounts its bytes into the engine's built-in
// resources under a name and loads the assets by their own names. The number of logged warnings is
// checked next to each result, because refused bytes warn while a missing file just returns false.
// Warnings counts over the whole log of the test, so the expected numbers add up from one refusal
// to the next.
class BuiltinResourcesTest : public EngineTesting::EngineFixture
{
protected:
    static std::vector<std::uint8_t> SampleBundle()
    {
        // Binary mode keeps the bytes as they are on disk. If the file cannot be opened the result
        // is empty, and the first assertion of either test fails.
        std::ifstream file(std::string(KT_BINARY_DIR) + "/game/bundles/launcher.rzbext", std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    int Warnings() const
    {
        int count = 0;
        for (const auto& logged : m_logs)
            count += logged.type == Ostrel::LogType::Warning;
        return count;
    }
};

TEST_F(BuiltinResourcesTest, SampleBundleServesItsTemplatesAndTexts)
{
    const std::vector<std::uint8_t> bytes = SampleBundle();
    ASSERT_TRUE(BuiltinResources::MountBundleBytes(bytes, "launcher"));
    // The cast gives null both for a missing asset and for one of another type, so one check
    // covers both.
    for (const char* name :
         {"ui/prefab/UI_Update", "ui/prefab/UI_Update_MessageBox", "ui/prefab/UI_Update_Confirm",
          "ui/prefab/UI_Update_Background", "ui/prefab/UI_EntryErrorTip"})
        EXPECT_NE(dynamic_cast<Ostrel::ObjectTemplate*>(Ostrel::Resources::Load(name)), nullptr) << name;
    EXPECT_NE(dynamic_cast<Ostrel::GenericAsset*>(Ostrel::Resources::Load("launcher/stringtable")), nullptr);
    EXPECT_EQ(Warnings(), 0);
    EXPECT_FALSE(BuiltinResources::MountBundleBytes(bytes, "launcher")) << "its name is loaded already";
    EXPECT_EQ(Warnings(), 1);
}

TEST_F(BuiltinResourcesTest, BytesThatAreNoBundleFileAreRefused)
{
    std::vector<std::uint8_t> bytes = SampleBundle();
    // Makes sure that the 6-byte cut and the removal of 8 bytes below stay within the data.
    ASSERT_GT(bytes.size(), 16u);
    const std::vector<std::uint8_t> header(bytes.begin(), bytes.begin() + 6);
    EXPECT_FALSE(BuiltinResources::MountBundleBytes(header, "cut"));
    // Here the beginning is intact and the end is missing, unlike the first case, which stops
    // after 6 bytes.
    bytes.resize(bytes.size() - 8);
    EXPECT_FALSE(BuiltinResources::MountBundleBytes(bytes, "short"));
    EXPECT_EQ(Warnings(), 2);
    // A refused bundle must leave none of its assets behind.
    EXPECT_EQ(Ostrel::Resources::Load("ui/prefab/UI_Update"), nullptr);
    EXPECT_FALSE(BuiltinResources::MountBundleFile("arts/no_such_bundle.rzbext"));
    EXPECT_EQ(Warnings(), 2) << "a missing file is no warning";
}

} // namespace
