// "assets://" real paths in the package file system: a package layer rooted
// in a zip mounted as asset layer 0 opens its pack and loose files there, the
// stdio-like entries and the pack-file queries read assets, and writes to
// asset paths are refused.
#include "platform/native/AssetFileExports.h"
#include "platform/native/NativeFileExports.h"
#include "platform/native/PackageFileExports.h"

#include "tests/support/PackTree.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

// The fixture builds a chain: a pack and a loose file go into a zip, the zip becomes asset layer
// 0, and package layer 0 takes the folder res_base inside it as its root. Tear-down undoes this
// from the top, closing packs and package layers before the zip under them is unmounted. Read
// copies the returned buffer into a string before giving it back to the release call, which runs
// after a miss too, and reports a miss as "<miss>".
std::string Read(const char* path)
{
    void* data = nullptr;
    std::int32_t length = 0;
    const bool found = exp_af_ReadFileAllBytes(path, &data, &length) != 0;
    std::string content = found ? std::string(static_cast<const char*>(data), length) : "<miss>";
    exp_af_ReleaseFileBuffer(data);
    return content;
}

// The warnings that call writes, counted by line.
template <typename Call> std::size_t WarningCount(Call call)
{
    ::testing::internal::CaptureStderr();
    // The call runs inside the capture, so its own expectations are checked there as well; their
    // failure text goes to standard output and is not counted.
    call();
    const std::string log = ::testing::internal::GetCapturedStderr();
    std::size_t lines = 0;
    for (char c : log)
        lines += c == '\n' ? 1 : 0;
    return lines;
}

const std::string MainLua = "print('main from the package')";
const std::string Loose = "loose config bytes";

class AssetRealFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The two entries differ in their last flag, so both forms of pack entry are read back.
        m_tree.Pack("lua.png", {{"lua/main.lua", MainLua, true}, {"lua/raw.bin", "stored raw", false}});
        // The raw pack bytes are kept both to be placed in the zip and to compare with what the
        // length and copy calls deliver.
        m_pack = PackTree::ReadReal(m_tree.Path("lua.png"));
        WriteZip(m_tree.Path("base.zip"),
                 {{"res_base/package/lua.png", m_pack}, {"res_base/config/start.txt", Loose}});
        ASSERT_NE(setupAssetFILEWrapperPackageLayer(m_tree.Path("base.zip").c_str(), 0), 0);
        // The package root is itself an asset path, so relative names below it resolve into the
        // zip mounted one line earlier.
        ASSERT_NE(exp_af_InitPackageLayer(0, "assets://res_base", 1), 0);
    }
    void TearDown() override
    {
        exp_af_CloseAllFilePackages();
        exp_af_RemoveAllPackageLayers();
        removeAssetFILEWrapperLayer(0);
    }

    PackTree m_tree;
    std::string m_pack;
};

TEST_F(AssetRealFiles, PackAndLooseFilesOfAnAssetRootAreRead)
{
    // With the root above, this opens the zip entry res_base/package/lua.png.
    ASSERT_NE(exp_af_OpenFilePackage(0, "package/lua.png", "lua"), 0);
    EXPECT_EQ(Read("lua/main.lua"), MainLua);
    // Names inside a pack are found whatever their capitals: the entry was written as
    // "lua/raw.bin".
    EXPECT_EQ(Read("Lua/Raw.bin"), "stored raw");
    // No pack is open for config, so the answer comes from the loose zip entry.
    EXPECT_EQ(Read("config/start.txt"), Loose);
    EXPECT_EQ(Read("lua/none.lua"), "<miss>");
    EXPECT_EQ(exp_af_OpenFilePackage(0, "package/absent.png", "lua"), 0);
}

TEST_F(AssetRealFiles, StdioEntriesReadAnAsset)
{
    void* file = exp_af_fopen("assets://res_base/config/start.txt", "rb");
    ASSERT_NE(file, nullptr);
    // Six zeroed bytes for a read of five leave a terminator, so the buffer can be used as a
    // string.
    char head[6] = {};
    EXPECT_EQ(exp_af_fread(head, 5, file), 5);
    EXPECT_EQ(std::string(head), "loose");
    // The text has 18 bytes, so five before the end is offset 13, the 'b' of "bytes". Reading that
    // byte moves the position to 14, which is 18 - 4.
    EXPECT_EQ(exp_af_fseek(file, -5, SEEK_END), 0);
    EXPECT_EQ(exp_af_read_byte(file), 'b');
    EXPECT_EQ(exp_af_ftell(file), static_cast<std::int64_t>(Loose.size()) - 4);
    exp_af_fclose(file);
    EXPECT_EQ(exp_af_fopen("assets://res_base/config/none.txt", "rb"), nullptr);
}

TEST_F(AssetRealFiles, LengthAndCopyOfAnAssetPath)
{
    // Starting at -1 makes a call that reports success without setting the length fail the check
    // below.
    std::int64_t length = -1;
    ASSERT_NE(exp_GetPackageFileLength("assets://res_base/package/lua.png", &length), 0);
    EXPECT_EQ(length, static_cast<std::int64_t>(m_pack.size()));
    EXPECT_EQ(exp_GetPackageFileLength("assets://res_base/package/none.png", &length), 0);

    const std::string copy = m_tree.Path("copied.png");
    ASSERT_NE(exp_CopyPackageFile("assets://res_base/package/lua.png", copy.c_str()), 0);
    EXPECT_EQ(PackTree::ReadReal(copy), m_pack);
    EXPECT_EQ(exp_CopyPackageFile("assets://res_base/package/none.png", copy.c_str()), 0);
}

TEST_F(AssetRealFiles, WritesToAssetPathsAreRefusedWithOneWarning)
{
    // The asset exists and can be read, so it is the write mode that gets refused.
    EXPECT_EQ(
        WarningCount([] { EXPECT_EQ(exp_af_fopen("assets://res_base/config/start.txt", "wb"), nullptr); }),
        1u);
    // The source is a real file that exists, which leaves the asset destination as the reason for
    // the refusal.
    const std::string source = m_tree.Path("lua.png");
    EXPECT_EQ(
        WarningCount([&] { EXPECT_EQ(exp_CopyPackageFile(source.c_str(), "assets://res_base/x.png"), 0); }),
        1u);
    // The name has no asset prefix; the path becomes an asset path through the root of package
    // layer 0.
    EXPECT_EQ(WarningCount([] { EXPECT_EQ(exp_af_CreateFilePackage(0, "package/new.png", "cache"), 0); }),
              1u);
}

} // namespace
