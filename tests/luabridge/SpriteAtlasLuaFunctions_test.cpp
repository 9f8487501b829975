// The sprite atlas's Lua functions over atlases from a bundle: the names of
// its sprites without the copy suffix in the atlas's order, the sprites by
// short name (the later of two sprites of one short name standing), copies
// that keep the packed sprite's texture, rectangle and pivot, a packed name
// without a sprite, and a copy name shorter than the suffix (a host error
// with a traceback); the shortening itself by UTF-16 code units.
#include "BridgeFixture.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/SpriteAtlasLuaFunctions.h"
#include "platform/engine/AssetBundle.h"
#include "platform/engine/AssetBundleFormat.h"
#include "platform/engine/AssetStore.h"
#include "util/ArgumentErrors.h"

#include <gmock/gmock.h>

namespace
{

using ::testing::HasSubstr;
using namespace Ostrel;

class SpriteAtlasFunctions : public BridgeFixtureBase
{
protected:
    std::span<const HostType* const> RegisteredTypes() const override
    {
        static const HostType* const types[] = {&TypeOf<HostObject>(), &TypeOf<Ostrel::Object>(),
                                                &TypeOf<Texture2D>(), &TypeOf<SpriteAtlas>()};
        return types;
    }

    void SetUp() override
    {
        BridgeFixtureBase::SetUp();
        // "icons" packs "sword", "shield" and "gem" (which the bundle lacks);
        // "twins" packs "coinA" and "coinB"; "heroes" packs a Chinese name.
        // The atlases come before their sprites in the bundle.
        BundleBody body;
        body.name = "ui_icons";
        const auto add = [&body](AssetKind kind, const char* name, std::vector<std::string> names = {},
                                 const char* texture = "")
        {
            BundleAssetRecord record;
            record.kind = kind;
            record.name = name;
            record.names = std::move(names);
            record.first = texture;
            record.width = 32;
            record.height = 16;
            body.assets.push_back(record);
        };
        add(AssetKind::SpriteAtlas, "icons", {"sword", "shield", "gem"});
        add(AssetKind::SpriteAtlas, "twins", {"coinA", "coinB"});
        add(AssetKind::SpriteAtlas, "heroes", {"英雄"});
        add(AssetKind::Sprite, "sword", {}, "sheet");
        add(AssetKind::Sprite, "shield", {}, "sheet");
        add(AssetKind::Sprite, "coinA", {}, "sheet");
        add(AssetKind::Texture2D, "sheet");
        AssetBundle* bundle = AssetBundle::LoadFromMemory(AssetBundleFormat::Write(body));
        ASSERT_NE(bundle, nullptr);
        for (Ostrel::Object* asset : bundle->LoadAllAssets())
        {
            if (asset->Name() == "sheet")
                m_sheet = static_cast<Texture2D*>(asset);
            if (dynamic_cast<SpriteAtlas*>(asset) != nullptr)
            {
                LuaStatic::AddSceneObject2Lua(L, asset);
                LuaDLL::lua_setglobal(L, asset->Name().c_str());
            }
        }
        ASSERT_NE(m_sheet, nullptr);
    }

    Texture2D* m_sheet = nullptr;
};

TEST_F(SpriteAtlasFunctions, NamesComeInTheAtlasOrderWithoutTheSuffix)
{
    const struct
    {
        const char* atlas;
        const char* names;
    } cases[] = {
        {"icons", "sword,shield,gem,"},
        {"twins", "coinA,coinB,"},
        {"heroes", "英雄,"},
    };
    for (const auto& c : cases)
    {
        Eval(std::string("(function() local s = '' for _, n in ipairs(") + c.atlas +
             ":GetSpriteNames()) do s = s .. n .. ',' end return s end)()");
        EXPECT_EQ(*LuaDLL::lua_tostring(L, -1), c.names) << c.atlas;
        LuaDLL::lua_pop(L, 1);
    }
}

TEST_F(SpriteAtlasFunctions, SpritesAreCopiesByShortName)
{
    ASSERT_EQ(Run("s = icons:GetSprites() n = 0 for _ in pairs(s) do n = n + 1 end "
                  "assert(n == 3) assert(s.sword.name == 'sword(Clone)') assert(s.gem.name == 'gem(Clone)')"),
              "ok");
    LuaDLL::lua_getglobal(L, "s");
    LuaDLL::lua_getfield(L, -1, "shield");
    auto* shield = dynamic_cast<Sprite*>(LuaStatic::CheckObj<Ostrel::Object>(L, -1));
    LuaDLL::lua_getfield(L, -2, "gem");
    auto* gem = dynamic_cast<Sprite*>(LuaStatic::CheckObj<Ostrel::Object>(L, -1));
    LuaDLL::lua_pop(L, 3);
    ASSERT_NE(shield, nullptr);
    ASSERT_NE(gem, nullptr);
    EXPECT_EQ(shield->Texture(), m_sheet) << "a copy keeps the packed sprite's texture";
    EXPECT_EQ(shield->GetRect(), Rect(0, 0, 32, 16));
    EXPECT_EQ(shield->Pivot(), Vector2(0.5f, 0.5f));
    EXPECT_EQ(gem->Texture(), nullptr) << "a packed name the bundle lacks has no texture";
    // Each call hands out new copies.
    ASSERT_EQ(Run("assert(icons:GetSprites().sword ~= s.sword)"), "ok");
}

TEST_F(SpriteAtlasFunctions, TheLaterOfTwoSpritesOfOneShortNameStays)
{
    // With a five-character suffix "coinA" and "coinB" both shorten to "coi".
    SpriteAtlas::Copies().suffix = "12345";
    ASSERT_EQ(Run("local names = twins:GetSpriteNames() assert(#names == 2) "
                  "assert(names[1] == 'coi' and names[2] == 'coi')"),
              "ok");
    ASSERT_EQ(Run("local t = twins:GetSprites() local n = 0 for _ in pairs(t) do n = n + 1 end "
                  "assert(n == 1) assert(t.coi.name == 'coinB12345', t.coi.name)"),
              "ok");
}

TEST_F(SpriteAtlasFunctions, ANameShorterThanTheSuffixIsAHostErrorWithATraceback)
{
    SpriteAtlas::Copies().suffix = "";
    for (const char* chunk : {"return icons:GetSpriteNames()", "return icons:GetSprites()"})
    {
        const std::string error = Run(chunk);
        EXPECT_THAT(error, HasSubstr("ArgumentOutOfRangeException")) << chunk;
        EXPECT_THAT(error, HasSubstr("stack traceback:")) << chunk;
    }
    // "英雄" alone is 2 code units; with a 5-unit suffix it is exactly 7.
    SpriteAtlas::Copies().suffix = "12345";
    ASSERT_EQ(Run("assert(heroes:GetSpriteNames()[1] == '')"), "ok");
}

TEST_F(SpriteAtlasFunctions, TheAtlasMustBeALiveAtlas)
{
    const struct
    {
        const char* chunk;
        const char* error;
    } cases[] = {
        {"SpriteAtlas.GetSpriteNames(nil)", "Ostrel.SpriteAtlas expected, got LUA_TNIL"},
        {"SpriteAtlas.GetSprites('icons')", "Ostrel.SpriteAtlas expected, got LUA_TSTRING"},
        {"SpriteAtlas.GetSprites()", "Ostrel.SpriteAtlas expected, got LUA_TNONE"},
    };
    for (const auto& c : cases)
        EXPECT_THAT(Run(c.chunk), HasSubstr(c.error)) << c.chunk;
}

TEST(SpriteAtlasShortName, DropsTheLastSevenUtf16CodeUnits)
{
    const struct
    {
        const char* name;
        const char* shortName;
    } cases[] = {
        {"sword(Clone)", "sword"}, {"(Clone)", ""},
        {"英雄(Clone)", "英雄"},   {"a😀(Clone)", "a😀"},           // a surrogate pair counts two units
        {"😀1234567", "😀"},         {"a😀123456", "a\xEF\xBF\xBD"}, // cutting a pair leaves U+FFFD
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpriteAtlasLuaFunctions::ShortSpriteName(c.name), c.shortName) << c.name;
    for (const char* name : {"", "sword", "(Clone", "😀😀😀"})
        EXPECT_THROW(SpriteAtlasLuaFunctions::ShortSpriteName(name), ArgumentOutOfRangeException) << name;
}

} // namespace
