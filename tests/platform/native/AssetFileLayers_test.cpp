// The asset FILE-wrapper layers: zip archives written here (stored and
// deflated entries) mounted and read back, refused archives and entry names
// that leave the root, removal, the search order, folder layers and reads
// from two threads.
#include "platform/native/AssetFileExports.h"
#include "platform/native/AssetFileLayers.h"
#include "tests/support/PackTree.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{

// Each test mounts archives or folders through the exported set-up calls, which return 0 for a
// refusal, and reads them back through the one shared AssetFileLayers instance. Since mounted
// layers outlive a test, the fixture writes new archives before each one and unmounts layers 0 to
// 3 afterwards; a test that uses a higher number has to extend that loop. Read maps a miss to
// "<miss>", which keeps a missing file apart from an empty one that reads as "".
std::string Read(const std::string& path)
{
    const auto bytes = AssetFileLayers::Instance().ReadFileAllBytes(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : "<miss>";
}

// A long run of one letter deflates to a small fraction of its size, so reading it back has to
// produce far more bytes than the archive holds for it.
const std::string Large(200000, 'z');

class AssetLayers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_zip = m_tree.Path("base.zip");
        m_stored = m_tree.Path("stored.zip");
        // The last argument picks deflated entries here and stored ones below. Both archives hold
        // a start file whose names differ just in case, so the two meet at config/start.txt once
        // both are mounted.
        WriteZip(m_zip,
                 {{"Config/Start.TXT", "start bytes"},
                  {"config/large.bin", Large},
                  {"config/empty.txt", ""},
                  {"../evil.txt", "outside"},
                  {"/etc/abs.txt", "absolute"},
                  {"a/../../up.txt", "up"}},
                 true);
        WriteZip(m_stored, {{"stored/large.bin", Large}, {"Config/Start.txt", "stored start"}}, false);
    }
    void TearDown() override
    {
        // Removing a number with nothing mounted just returns 0, so the loop need not know which
        // layers the test used.
        for (int layer = 0; layer < 4; ++layer)
            removeAssetFILEWrapperLayer(layer);
    }

    PackTree m_tree;
    std::string m_zip;
    std::string m_stored;
};

TEST_F(AssetLayers, StoredAndDeflatedEntriesReadBackByTheirUnifiedNames)
{
    ASSERT_NE(setupAssetFILEWrapperPackageLayer(m_zip.c_str(), 0), 0);
    EXPECT_EQ(Read("assets://config/start.txt"), "start bytes");
    // No prefix, a backslash and other capitals still reach the entry written as
    // "Config/Start.TXT".
    EXPECT_EQ(Read("Config\\Start.txt"), "start bytes");
    EXPECT_EQ(Read("assets://config/large.bin"), Large);
    EXPECT_EQ(Read("assets://config/empty.txt"), "");
    EXPECT_TRUE(AssetFileLayers::Instance().IsFileExist("assets://config/large.bin"));
    EXPECT_EQ(Read("assets://config/missing.txt"), "<miss>");
    // "config" is a folder part of entry names and not an entry itself, so it reads as a miss.
    EXPECT_EQ(Read("assets://config"), "<miss>");

    ASSERT_NE(setupAssetFILEWrapperPackageLayer(m_stored.c_str(), 1), 0);
    EXPECT_EQ(Read("assets://stored/large.bin"), Large);
    EXPECT_EQ(Read("assets://config/start.txt"), "start bytes"); // layer 0 answers first
}

TEST_F(AssetLayers, EntriesLeavingTheRootAreNotReadable)
{
    // The mount succeeds although three of the six entries leave the root: such entries cost their
    // own readability, not the archive's.
    ASSERT_NE(setupAssetFILEWrapperPackageLayer(m_zip.c_str(), 0), 0);
    // Both the raw names and their cleaned forms are asked for, since an entry such as
    // "a/../../up.txt" must not turn up as "up.txt" either.
    for (const char* path : {"../evil.txt", "evil.txt", "/etc/abs.txt", "etc/abs.txt", "etc\\abs.txt",
                             "up.txt", "a/../../up.txt", "assets://../evil.txt"})
    {
        EXPECT_EQ(Read(path), "<miss>") << path;
        EXPECT_FALSE(AssetFileLayers::Instance().IsFileExist(path)) << path;
    }
}

TEST_F(AssetLayers, MissingOrCorruptArchivesAreRefused)
{
    m_tree.Write("garbage.zip", "this is not a zip archive at all");
    std::string whole = PackTree::ReadReal(m_zip);
    // A zip keeps its directory at the end, so the first half has entry data but no directory to
    // mount from.
    m_tree.Write("truncated.zip", whole.substr(0, whole.size() / 2));
    for (const char* name : {"none.zip", "garbage.zip", "truncated.zip"})
        EXPECT_EQ(setupAssetFILEWrapperPackageLayer(m_tree.Path(name).c_str(), 1), 0) << name;
    EXPECT_EQ(setupAssetFILEWrapperPackageLayer(nullptr, 1), 0);
    EXPECT_EQ(setupAssetFILEWrapperPackageLayer(m_zip.c_str(), -1), 0);
    // The four refused calls on layer 1 must leave nothing behind, and a removal that returns 0
    // proves it.
    EXPECT_EQ(removeAssetFILEWrapperLayer(1), 0); // nothing was mounted

    // A damaged entry mounts (the directory is sound) but does not read.
    std::string stored = PackTree::ReadReal(m_stored);
    // Stored entries keep their text as it is, so it can be found in the raw archive. Changing one
    // byte keeps all sizes and offsets valid, but the content no longer matches its checksum.
    const std::size_t at = stored.find("stored start");
    ASSERT_NE(at, std::string::npos);
    stored[at] = 'S';
    m_tree.Write("damaged.zip", stored);
    ASSERT_NE(setupAssetFILEWrapperPackageLayer(m_tree.Path("damaged.zip").c_str(), 1), 0);
    EXPECT_EQ(Read("assets://config/start.txt"), "<miss>");
    // The damage stays with its own entry; its neighbour in the same archive still reads.
    EXPECT_EQ(Read("assets://stored/large.bin"), Large);
}

TEST_F(AssetLayers, LowerNumbersAnswerFirstAndRemovalUncoversTheNext)
{
    m_tree.Write("expansion/config/start.txt", "from the folder");
    m_tree.Write("expansion/config/only.txt", "only here");
    // Layer 2 is mounted before layer 0 and layer 1 stays empty, so the answers below depend on
    // the numbers and not on mounting order or on a gap.
    ASSERT_NE(setupAssetFILEWrapperFolderLayer(m_tree.Path("expansion").c_str(), 2), 0);
    ASSERT_NE(setupAssetFILEWrapperPackageLayer(m_zip.c_str(), 0), 0);
    EXPECT_EQ(Read("assets://config/start.txt"), "start bytes");
    EXPECT_EQ(Read("assets://config/only.txt"), "only here");

    EXPECT_NE(removeAssetFILEWrapperLayer(0), 0);
    EXPECT_EQ(removeAssetFILEWrapperLayer(0), 0);
    EXPECT_EQ(Read("assets://config/start.txt"), "from the folder");
    // This entry was in the removed zip and the folder has no such file, so nothing is uncovered.
    EXPECT_EQ(Read("assets://config/large.bin"), "<miss>");

    EXPECT_NE(removeAssetFILEWrapperLayer(2), 0);
    EXPECT_EQ(Read("assets://config/only.txt"), "<miss>");
}

TEST_F(AssetLayers, FolderLayersNeedAnExistingFolderAndStayInside)
{
    m_tree.Write("outside.txt", "outside");
    m_tree.Write("root/inside.txt", "inside");
    EXPECT_EQ(setupAssetFILEWrapperFolderLayer(m_tree.Path("nowhere").c_str(), 1), 0);
    // A path that exists but is a regular file is refused just like a missing one.
    EXPECT_EQ(setupAssetFILEWrapperFolderLayer(m_tree.Path("outside.txt").c_str(), 1), 0);
    ASSERT_NE(setupAssetFILEWrapperFolderLayer(m_tree.Path("root").c_str(), 1), 0);
    EXPECT_EQ(Read("assets://inside.txt"), "inside");
    // The file does exist beside the root folder, so the miss comes from leaving the root and not
    // from absence.
    EXPECT_EQ(Read("assets://../outside.txt"), "<miss>");
    // With nothing after the prefix the path names the root folder itself, which is not a file to
    // read.
    EXPECT_EQ(Read("assets://"), "<miss>");
}

TEST_F(AssetLayers, ReadsFromTwoThreadsAtOnce)
{
    ASSERT_NE(setupAssetFILEWrapperPackageLayer(m_zip.c_str(), 0), 0);
    // Each thread writes its own element, so the counters need no lock. They are checked after
    // both joins, which also keep the captured array alive while the threads use it.
    int good[2] = {0, 0};
    auto reader = [&](int index, const char* path, const std::string& expected)
    {
        for (int i = 0; i < 50; ++i)
            good[index] += Read(path) == expected ? 1 : 0;
    };
    std::thread first(reader, 0, "assets://config/large.bin", Large);
    std::thread second(reader, 1, "assets://config/start.txt", "start bytes");
    first.join();
    second.join();
    EXPECT_EQ(good[0], 50);
    EXPECT_EQ(good[1], 50);
}

} // namespace
