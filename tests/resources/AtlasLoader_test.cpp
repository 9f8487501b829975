// The atlas loader on the engine's atlas requests: a tag loaded, kept and
// handed to the engine; a second request answered from the cache with its
// own id released; a missing tag (empty path), a failing load and a
// non-atlas asset kept without an atlas; GetAtlasPath failing or missing;
// removal releasing the id; and a request without a Lua state.
#include "ResourceFixture.h"

#include "luabridge/LuaState.h"
#include "platform/engine/SceneObject.h"
#include "resources/AtlasLoader.h"

namespace
{

class AtlasLoaderTest : public ResourceFixture
{
protected:
    void SetUp() override
    {
        ResourceFixture::SetUp();
        Mount({{"ui", false, "name ui\natlas ui icon\n"}, {"plain", false, "name plain\nprefab box\n"}});
        wLua::L = std::make_unique<LuaState>();
        ASSERT_TRUE(wLua::L->DoString(R"(
            local paths = { ui = 'arts/ui.rzbext', plain = 'arts/plain.rzbext', gone = 'arts/gone.rzbext' }
            function GetAtlasPath(tag)
                if tag == 'boom' then error('no path') end
                return paths[tag] or ''
            end)",
                                      false));
        m_loader = Ostrel::SceneObject::Create("Entry")->AddComponent<AtlasLoader>();
    }

    void TearDown() override
    {
        wLua::L.reset();
        ResourceFixture::TearDown();
    }

    // Raises a request and runs frames until the engine's action ran; the
    // atlas it got.
    Ostrel::SpriteAtlas* Request(const std::string& tag)
    {
        bool called = false;
        Ostrel::SpriteAtlas* got = nullptr;
        EXPECT_EQ(Ostrel::SpriteAtlasRequests::Request(tag,
                                                       [&](Ostrel::SpriteAtlas* atlas)
                                                       {
                                                           called = true;
                                                           got = atlas;
                                                       }),
                  1);
        EXPECT_TRUE(RunUntil([&] { return called; })) << tag;
        return got;
    }

    int KeptId(const std::string& tag) const { return m_loader->Atlases().at(tag).resId; }

    AtlasLoader* m_loader = nullptr;
};

TEST_F(AtlasLoaderTest, ALoadedAtlasIsKeptAndASecondRequestHoldsNoExtraId)
{
    EXPECT_EQ(AtlasLoader::Instance(), m_loader);
    Ostrel::SpriteAtlas* atlas = Request("ui");
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->SpriteNames(), std::vector<std::string>{"icon"});
    EXPECT_EQ(m_loader->GetSpriteAtlasByTag("ui"), atlas);
    const int id = KeptId("ui");
    EXPECT_GT(id, 0);
    EXPECT_EQ(ResourceManager::ManualResourceCount(), 1);
    EXPECT_TRUE(Logged(Ostrel::LogType::Log, "arts/ui.rzbext  FINISHED"));

    // From the cache; its own id is released, the kept one stays.
    EXPECT_EQ(Request("ui"), atlas);
    EXPECT_EQ(KeptId("ui"), id);
    RunFrames(3);
    EXPECT_EQ(ResourceManager::ManualResourceCount(), 1);

    m_loader->RemoveSpriteAtlasByTag("ui");
    m_loader->RemoveSpriteAtlasByTag("never");
    EXPECT_EQ(m_loader->GetSpriteAtlasByTag("ui"), nullptr);
    RunFrames(3);
    EXPECT_EQ(ResourceManager::ManualResourceCount(), 0);
}

TEST_F(AtlasLoaderTest, MissingFailingAndNonAtlasTagsAreKeptWithoutAnAtlas)
{
    struct Case
    {
        const char* tag;
        int id; // 1: any id above 0
    };
    const Case cases[] = {{"unknown", 0}, {"boom", 0}, {"gone", -1}, {"plain", 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tag);
        lua_State* L = wLua::Current();
        const int top = LuaDLL::lua_gettop(L);
        EXPECT_EQ(Request(c.tag), nullptr);
        EXPECT_EQ(LuaDLL::lua_gettop(L), top);
        EXPECT_EQ(m_loader->GetSpriteAtlasByTag(c.tag), nullptr);
        ASSERT_EQ(m_loader->Atlases().count(c.tag), 1u);
        if (c.id > 0)
            EXPECT_GT(KeptId(c.tag), 0);
        else
            EXPECT_EQ(KeptId(c.tag), c.id);
    }
    EXPECT_TRUE(Logged(Ostrel::LogType::Error, "no path"));
}

TEST_F(AtlasLoaderTest, ClearForgetsWithoutReleasingAndNoStateLoadsNothing)
{
    ASSERT_NE(Request("ui"), nullptr);
    AtlasLoader::ClearStaticState();
    EXPECT_TRUE(m_loader->Atlases().empty());
    RunFrames(3);
    EXPECT_EQ(ResourceManager::ManualResourceCount(), 1);

    wLua::L.reset();
    EXPECT_EQ(Request("ui"), nullptr);
    EXPECT_TRUE(m_loader->Atlases().empty());
    EXPECT_EQ(ResourceManager::ManualResourceCount(), 1);

    // Disabled, it answers no request.
    m_loader->SetEnabled(false);
    EXPECT_EQ(Ostrel::SpriteAtlasRequests::HandlerCount(), 0);
}

} // namespace
