// The text components as scripts see them through the registration list:
// the page typesetting's AddImageInfo from a table, the hyper text's
// members and its bad colour as a Lua error, sprite lists and raw images.
#include "BridgeFixture.h"

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/LuaStatic.h"
#include "platform/engine/Font.h"
#include "ui/HyperText.h"
#include "ui/SpriteList.h"
#include "ui/TextTyper.h"
#include "ui/TextTypesetting.h"
#include "world/PlayUISound.h"

#include <gtest/gtest.h>

namespace
{

class TextBindingsTest : public BridgeFixture
{
protected:
    // Uses the full registration list and not a few chosen types, so the tests also show that the
    // text components are on it.
    std::span<const HostType* const> RegisteredTypes() const override
    {
        return Lua_Register::RegistrationList();
    }
    // A test here writes HyperText.ImageYOffsetFixed, which belongs to the class and not to one
    // object, so without the reset the value would reach later tests.
    void TearDown() override
    {
        HyperText::ResetStatics();
        BridgeFixture::TearDown();
    }

    // Makes a scene object with one component and puts that component in a Lua global of the same
    // name. The global takes the pushed value off the stack. The test and the script then work on
    // the same component, so what one writes the other can check.
    template <class T> T* Expose(const char* name)
    {
        Ostrel::SceneObject* obj = Ostrel::SceneObject::Create(name, Ostrel::TransformKind::RectLayout);
        T* component = obj->AddComponent<T>();
        LuaStatic::AddSceneObject2Lua(L, component);
        LuaDLL::lua_setglobal(L, name);
        return component;
    }
};

TEST_F(TextBindingsTest, AddImageInfoReadsTheTablesFields)
{
    auto* page = Expose<OstrelEngineEx::TextTypesetting>("page");
    // The third table gives a string and a table where numbers are expected. The call does not
    // raise for them; the entry is added with defaults, as the checks on infos[2] show.
    EXPECT_EQ(Run(R"(
        page:AddImageInfo({path = 'arts/only.rzbext'})
        page:AddImageInfo({path = 'arts/full.rzbext', attach_left = true, start_grid = 1, end_grid = 2,
                           width = 12.5, offset_left = 1, offset_down = 2, offset_right = 3, offset_up = 4})
        page:AddImageInfo({start_grid = 'x', width = {}})
        assert(page.ImageInfoList ~= nil)
    )"),
              "ok");
    const auto& infos = page->ImageInfoList();
    // Must stop the test on a mismatch, because the lines below index the list.
    ASSERT_EQ(infos.size(), 3u);
    EXPECT_EQ(infos[0]->imagePath, "arts/only.rzbext");
    EXPECT_FALSE(infos[0]->attachLeft) << "an absent attach_left reads as false";
    EXPECT_EQ(infos[0]->verticalGridStart, 0);
    EXPECT_EQ(infos[0]->verticalGridEnd, 0);
    EXPECT_EQ(infos[0]->width, 0.0f);
    EXPECT_EQ(infos[0]->edgeOffset, Ostrel::Vector4(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(infos[1]->attachLeft);
    EXPECT_EQ(infos[1]->verticalGridStart, 1);
    EXPECT_EQ(infos[1]->verticalGridEnd, 2);
    EXPECT_EQ(infos[1]->width, 12.5f);
    // The offsets are stored in the order left, down, right, up, whatever order the table names
    // them in.
    EXPECT_EQ(infos[1]->edgeOffset, Ostrel::Vector4(1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_EQ(infos[2]->imagePath, "");
    EXPECT_EQ(infos[2]->verticalGridStart, 0);

    // No argument, an argument that is not a table, and a nil object. The last goes through the
    // class table, since the colon form cannot be called on nil.
    const char* const refused[] = {"page:AddImageInfo()", "page:AddImageInfo('path')",
                                   "package.loaded['OstrelEngineEx.TextTypesetting'].AddImageInfo(nil, {})"};
    for (const char* script : refused)
    {
        const std::string result = Run(script);
        EXPECT_NE(result.find("bad argument"), std::string::npos) << script << ": " << result;
    }
    // A refused call must leave the list as it was, with no half-filled entry.
    EXPECT_EQ(page->ImageInfoList().size(), 3u);
}

TEST_F(TextBindingsTest, HyperTextMembersAndABadColourAsALuaError)
{
    auto* text = Expose<HyperText>("hyper");
    text->SetFont(Ostrel::Font::CreateSynthetic("synthetic", 10));
    // The raw string hands \12 to Lua unchanged, where it is a decimal escape: character 12 stands
    // on both sides of the link's text in place of the tags. After the bad colour has raised,
    // hyperText must still read as the earlier value, so a failed assignment changes nothing a
    // script can see.
    EXPECT_EQ(Run(R"(
        hyper.hyperText = 'See <a href="shop">here</a>!'
        assert(hyper.text == 'See \12here\12!')
        assert(hyper.activeLinkColorCode == 'blue')
        hyper.passNonLinkClick = true
        assert(hyper.passNonLinkClick)
        assert(hyper.onClick ~= nil)
        local HyperText = package.loaded['Ostrel.UI.HyperText']
        assert(HyperText.ImageYOffsetRatio == -0.125)
        HyperText.ImageYOffsetFixed = 2
        local ok, err = pcall(function() hyper.hyperText = '<image path="p" width=1 height=1 color=#qq />' end)
        assert(not ok and tostring(err):find('not hexadecimal'), tostring(err))
        assert(hyper.hyperText == 'See <a href="shop">here</a>!')
        hyper.MaxVisibleCharacters = 2
        assert(hyper.MaxVisibleCharacters == 2)
    )"),
              "ok");
    // Written through the Lua class table and read back in C++, which shows that the script
    // reached the static itself and not a field of the Lua table.
    EXPECT_EQ(HyperText::ImageYOffsetFixed(), 2.0f);
    EXPECT_TRUE(text->passNonLinkClick());
}

TEST_F(TextBindingsTest, SpriteListsAndRawImages)
{
    auto* list = Expose<SpriteList>("list");
    auto one = std::make_shared<SpriteList::OneSprite>();
    one->name = "walk_0";
    // The list is filled from C++ because the script below just reads it and checks that it is not
    // nil.
    list->m_sprites.push_back(one);
    Expose<Ostrel::UI::RawImage>("raw");
    Expose<SpriteListAnimator>("animator");
    // A texture that was not set has to read as nil, so that scripts can test for it with a plain
    // comparison.
    EXPECT_EQ(Run(R"(
        local sprites = list.sprites
        assert(sprites ~= nil)
        animator.fps = 4
        animator.spriteNamePrefix = 'walk'
        assert(animator.fps == 4 and animator.spriteNamePrefix == 'walk')
        assert(raw.texture == nil)
        raw.raycastTarget = false
    )"),
              "ok");
}

TEST_F(TextBindingsTest, TheTyperKeepsItsSoundTypedForScripts)
{
    auto* typer = Expose<Ostrel::UI::TextTyper>("typer");
    auto* sound = Expose<PlayUISound>("sound");
    // Reading priority through typer.playUISound works only if the value comes back as a
    // PlayUISound with its own members. Assigning the typer, a component of another type, has to
    // raise.
    EXPECT_EQ(Run(R"(
        assert(typer.playUISound == nil)
        typer.playUISound = sound
        assert(typer.playUISound == sound and typer.playUISound.priority == 10)
        typer.delay = 0.5
        typer.playOnStart = false
        typer:setTyperState(2)
        assert(typer:GetTyperState() == 2 and typer.delay == 0.5)
        local ok = pcall(function() typer.playUISound = typer end)
        assert(not ok, 'only a PlayUISound')
    )"),
              "ok");
    // Checked after the refused assignment, so it also shows that the earlier sound was kept.
    EXPECT_EQ(typer->playUISound.Get(), sound);
    EXPECT_FALSE(typer->playOnStart);
}

} // namespace
