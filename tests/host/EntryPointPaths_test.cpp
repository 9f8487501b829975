// The folder rules of the entry settings: the assets base folder from
// RelativeAssetsPath, the prologue and preview suffixes, the base-resource
// and development-assets folders, and path joining.
#include "EntryPointSettingsFixture.h"

#include "resources/AFileWrapper.h"
#include "util/PathCombine.h"

#include <gtest/gtest.h>

#include <stdexcept>

// Checks how the settings turn RelativeAssetsPath, the prologue and preview flags and the
// base-resource type into folder strings. The tests build their own EntryPointSettings and set its
// fields directly instead of loading a configuration file, and they create none of the folders
// they name. The prologue switch is static and so outlives a settings object; the base fixture
// resets it before and after each test. This fixture adds the pack debug folder, which
// SetupAssetsPath sets. The joining rules need no fixture, as they work on strings alone.
class EntryPointPathsTest : public EntryPointSettingsFixture
{
protected:
    void TearDown() override
    {
        // ResetStatics does not cover this static folder. Without the call, "/g/prologue/pck" from
        // SetupAssetsPathWithPrologueResources would stay set for later tests in the same process.
        AFileWrapper::SetPckDebugDir("");
        EntryPointSettingsFixture::TearDown();
    }
};

TEST(PathCombineTest, JoinRules)
{
    struct Case
    {
        const char* first;
        const char* second;
        const char* joined;
    };
    // A slash is added only between two non-empty parts when the first does not already end in a
    // slash or backslash. A second part that is rooted ("/b" or "C:/b") replaces the first. Dots
    // are not resolved, so "a/.." and "b" give "a/../b".
    const Case cases[] = {
        {"a", "b", "a/b"}, {"a/", "b", "a/b"},    {"a", "", "a"},       {"", "b", "b"},
        {"a", "/b", "/b"}, {"a", "C:/b", "C:/b"}, {"a\\", "b", "a\\b"}, {"a/..", "b", "a/../b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathCombine(c.first, c.second), c.joined) << c.first << " + " << c.second;
}

TEST_F(EntryPointPathsTest, AssetsBaseFolderFollowsRelativeAssetsPath)
{
    const std::string persistent = Ostrel::Application::PersistentDataPath();
    const std::string data = Ostrel::Application::DataPath();
    struct Case
    {
        std::string relative;
        std::string base;
    };
    // The values starting with "./" or "../" are put below the data folder with their dots kept.
    // "game" and ".game" are used as they stand, and an empty value selects the persistent folder.
    const Case cases[] = {
        {"", persistent},
        {"../game", data + "/../game"},
        {"./game", data + "/./game"},
        {"/abs/game", "/abs/game"},
        {"game", "game"},
        {".game", ".game"},
    };
    for (const Case& c : cases)
    {
        EntryPointSettings settings;
        settings.m_RelativeAssetsPath = c.relative;
        EXPECT_EQ(settings.GetAssetPath(false, false), c.base) << c.relative;
        EXPECT_EQ(settings.GetAssetPath(true, false), c.base + "/prologue") << c.relative;
        EXPECT_EQ(settings.GetAssetPath(false, true), c.base + "/preview") << c.relative;
    }
}

TEST_F(EntryPointPathsTest, PrologueAndPreviewTogetherThrow)
{
    const EntryPointSettings settings;
    try
    {
        // Caught by hand rather than with EXPECT_THROW so that the message can be compared. FAIL()
        // returns from the test and throws nothing, so the handler below does not swallow it.
        settings.GetAssetPath(true, true);
        FAIL() << "no error";
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_STREQ(error.what(), "bUsePrologueRes and previewMode can not be set at the same time");
    }
    EXPECT_EQ(EntryPointSettings::GetResPathSuffix(false, false), "");
}

TEST_F(EntryPointPathsTest, ShortFormsUseThePrologueSetting)
{
    EntryPointSettings settings;
    settings.m_RelativeAssetsPath = "/g";
    EXPECT_EQ(settings.GetAssetPath(), "/g");
    EXPECT_EQ(EntryPointSettings::GetResBaseRelativePath(), "res_base");
    // The switch is static, so the same settings object moves from "/g" to "/g/prologue" although
    // none of its own fields change.
    EntryPointSettings::SetUsePrologueRes(true);
    EXPECT_EQ(settings.GetAssetPath(), "/g/prologue");
    EXPECT_EQ(EntryPointSettings::GetResPathSuffix(), "prologue");
    EXPECT_EQ(EntryPointSettings::GetResBaseRelativePath(), "res_base/prologue");
    EXPECT_EQ(settings.GetResBaseFullPath(ResBaseType::SteamingAssets), "assets://res_base/prologue");
}

TEST_F(EntryPointPathsTest, BaseResourceFolders)
{
    EntryPointSettings settings;
    settings.m_RelativeAssetsPath = "/g";
    EXPECT_EQ(settings.GetResBaseFullPath(ResBaseType::SteamingAssets, true), "assets://res_base/prologue");
    EXPECT_EQ(settings.GetResBaseFullPath(ResBaseType::SteamingAssets, false), "assets://res_base");
    // The prologue suffix enters twice here: once in the assets folder, "/g/prologue", and once in
    // the base-resource part, "res_base/prologue". The streaming form has only the second and does
    // not contain "/g" at all.
    EXPECT_EQ(settings.GetResBaseFullPath(ResBaseType::Assets, true), "/g/prologue/res_base/prologue");
    EXPECT_EQ(settings.GetResBaseFullPath(ResBaseType::Assets, false), "/g/res_base");
    try
    {
        settings.GetResBaseFullPath(static_cast<ResBaseType>(7), false);
        FAIL() << "no error";
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_STREQ(error.what(), "invalid resBaseType");
    }
}

TEST_F(EntryPointPathsTest, SetupAssetsPathWithPrologueResources)
{
    EntryPointSettings settings;
    settings.m_RelativeAssetsPath = "/g";
    // Has to come before SetupAssetsPath, which works out the folder once; AssetsPath() then
    // returns that stored result.
    EntryPointSettings::SetUsePrologueRes(true);
    settings.SetupAssetsPath();
    EXPECT_EQ(settings.AssetsPath(), "/g/prologue");
    EXPECT_EQ(AFileWrapper::PckDebugDir(), "/g/prologue/pck");
    EXPECT_TRUE(Logged(Ostrel::LogType::Log, "AssetsPath: /g/prologue, PreviewFlag: False"));
    // Flag files and the statistics file stay in the assets base folder.
    EXPECT_EQ(settings.GetFlagFilePath("gamerestarted"), "/g/gamerestarted.flag");
    EXPECT_EQ(settings.GetOrvelPrologueStatFilePath(), "/g/prologueloadedrespaths.txt");
}

TEST_F(EntryPointPathsTest, SetupNonAssetsPath)
{
    struct Case
    {
        bool devMode;
        bool prologue;
        const char* devAssets;
    };
    // The prologue suffix is joined with an underscore here, not as a subfolder. In the last case
    // the folder is still set with development mode off; only its log line is missing.
    const Case cases[] = {{true, false, "/g/../devassets"},
                          {true, true, "/g/../devassets_prologue"},
                          {false, false, "/g/../devassets"}};
    for (const Case& c : cases)
    {
        // The first and last cases share a path, so a line left from the first would make the last
        // one find a DevAssetsPath entry it must not have.
        m_logs.clear();
        EntryPointSettings settings;
        settings.m_RelativeAssetsPath = "/g";
        settings.m_DevMode = c.devMode;
        EntryPointSettings::SetUsePrologueRes(c.prologue);
        settings.SetupNonAssetsPath();
        EXPECT_EQ(settings.DevAssetsPath(), c.devAssets);
        EXPECT_TRUE(Logged(Ostrel::LogType::Log, "LuaPath: Lua"));
        EXPECT_EQ(Logged(Ostrel::LogType::Log, std::string("DevAssetsPath: ") + c.devAssets), c.devMode);
    }
}

TEST_F(EntryPointPathsTest, RealDevAssetSvn)
{
    struct Case
    {
        bool devMode;
        bool prologue;
        const char* svn;
        const char* real;
    };
    const Case cases[] = {
        {true, true, "svn://h/trunk/assets", "svn://h/trunk_prologue/assets"},
        {true, true, "svn://h/assets/x/assets/y", "svn://h/assets/x_prologue/assets"},
        {true, false, "svn://h/trunk/assets", "svn://h/trunk/assets"},
        {false, true, "svn://h/trunk/assets", "svn://h/trunk/assets"},
        {true, true, "svn://h/trunk", "svn://h/trunk"},
    };
    for (const Case& c : cases)
    {
        EntryPointSettings settings;
        settings.m_DevMode = c.devMode;
        settings.m_DevAssetsSVN = c.svn;
        EntryPointSettings::SetUsePrologueRes(c.prologue);
        EXPECT_EQ(settings.GetRealDevAssetSVN(), c.real) << c.svn;
    }
}
