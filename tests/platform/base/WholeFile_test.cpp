// Whole-file writes through a temporary file: the new bytes replace the old
// ones, and a write or rename that fails leaves the old file and no
// temporary file.
#include "platform/base/WholeFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{

class WholeFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root =
            std::filesystem::path(::testing::TempDir()) /
            ("whole_file_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }

    static bool Replace(const std::filesystem::path& path, const std::string& text)
    {
        return TryReplaceWholeFile(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    }

    std::filesystem::path m_root;
};

TEST_F(WholeFileTest, ReplacesTheContentAndLeavesNoTemporaryFile)
{
    const std::filesystem::path file = m_root / "a.bin";
    ASSERT_TRUE(Replace(file, "first"));
    ASSERT_TRUE(Replace(file, "second, longer"));
    EXPECT_EQ(TryReadWholeFile(file), "second, longer");
    ASSERT_TRUE(Replace(file, ""));
    EXPECT_EQ(TryReadWholeFile(file), "");
    EXPECT_FALSE(std::filesystem::exists(m_root / "a.bin.tmp"));
}

TEST_F(WholeFileTest, AFailedWriteLeavesTheOldFile)
{
    // A plain file where the folder belongs: the temporary file cannot be made.
    std::ofstream(m_root / "plain") << "x";
    EXPECT_FALSE(Replace(m_root / "plain" / "a.bin", "new"));

    // A folder with content at the target: the rename fails, the folder stays.
    const std::filesystem::path folder = m_root / "taken";
    std::filesystem::create_directories(folder / "inside");
    EXPECT_FALSE(Replace(folder, "new"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "inside"));
    EXPECT_FALSE(std::filesystem::exists(m_root / "taken.tmp"));

    // The temporary name taken by a folder: the old file keeps its bytes.
    const std::filesystem::path file = m_root / "kept.bin";
    ASSERT_TRUE(Replace(file, "old"));
    std::filesystem::create_directories(m_root / "kept.bin.tmp" / "inside");
    EXPECT_FALSE(Replace(file, "new"));
    EXPECT_EQ(TryReadWholeFile(file), "old");
}

} // namespace
