// "GameUtil" SaveFontTexture in a started game: the dump lands in the assets
// folder's "font_char_info/font_texture" with and without a suffix, and
// decodes again to the font's atlas.
#include "host/EntryPointParam.h"
#include "host/FontTextureUtility.h"
#include "luabridge/CanvasHostTypes.h"
#include "luabridge/LuaDLL.h"
#include "platform/engine/Font.h"
#include "support/ReadWholeFile.h"
#include "support/ReferenceImages.h"

#include "tests/host/EntryPointFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// Starts a game before the test body, which then works in that game's script state through
// wLua::L.
class GameUtilFontTexture : public EntryPointFixture
{
protected:
    void SetUp() override
    {
        EntryPointFixture::SetUp();
        StartGame(kPrintingGame);
        // With an empty path the expected folder would be "/font_char_info" at the file system's
        // root, and the test deletes a folder below it. A fatal failure here keeps the body from
        // running.
        ASSERT_FALSE(EntryPointParam::AssetsPath().empty());
    }
};

TEST_F(GameUtilFontTexture, DumpsIntoTheAssetsFolderAndDecodeToTheAtlas)
{
    Ostrel::Font* font = Ostrel::Font::CreateSynthetic("LuaDump", 10, true, 64);
    font->RequestCharactersInTexture(u"Hi", 12, Ostrel::FontStyle::Normal);
    lua_State* L = wLua::L->L();
    LuaStatic::AddSceneObject2Lua(L, font);
    LuaDLL::lua_setglobal(L, "font");
    EXPECT_EQ(FontTextureUtility::fontInfoDir(), EntryPointParam::AssetsPath() + "/font_char_info");
    const std::filesystem::path folder = FontTextureUtility::fontInfoDir() + "/font_texture";
    // Dumps of an earlier run would break the count of two below; a folder that does not exist is
    // no error.
    std::filesystem::remove_all(folder);
    // Read before the dumps, because each one uses up a number: with 7 here the names end in
    // "_7_lua.png" and "_8.png".
    const std::int32_t first = FontTextureUtility::unique_id;
    // select('#', ...) counts results, so "0" rules out even a returned nil.
    EXPECT_EQ(Eval("select('#', GameUtil.SaveFontTexture(font, 'lua'))"), "0") << LogText();
    EXPECT_EQ(Eval("select('#', GameUtil.SaveFontTexture(font))"), "0") << LogText();
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    ASSERT_EQ(names.size(), 2u);
    std::sort(names.begin(), names.end());
    const std::string suffixed = "_" + std::to_string(first) + "_lua.png";
    const std::string plain = "_" + std::to_string(first + 1) + ".png";
    for (const std::string& name : names)
    {
        const bool isSuffixed = name.ends_with(suffixed);
        EXPECT_TRUE(isSuffixed || name.ends_with(plain)) << name;
        // rfind from position 0 can match only at the start, which makes it a prefix test.
        EXPECT_EQ(name.rfind("LuaDump_" + std::to_string(font->GetInstanceId()) + "_", 0), 0u) << name;
        const ReferenceImage image = ReferenceDecodePng(ReadWholeFile(folder / name));
        ASSERT_EQ(image.width, font->AtlasSide()) << name;
        const auto atlas = font->AtlasPixels();
        // Only alpha is compared: atlas value 2 belongs to byte 2 * 4 + 3 = 11. The index is not
        // flipped, so the file's first row must be the atlas's first.
        for (std::size_t i = 0; i < atlas.size(); ++i)
            ASSERT_EQ(image.rgba[i * 4 + 3], atlas[i]) << name << " at " << i;
    }
}

} // namespace
