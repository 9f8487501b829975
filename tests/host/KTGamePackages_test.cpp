// The game core's package layers: the standard stack in release and
// development mode, with and without preview; the cache layer inserted ahead
// of the first packed layer, with the recorded layer numbers moved up so that
// appends and the patcher's resource layer still name the right layers; a
// restart that opens the cache layer again; scripts served from the lua pack.
#include "host/EntryPointSettings.h"
#include "host/KTGame.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "platform/engine/Application.h"
#include "platform/engine/EngineFixture.h"
#include "platform/native/PackageFileSystem.h"
#include "resources/AFileWrapper.h"
#include "support/PackTree.h"
#include "update/ProgramUpdate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// The folders of the stack, named after their roots under the tree.
const std::vector<std::string> kRoots = {"assets/pck", "assets/preview", "assets", "assets/res_base",
                                         "devassets",  "cache",          "extra"};

// Builds a tree in which each root can identify itself, so that the tests can compare the order of
// the mounted layers by name instead of trusting the recorded numbers.
class KTGamePackagesTest : public EngineTesting::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // The game, the package layers and the update state are shared by the whole process, so
        // leftovers of earlier tests are removed before the tree is set up.
        KTGame::ClearStaticState();
        AFileWrapper::exp_af_RemoveAllPackageLayers();
        // -1 stands for no cache layer.
        AFileWrapper::SetUncompressCachePackageLayer(-1);
        // Each root holds a probe pack that names the root.
        for (const std::string& root : kRoots)
            m_tree.Pack(root + "/package/probe.png", {{"probe/who.txt", root}});
        // The extracted base resources are newer than the (missing)
        // packaged ones, so they are the active copy.
        std::ofstream(m_tree.Path("assets/res_base/res_base_version.xml")) << R"(<res_base value="1"/>)";
        ProgramUpdate::ClearStaticState();
        Ostrel::Application::SetPersistentDataPath(m_tree.Path("assets"));
        m_settings.SetupAssetsPath();
        m_settings.SetupNonAssetsPath();
    }
    void TearDown() override
    {
        KTGame::ClearStaticState();
        ProgramUpdate::ClearStaticState();
        AFileWrapper::SetPckDebugDir("");
        Ostrel::Application::SetPersistentDataPath("");
        EngineFixture::TearDown();
    }

    KTGame& Mount(bool devMode, bool preview)
    {
        // The mode has to be in the settings before the layers are built from them.
        m_settings.m_DevMode = devMode;
        KTGame& game = KTGame::Instance();
        EXPECT_TRUE(game.InitAFilePacks(m_settings, preview));
        return game;
    }

    // The roots of the mounted layers, in layer order. Closes the packs.
    std::vector<std::string> Roots() const
    {
        std::vector<std::string> roots;
        for (int layer = 0; layer < PackageFileSystem::Instance().LayerCount(); ++layer)
        {
            // Closing the packs first leaves only this layer's probe open. Otherwise the probe of
            // an earlier layer could answer for this one. A test that still reads other files must
            // do so before calling Roots.
            AFileWrapper::exp_af_CloseAllFilePackages();
            AFileWrapper::af_OpenFilePackage(layer, "package/probe.png", "probe");
            const auto who = AFileWrapper::af_ReadFileAllBytes("probe/who.txt");
            // A layer without a readable probe shows up as "?" and keeps its place, so the later
            // positions stay right.
            roots.push_back(who ? std::string(who->begin(), who->end()) : "?");
        }
        return roots;
    }

    bool Logged(Ostrel::LogType type, const std::string& text) const
    {
        // Matches the exact type and a fragment of the text.
        for (const EngineTesting::LoggedMessage& message : m_logs)
        {
            if (message.type == type && message.condition.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    PackTree m_tree;
    EntryPointSettings m_settings;
};

// One expected stack. The two numbers are positions in the list of roots, and -1 means that the
// stack has no such layer.
struct StackCase
{
    const char* name;
    bool devMode;
    bool preview;
    std::vector<std::string> roots;
    int resourceLayer;
    int firstPacked;
};

class KTGameStackTest : public KTGamePackagesTest, public ::testing::WithParamInterface<StackCase>
{
};

TEST_P(KTGameStackTest, MountsTheLayersInTableOrder)
{
    const StackCase& c = GetParam();
    KTGame& game = Mount(c.devMode, c.preview);

    // The names are compared first, so a wrong order shows up as such before the counts and the
    // recorded numbers.
    EXPECT_EQ(Roots(), c.roots);
    EXPECT_EQ(game.AFilePackageLayerCount(), static_cast<int>(c.roots.size()));
    EXPECT_EQ(game.ResourcePackageLayer, c.resourceLayer);
    EXPECT_EQ(game.FirstPackedPackageLayer(), c.firstPacked);
}

// In release mode "assets" is mounted twice and the resource layer is the first of the two.
// Preview moves it from 1 to 2, while the first packed layer stays 1 because the preview layer
// takes that place. In development mode the preview layer is the only packed one, so without it
// there is none.
INSTANTIATE_TEST_SUITE_P(
    Modes, KTGameStackTest,
    ::testing::Values(
        StackCase{"Release", false, false, {"assets/pck", "assets", "assets/res_base", "assets"}, 1, 1},
        StackCase{"ReleasePreview",
                  false,
                  true,
                  {"assets/pck", "assets/preview", "assets", "assets/res_base", "assets"},
                  2,
                  1},
        StackCase{"Development", true, false, {"assets/pck", "assets", "devassets"}, -1, -1},
        StackCase{"DevelopmentPreview",
                  true,
                  true,
                  {"assets/pck", "assets/preview", "assets", "devassets"},
                  -1,
                  1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KTGamePackagesTest, DevelopmentModeHasNoPackedLayerForTheCache)
{
    KTGame& game = Mount(true, false);
    // The cache goes ahead of the first packed layer, and this stack has none, so the call is
    // refused and the stack stays as it was.
    EXPECT_FALSE(game.OpenUncompressCachePackageLayer(m_tree.Path("cache"), true));
    // Only a cache layer that was really opened makes a further call throw. A refusal leaves the
    // game as if nothing had been asked.
    EXPECT_FALSE(game.OpenUncompressCachePackageLayer(m_tree.Path("cache"), true))
        << "no throw after a refusal";
    EXPECT_EQ(AFileWrapper::UncompressCachePackageLayer(), -1);
    EXPECT_EQ(Roots(), (std::vector<std::string>{"assets/pck", "assets", "devassets"}));
}

TEST_F(KTGamePackagesTest, CacheLayerMovesTheRecordedLayersUp)
{
    KTGame& game = Mount(false, false);
    // The new layer takes position 1, where the first packed one was. The count rises from 4 to 5,
    // and both recorded numbers move from 1 to 2, so the cache layer itself is not reported as the
    // first packed one.
    ASSERT_TRUE(game.OpenUncompressCachePackageLayer(m_tree.Path("cache"), true));

    EXPECT_EQ(AFileWrapper::UncompressCachePackageLayer(), 1);
    EXPECT_EQ(game.AFilePackageLayerCount(), 5);
    EXPECT_EQ(game.ResourcePackageLayer, 2);
    EXPECT_EQ(game.FirstPackedPackageLayer(), 2);
    EXPECT_TRUE(std::filesystem::exists(m_tree.Root() / "cache/package/lua.png")) << "the packs are created";

    // An appended layer goes to the end as number 5 and must not disturb the numbers before it.
    ASSERT_TRUE(game.AppendFilePackageLayer(m_tree.Path("extra"), true, true));
    EXPECT_EQ(game.AFilePackageLayerCount(), 6);
    const std::vector<std::string> roots = Roots();
    EXPECT_EQ(roots, (std::vector<std::string>{"assets/pck", "cache", "assets", "assets/res_base", "assets",
                                               "extra"}));
    // Had the number not been moved up, position 1 would now name "cache", and the patcher would
    // work on the wrong layer.
    EXPECT_EQ(roots[game.ResourcePackageLayer], "assets") << "the patcher's layer";

    // The call must throw even when asked only to open existing packs. The text is compared as
    // well, so the exception is caught by hand.
    try
    {
        game.OpenUncompressCachePackageLayer(m_tree.Path("cache"), false);
        FAIL() << "a second cache layer was opened";
    }
    catch (const std::logic_error& error)
    {
        EXPECT_STREQ(error.what(), "should not open uncompress cache package layer more than once");
    }
}

TEST_F(KTGamePackagesTest, RestartOpensTheCacheLayerAgain)
{
    ASSERT_TRUE(Mount(false, true).OpenUncompressCachePackageLayer(m_tree.Path("cache"), true));
    EXPECT_EQ(AFileWrapper::UncompressCachePackageLayer(), 1);
    // The second run opens the packs without creating them, so they have to be written out before
    // the stop.
    ASSERT_TRUE(AFileWrapper::FlushAllPackagesOfLayer());

    // The stop must also forget the cache layer's number. Otherwise the open after the restart
    // would count as a second one and throw.
    KTGame::ClearStaticState(); // the stop
    EXPECT_EQ(AFileWrapper::UncompressCachePackageLayer(), -1);
    EXPECT_EQ(PackageFileSystem::Instance().LayerCount(), 0);

    KTGame& game = Mount(false, true);
    ASSERT_TRUE(game.OpenUncompressCachePackageLayer(m_tree.Path("cache"), false)) << "the existing packs";
    EXPECT_EQ(AFileWrapper::UncompressCachePackageLayer(), 1);
    // With preview the resource layer starts at 2, and the cache layer ahead of it makes that 3.
    EXPECT_EQ(game.ResourcePackageLayer, 3);
    EXPECT_FALSE(Logged(Ostrel::LogType::Warning, "Failed to open uncompress cache package"));
}

TEST_F(KTGamePackagesTest, ScriptsAreRequiredFromTheLuaPack)
{
    // The pack and the loose file hold the same script with different results, so the value
    // returned by require tells which copy was loaded. Both are written before the layers are
    // mounted.
    m_tree.Pack("assets/package/lua.png",
                {{"lua/types/vector3.lua", "return 'vector3 from the pack'", true}});
    m_tree.Write("assets/Lua/types/vector3.lua", "return 'loose copy'");
    Mount(false, false);

    LuaState lua;
    // The module name 'types.vector3' is looked up below this folder. The pack spells the folder
    // in lower case, so the lookup must still match it.
    LuaStatic::SetBaseDir(MakeKTString("Lua"));
    ASSERT_TRUE(lua.DoString("result = require 'types.vector3'", false));
    LuaDLL::lua_getglobal(lua.L(), "result");
    EXPECT_EQ(*LuaDLL::lua_tostring(lua.L(), -1), "vector3 from the pack");
    LuaDLL::lua_pop(lua.L(), 1);
    // The base folder is static and outlives the local Lua state, so it is taken back for later
    // tests.
    LuaStatic::SetBaseDir(nullptr);
}

TEST_F(KTGamePackagesTest, PlatformPatchIsOpenedAfterTheTwelvePacks)
{
    // The patch exists only below "assets" and not below "assets/res_base". The file is therefore
    // found through the former, while the attempt on the latter is logged as a plain message and
    // does not make the mounting fail.
    m_tree.Pack("assets/package/platandroid.png", {{"platandroid/patch.txt", "patched"}});
    m_settings.m_UsePlatformPatch = true;
    m_settings.m_SimulatedPlatform = static_cast<int>(VersionMode::Platform::ANDROID);
    // The simulated platform has to be settled before mounting, since it decides which patch pack
    // is opened.
    m_settings.DetermineRuntimeConfig();
    Mount(false, false);

    EXPECT_TRUE(AFileWrapper::exp_af_IsFileExist("platandroid/patch.txt"));
    EXPECT_TRUE(Logged(Ostrel::LogType::Log, "Failed to open resbase package: package/platandroid.png"));
}

} // namespace
