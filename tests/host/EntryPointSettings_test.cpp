// The entry configuration file: flags true only for "True", missing
// attributes resetting their settings, integer parsing, the two-stage
// reading with the override copy and the files it read, and the platform
// decision.
#include "EntryPointSettingsFixture.h"

#include "util/VersionMode.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

using Platform = VersionMode::Platform;
using ::testing::ElementsAre;

// Loads the entry configuration from files under a temporary streaming assets folder and checks
// which settings come out. A test writes its files first, then builds the settings and calls
// LoadConfigFromFile or LoadConfigInTwoStages. A file that parses replaces the settings it covers,
// missing attributes included, while one that cannot be read or parsed changes nothing. In two
// stages, the assets folder from the first reading decides where the second looks for its copy.
// The last tests turn to the platform and folders derived from the settings.
class EntryPointSettingsTest : public EntryPointSettingsFixture
{
};

TEST_F(EntryPointSettingsTest, ConstructedValues)
{
    const EntryPointSettings settings;
    // These values matter beyond construction: they are what the game runs with when the
    // configuration file cannot be read.
    EXPECT_TRUE(settings.m_DevMode);
    EXPECT_TRUE(settings.m_WriteLogFile);
    EXPECT_TRUE(settings.m_SkipMovie);
    EXPECT_TRUE(settings.m_SkipPrologue);
    EXPECT_FALSE(settings.m_NoResourceUpdate);
    EXPECT_EQ(settings.m_WriteLogLevel, 3);
    EXPECT_EQ(settings.m_LuaCheckingLevel, 2);
    EXPECT_EQ(settings.m_SimulatedPlatform, 0);
    EXPECT_EQ(settings.ConfigFilePath(), "entrypoint/standard.xml");
    EXPECT_EQ(settings.Platform(), Platform::DEFAULT);
    EXPECT_EQ(settings.AssetsPath(), "");
}

TEST_F(EntryPointSettingsTest, FlagIsTrueOnlyForCapitalTrue)
{
    struct Case
    {
        const char* attributes;
        bool devMode;
    };
    // The comparison is exact: case counts and spaces are not trimmed, so " True" is false. The
    // last case has no attribute at all and is false too.
    const Case cases[] = {
        {R"(DevMode="True")", true},
        {R"(DevMode="true")", false},
        {R"(DevMode="TRUE")", false},
        {R"(DevMode="1")", false},
        {R"(DevMode=" True")", false},
        {R"(DevMode="")", false},
        {"", false},
    };
    for (const Case& c : cases)
    {
        WriteConfig(c.attributes);
        // A new object for each case starts with DevMode true, so a false result must have come
        // from the file.
        EntryPointSettings settings;
        settings.LoadConfigFromFile();
        EXPECT_EQ(settings.m_DevMode, c.devMode) << c.attributes;
    }
}

TEST_F(EntryPointSettingsTest, EveryAttributeIsRead)
{
    WriteConfig(
        R"(DevMode="True" CheckoutDevAssets="True" DevAssetsSVN="svn://h/x/assets" NoProgramUpdate="True"
        NoResourceUpdate="True" EmptyBaseRes="True" RelativeAssetsPath="/data/game" ForceGuest="True"
        ForceEvaluation="True" WriteLogFile="True" WriteLogLevel="5" CreateConsole="True" SkipMovie="True"
        SkipPrologue="True" LuaCheckingLevel="1" SimulatedPlatform="2" UsePlatformPatch="True")");
    EntryPointSettings settings;
    // DevMode is constructed as true, which would hide an attribute that is not read; starting
    // from false makes the check count.
    settings.m_DevMode = false;
    settings.LoadConfigFromFile();
    for (const bool flag : {settings.m_DevMode, settings.m_CheckoutDevAssets, settings.m_NoProgramUpdate,
                            settings.m_NoResourceUpdate, settings.m_EmptyBaseRes, settings.m_ForceGuest,
                            settings.m_ForceEvaluation, settings.m_WriteLogFile, settings.m_CreateConsole,
                            settings.m_SkipMovie, settings.m_SkipPrologue, settings.m_UsePlatformPatch})
        EXPECT_TRUE(flag);
    EXPECT_EQ(settings.m_DevAssetsSVN, "svn://h/x/assets");
    EXPECT_EQ(settings.m_RelativeAssetsPath, "/data/game");
    EXPECT_EQ(settings.m_WriteLogLevel, 5);
    EXPECT_EQ(settings.m_LuaCheckingLevel, 1);
    EXPECT_EQ(settings.m_SimulatedPlatform, 2);
}

TEST_F(EntryPointSettingsTest, MissingAttributesResetInsteadOfKeepingConstructedValues)
{
    // "Warning" is not a number, so the level becomes 0 and not the constructed 3. The absent
    // LuaCheckingLevel likewise drops from 2 to 0.
    WriteConfig(R"(WriteLogLevel="Warning")");
    EntryPointSettings settings;
    // Given a value first, so that the empty string expected below shows a reset and not merely an
    // untouched field.
    settings.m_DevAssetsSVN = "old";
    settings.m_RelativeAssetsPath = "old";
    settings.LoadConfigFromFile();
    EXPECT_FALSE(settings.m_DevMode);
    EXPECT_FALSE(settings.m_SkipMovie);
    EXPECT_FALSE(settings.m_SkipPrologue);
    EXPECT_FALSE(settings.m_WriteLogFile);
    EXPECT_EQ(settings.m_WriteLogLevel, 0);
    EXPECT_EQ(settings.m_LuaCheckingLevel, 0);
    EXPECT_EQ(settings.m_DevAssetsSVN, "");
    EXPECT_EQ(settings.m_RelativeAssetsPath, "");
}

TEST_F(EntryPointSettingsTest, UnreadableOrMalformedFileLeavesSettings)
{
    struct Case
    {
        const char* name;
        void (*make)(); // puts what the case names where the file belongs
    };
    // Lambdas without captures convert to the plain function pointer in Case. They can still call
    // WriteStreamingAsset because it is a static member of the fixture.
    const Case cases[] = {
        {"missing", [] {}},
        {"malformed", [] { WriteStreamingAsset("entrypoint/standard.xml", "<config DevMode=\"False\""); }},
        {"empty", [] { WriteStreamingAsset("entrypoint/standard.xml", ""); }},
        {"a folder",
         []
         {
             std::filesystem::create_directories(
                 std::filesystem::path(Ostrel::Application::StreamingAssetsPath()) /
                 "entrypoint/standard.xml");
         }},
        {"below a plain file", [] { WriteStreamingAsset("entrypoint", "no folder"); }},
    };
    for (const Case& c : cases)
    {
        // The cases block each other: one leaves a folder where the file belongs, and the last
        // needs "entrypoint" itself to be a plain file.
        std::filesystem::remove_all(m_root);
        c.make();
        EntryPointSettings settings;
        settings.LoadConfigFromFile();
        EXPECT_TRUE(settings.m_DevMode) << c.name;
        EXPECT_TRUE(settings.m_SkipMovie) << c.name;
        EXPECT_EQ(settings.m_WriteLogLevel, 3) << c.name;
        // A file that exists but does not parse is not listed either, so the list names only files
        // whose settings were taken over.
        EXPECT_TRUE(settings.ConfigFilesRead().empty()) << c.name;
    }
}

TEST_F(EntryPointSettingsTest, EmptyConfigFilePathReadsNothing)
{
    // This readable file would set DevMode to false through its missing attribute, so DevMode
    // staying true proves that it was not read.
    WriteConfig("");
    EntryPointSettings settings;
    settings.SetConfigFilePath("");
    settings.LoadConfigFromFile();
    EXPECT_TRUE(settings.m_DevMode);
}

TEST_F(EntryPointSettingsTest, StrToInt)
{
    struct Case
    {
        const char* text;
        int value;
    };
    // Spaces around the number and one sign are accepted, but the whole text must be a decimal
    // integer that fits an int; otherwise the fallback 9 is returned. So "2147483647" is read and
    // "2147483648", one more, gives 9. The lowest int is written as a subtraction because
    // 2147483648 does not fit an int literal.
    const Case cases[] = {{"42", 42},
                          {"-7", -7},
                          {"+5", 5},
                          {" 12 ", 12},
                          {"", 9},
                          {"abc", 9},
                          {"1.5", 9},
                          {"12abc", 9},
                          {"2147483647", 2147483647},
                          {"2147483648", 9},
                          {"-2147483648", -2147483647 - 1},
                          {"0x10", 9},
                          {"+-1", 9}};
    for (const Case& c : cases)
        EXPECT_EQ(EntryPointSettings::strToInt(c.text, 9), c.value) << '"' << c.text << '"';
}

// Supplies two copies with different values, so that a result shows its source: WriteLogLevel is 4
// in the packaged copy and 2 in the override copies of the tests below.
class EntryPointTwoStageTest : public EntryPointSettingsFixture
{
protected:
    // The override copy under "streamingassets" in the assets base folder,
    // which the packaged copy places at m_root + "/base".
    void WriteOverride(std::string_view text) const
    {
        WriteFile(std::filesystem::path(m_root) / "base/streamingassets/entrypoint/standard.xml", text);
    }

    void WritePackaged() const
    {
        // DevMode is left out on purpose of contrast: read from this copy it is false, while the
        // override copies set it to "True".
        WriteConfig("RelativeAssetsPath=\"" + m_root + "/base\" SkipMovie=\"True\" WriteLogLevel=\"4\"");
    }

    static std::string PackagedPath()
    {
        return Ostrel::Application::StreamingAssetsPath() + "/entrypoint/standard.xml";
    }
};

TEST_F(EntryPointTwoStageTest, OverrideCopyReplacesEverySettingButTheAssetsPath)
{
    WritePackaged();
    // The other assets path must have no effect: the folder that led to this copy stays in force,
    // and only the remaining settings are taken from it.
    WriteOverride(R"(<config RelativeAssetsPath="/elsewhere" DevMode="True" WriteLogLevel="2"/>)");
    EntryPointSettings settings;
    settings.LoadConfigInTwoStages();
    EXPECT_EQ(StreamingAssetHelper::DebugDir(), m_root + "/base/streamingassets");
    EXPECT_EQ(settings.m_RelativeAssetsPath, m_root + "/base");
    EXPECT_EQ(settings.GetAssetPath(false, false), m_root + "/base");
    EXPECT_TRUE(settings.m_DevMode);
    // The packaged copy sets SkipMovie to "True" and the override copy does not mention it. The
    // result is false, so the second reading replaces the first and does not merge with it.
    EXPECT_FALSE(settings.m_SkipMovie);
    EXPECT_EQ(settings.m_WriteLogLevel, 2);
    // Listed in the order of reading: packaged copy first, then the override copy found through
    // it.
    EXPECT_THAT(settings.ConfigFilesRead(),
                ElementsAre(PackagedPath(), m_root + "/base/streamingassets/entrypoint/standard.xml"));
}

TEST_F(EntryPointTwoStageTest, WithoutOverrideCopyThePackagedCopyIsReadAgain)
{
    WritePackaged();
    EntryPointSettings settings;
    settings.LoadConfigInTwoStages();
    EXPECT_FALSE(settings.m_DevMode);
    EXPECT_TRUE(settings.m_SkipMovie);
    EXPECT_EQ(settings.m_WriteLogLevel, 4);
    // The packaged path appears only once, although both stages end up at the same file.
    EXPECT_THAT(settings.ConfigFilesRead(), ElementsAre(PackagedPath()));
}

TEST_F(EntryPointTwoStageTest, MalformedOverrideCopyLeavesThePackagedValues)
{
    WritePackaged();
    // The element is opened but not closed, so parsing fails. Its level 2 must not leak through;
    // the packaged 4 remains, and the file is not listed as read.
    WriteOverride(R"(<config DevMode="True" WriteLogLevel="2">)");
    EntryPointSettings settings;
    settings.LoadConfigInTwoStages();
    EXPECT_FALSE(settings.m_DevMode);
    EXPECT_TRUE(settings.m_SkipMovie);
    EXPECT_EQ(settings.m_WriteLogLevel, 4);
    EXPECT_THAT(settings.ConfigFilesRead(), ElementsAre(PackagedPath()));
}

TEST_F(EntryPointSettingsTest, StreamingAssetTextDropsByteOrderMarkAndReplacesMalformedBytes)
{
    // The first three bytes are the UTF-8 byte order mark. The byte FF cannot occur in UTF-8 and
    // becomes U+FFFD, the three bytes EF BF BD in the expected text.
    WriteStreamingAsset("a.txt", "\xEF\xBB\xBFok\xFF!");
    EXPECT_EQ(StreamingAssetHelper::ReadFileText("a.txt"), "ok\xEF\xBF\xBD!");
    // A missing file gives no value, which a caller can tell apart from an empty text.
    EXPECT_EQ(StreamingAssetHelper::ReadFileText("missing.txt"), std::nullopt);
}

TEST_F(EntryPointSettingsTest, PlatformDecision)
{
    struct Case
    {
        Platform simulated;
        Ostrel::RuntimePlatform running;
        Platform result;
    };
    // A simulated platform other than DEFAULT wins over the running one. With DEFAULT the running
    // platform decides, and those without a counterpart here, the Windows editor and the Linux
    // player, become ANDROID.
    const Case cases[] = {
        {Platform::DEFAULT, Ostrel::RuntimePlatform::WindowsPlayer, Platform::WINDOWS},
        {Platform::DEFAULT, Ostrel::RuntimePlatform::IPhonePlayer, Platform::IOS},
        {Platform::DEFAULT, Ostrel::RuntimePlatform::Android, Platform::ANDROID},
        {Platform::DEFAULT, Ostrel::RuntimePlatform::WindowsEditor, Platform::ANDROID},
        {Platform::DEFAULT, Ostrel::RuntimePlatform::LinuxPlayer, Platform::ANDROID},
        {Platform::IOS, Ostrel::RuntimePlatform::WindowsPlayer, Platform::IOS},
        {Platform::WINDOWS, Ostrel::RuntimePlatform::Android, Platform::WINDOWS},
    };
    for (const Case& c : cases)
    {
        Ostrel::Application::SetPlatform(c.running);
        EXPECT_EQ(VersionMode::DeterminRuntimPlatform(c.simulated), c.result)
            << static_cast<int>(c.simulated) << " on " << static_cast<int>(c.running);
    }
}

TEST_F(EntryPointSettingsTest, DetermineRuntimeConfigSettlesPlatformAndFolders)
{
    // Has to be set before DetermineRuntimeConfig, which reads the running platform because
    // nothing is simulated.
    Ostrel::Application::SetPlatform(Ostrel::RuntimePlatform::WindowsPlayer);
    EntryPointSettings settings;
    settings.DetermineRuntimeConfig();
    EXPECT_EQ(settings.Platform(), Platform::WINDOWS);
    // No configuration was loaded, so RelativeAssetsPath is empty and the persistent folder serves
    // as the base. The development assets folder is then its sibling, with the ".." left
    // unresolved.
    EXPECT_EQ(settings.AssetsPath(), Ostrel::Application::PersistentDataPath());
    EXPECT_EQ(settings.DevAssetsPath(), Ostrel::Application::PersistentDataPath() + "/../devassets");
}
