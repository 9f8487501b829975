// The facade's asset FILE-wrapper layer entries and its text reads with a
// named encoding: byte order marks, UTF-16 in both orders, malformed units
// and refused encoding names; the GIF conversion's code passed through.
#include "platform/native/AssetFileLayers.h"
#include "platform/native/GifToPng.h"
#include "resources/AFileWrapper.h"
#include "tests/support/PackTree.h"
#include "util/ArgumentErrors.h"
#include "util/IOErrors.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Writes files with chosen bytes into a tree mounted as layer 0, reads them back through the
// facade under a named encoding and compares the result as UTF-8. The other tests mount a folder
// as an asset wrapper layer, ask AssetFileLayers whether its file can be seen, and check that the
// GIF conversion hands on its status code. Package layers are static state, so the fixture mounts
// one before each of its tests and removes them all afterwards.
class TextFiles : public ::testing::Test
{
protected:
    // A fatal assertion in SetUp keeps the test body from running without its layer.
    void SetUp() override { ASSERT_TRUE(AFileWrapper::af_InitPackageLayer(0, m_tree.Root().string(), true)); }
    void TearDown() override { AFileWrapper::exp_af_RemoveAllPackageLayers(); }

    PackTree m_tree;
};

TEST_F(TextFiles, EncodingsAndByteOrderMarks)
{
    // A byte order mark beats the named encoding: bomle.txt is asked for as utf-8 but decoded as
    // UTF-16, and the mark is dropped. In pair.txt the units D83D and DE00 join to U+1F600, four
    // bytes in UTF-8. In lone.txt the unpaired unit DC00 and the odd last byte each become U+FFFD.
    struct Case
    {
        const char* name;
        // The UTF-16 rows give their length explicitly, because a plain literal would end at its
        // first zero byte.
        std::string bytes;
        const char* encoding;
        std::string text;
    } const cases[] = {
        {"plain.txt", "h\xC3\xA9", "UTF-8", "h\xC3\xA9"},
        {"bom8.txt", "\xEF\xBB\xBFh\xC3\xA9", "utf8", "h\xC3\xA9"},
        {"le.txt", std::string("h\0\xE9\0", 4), "utf-16le", "h\xC3\xA9"},
        {"be.txt", std::string("\0h\0\xE9", 4), "UTF-16BE", "h\xC3\xA9"},
        {"bomle.txt", std::string("\xFF\xFEh\0", 4), "utf-8", "h"},
        {"bombe.txt", std::string("\xFE\xFF\0h", 4), "unicode", "h"},
        {"bom8as16.txt", "\xEF\xBB\xBFok", "utf-16", "ok"},
        {"pair.txt", std::string("\x3D\xD8\x00\xDE", 4), "utf-16le", "\xF0\x9F\x98\x80"},
        {"lone.txt", std::string("\x00\xDCh\0\x41", 5), "utf-16le", "\xEF\xBF\xBDh\xEF\xBF\xBD"},
        {"bad8.txt", "a\xFF", "utf-8", "a\xEF\xBF\xBD"},
    };
    for (const Case& c : cases)
    {
        m_tree.Write(c.name, c.bytes);
        EXPECT_EQ(AFileWrapper::af_ReadAllText(c.name, c.encoding), c.text) << c.name;
    }
    // The plain form is UTF-8 and keeps a byte order mark as U+FEFF.
    EXPECT_EQ(AFileWrapper::af_ReadAllText("bom8.txt"), "\xEF\xBB\xBFh\xC3\xA9");
}

TEST_F(TextFiles, UnknownEncodingsAndMissingFilesAreErrors)
{
    // The file exists, so the errors that follow can come just from the encoding name.
    m_tree.Write("a.txt", "a");
    // An empty name is refused like an unknown one and does not fall back to UTF-8.
    for (const char* encoding : {"latin1", "gbk", "utf-32", ""})
        EXPECT_THROW(AFileWrapper::af_ReadAllText("a.txt", encoding), ArgumentException) << encoding;
    try
    {
        AFileWrapper::af_ReadAllText("a.txt", "shift_jis");
        // Reached when nothing was thrown.
        FAIL();
    }
    catch (const ArgumentException& e)
    {
        EXPECT_NE(std::string(e.what()).find("unsupported text encoding 'shift_jis'"), std::string::npos);
    }
    // The encoding is a supported one here, so the missing file decides the type of the error.
    EXPECT_THROW(AFileWrapper::af_ReadAllText("missing.txt", "utf-8"), IOException);
}

TEST(AssetWrapperLayers, FacadeMountsAndRemovesLayers)
{
    PackTree tree;
    tree.Write("expansion/readme.txt", "expansion");
    EXPECT_FALSE(AFileWrapper::setupAssetFILEWrapperPackageLayer(tree.Path("none.zip"), 1));
    ASSERT_TRUE(AFileWrapper::setupAssetFILEWrapperFolderLayer(tree.Path("expansion"), 1));
    EXPECT_TRUE(AssetFileLayers::Instance().IsFileExist("assets://readme.txt"));
    // The layer number alone selects what is removed: the text matches nothing that was mounted,
    // yet the call succeeds.
    EXPECT_TRUE(AFileWrapper::removeAssetFILEWrapperLayer("ignored", 1));
    // Layer 1 is already gone, so a second removal reports false.
    EXPECT_FALSE(AFileWrapper::removeAssetFILEWrapperLayer(1));
    EXPECT_FALSE(AssetFileLayers::Instance().IsFileExist("assets://readme.txt"));
}

TEST(GifConvertPng, PassesTheNativeCode)
{
    PackTree tree;
    // The file was never written, so the conversion stops at reading its input.
    EXPECT_EQ(AFileWrapper::gifConvertPng(tree.Path("none.gif")), GifToPng::NotReadable);
}

} // namespace
