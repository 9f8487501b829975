// The font texture dump: the file name with the counter and suffix, the
// PNG decoded again by libpng and compared with the font's atlas, a rebuilt
// atlas dumped at its new size, and a folder that cannot be made.
#include "host/FontTextureUtility.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Font.h"
#include "platform/engine/RenderTexture.h"
#include "support/ReadWholeFile.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace
{

// Gives each test a folder of its own, held in m_root, and the comparison that the dump tests
// share. SetUp only clears the folder, so a test that needs it beforehand has to create it, and
// otherwise the dump must make it.
class FontTextureUtilityTest : public EngineTesting::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // The name of the running test keeps the folders of this fixture's tests apart.
        m_root =
            std::filesystem::path(::testing::TempDir()) /
            ("font_texture_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A folder left by an aborted run would mix old dumps with new ones. Removing a path that
        // does not exist is no error.
        std::filesystem::remove_all(m_root);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_root);
        EngineFixture::TearDown();
    }

    // The dump decoded again must be the atlas: white, its coverage the
    // alpha, the atlas's first row the picture's first.
    static void ExpectAtlas(const std::string& path, Ostrel::Font& font)
    {
        const ReferenceImage image = ReferenceDecodePng(ReadWholeFile(path));
        const int side = font.AtlasSide();
        // The sizes must stop the helper on a mismatch, because the loop below indexes the picture
        // by the atlas's length and would read past the end of a smaller one.
        ASSERT_EQ(image.width, side) << path;
        ASSERT_EQ(image.height, side) << path;
        const auto atlas = font.AtlasPixels();
        int covered = 0;
        // The atlas holds one byte per pixel and the picture four, so atlas byte 2 is checked
        // against the red at 8 and the alpha at 11. Green and blue are not compared.
        for (std::size_t i = 0; i < atlas.size(); ++i)
        {
            ASSERT_EQ(image.rgba[i * 4], 255) << i;
            ASSERT_EQ(image.rgba[i * 4 + 3], atlas[i]) << i;
            // An empty atlas would match a fully transparent picture, so at least one covered
            // pixel is required for the comparison to mean something.
            covered += atlas[i] > 0 ? 1 : 0;
        }
        EXPECT_GT(covered, 0);
    }

    std::filesystem::path m_root;
};

TEST_F(FontTextureUtilityTest, DumpsDecodeToTheAtlasUnderUniqueNames)
{
    Ostrel::Font* font = Ostrel::Font::CreateSynthetic("Dump", 10, true, 64);
    font->RequestCharactersInTexture(u"AB", 12, Ostrel::FontStyle::Normal);
    // Neither level exists after SetUp, so the dump has to make the whole chain of folders.
    const std::string folder = (m_root / "a" / "b").string();
    // The counter is static and may already have been advanced by other tests in the process, so
    // the expected numbers are relative to this one: first for the plain dump, first + 1 for the
    // suffixed one.
    const std::int32_t first = FontTextureUtility::unique_id;
    const std::string plain = FontTextureUtility::SaveFontTexture(*font, folder, "");
    const std::string suffixed = FontTextureUtility::SaveFontTexture(*font, folder, "big");
    EXPECT_EQ(FontTextureUtility::unique_id, first + 2);
    const std::string id = std::to_string(font->GetInstanceId());
    // One group of four digits and five of one or two, so numbers without leading zeros match, as
    // in _2024_3_9_7_5_0_.
    const std::string stamp = "_\\d{4}_\\d{1,2}_\\d{1,2}_\\d{1,2}_\\d{1,2}_\\d{1,2}_";
    // The match covers the whole path, so an empty suffix must not leave an underscore behind the
    // counter.
    EXPECT_TRUE(std::regex_match(
        plain, std::regex(folder + "/Dump_" + id + stamp + std::to_string(first) + "\\.png")))
        << plain;
    EXPECT_TRUE(std::regex_match(
        suffixed, std::regex(folder + "/Dump_" + id + stamp + std::to_string(first + 1) + "_big\\.png")))
        << suffixed;
    ExpectAtlas(plain, *font);
    ExpectAtlas(suffixed, *font);
    EXPECT_FALSE(std::filesystem::exists(plain + ".tmp"));
    // Nothing made for the dump is left behind, and no target stays active.
    EXPECT_EQ(Ostrel::RenderTexture::Active(), nullptr);
    EXPECT_TRUE(Ostrel::Object::FindAllObjectsOfType<Ostrel::RenderTexture>().empty());
}

TEST_F(FontTextureUtilityTest, ARebuiltAtlasIsDumpedAtItsNewSize)
{
    Ostrel::Font* font = Ostrel::Font::CreateSynthetic("Grow", 10, true, 1024);
    font->RequestCharactersInTexture(u"a", 10, Ostrel::FontStyle::Normal);
    const int before = font->AtlasSide();
    font->RequestCharactersInTexture(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 120, Ostrel::FontStyle::Normal);
    // Without growth the comparison below would only repeat the simple case, so the test stops
    // here if the larger glyphs still fitted.
    ASSERT_GT(font->AtlasSide(), before);
    ExpectAtlas(FontTextureUtility::SaveFontTexture(*font, m_root.string(), "x"), *font);
}

TEST_F(FontTextureUtilityTest, AFolderThatCannotBeMadeFailsAndKeepsTheActiveTarget)
{
    Ostrel::Font* font = Ostrel::Font::CreateSynthetic("Fail", 10, true, 64);
    font->RequestCharactersInTexture(u"A", 12, Ostrel::FontStyle::Normal);
    std::filesystem::create_directories(m_root);
    // A regular file stands where a parent folder is needed, so "plain/dumps" cannot be created.
    // The root has to exist first, since a stream does not create folders.
    std::ofstream(m_root / "plain") << "x";
    // A target other than null lets the check below tell an untouched active target from one that
    // was merely cleared.
    Ostrel::RenderTexture* active = Ostrel::RenderTexture::New(2, 2, 0);
    ASSERT_TRUE(active->Create());
    Ostrel::RenderTexture::SetActive(active);
    EXPECT_THROW(FontTextureUtility::SaveFontTexture(*font, (m_root / "plain" / "dumps").string(), ""),
                 std::runtime_error);
    EXPECT_EQ(Ostrel::RenderTexture::Active(), active);
    Ostrel::RenderTexture::SetActive(nullptr);
}

} // namespace
