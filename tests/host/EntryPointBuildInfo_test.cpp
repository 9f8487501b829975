// The build information of "buildsvninfo.xml", the update entry
// configuration "config/update_entry.xml" and the version log written after
// the update.
#include "EntryPointSettingsFixture.h"

#include "update/PlatformConfig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Pair;

// Writes small XML files as streaming assets and checks what EntryPointSettings and PlatformConfig
// make of them, including the messages they log. The build information is held by the settings
// object and can be read again, while the update entry configuration stays as first read.
// LogVersionInfoAfterUpdate joins both with the patcher's local version, so its test needs all
// three prepared first.
class EntryPointBuildInfoTest : public EntryPointSettingsFixture
{
protected:
    std::vector<std::string> Lines(Ostrel::LogType type) const
    {
        std::vector<std::string> lines;
        for (const EngineTesting::LoggedMessage& m : m_logs)
            if (m.type == type)
                lines.push_back(m.condition);
        return lines;
    }

    EntryPointSettings m_settings;
};

TEST_F(EntryPointBuildInfoTest, IntegerRootAttributesAndRepositoryPath)
{
    // Attributes that are not integers, here name and the empty res, are left out of the map
    // without a warning; a negative number is kept.
    WriteStreamingAsset(
        "buildsvninfo.xml",
        R"(<svn client="1200" lua="-3" name="beta" res=""><svn_url path="svn://h/a/b"/></svn>)");
    EXPECT_THAT(m_settings.GetBuildSvnVersionInfo(), ElementsAre(Pair("client", 1200), Pair("lua", -3)));
    EXPECT_EQ(m_settings.GetBuildSvnUrl(), "svn://h/a/b");
    EXPECT_THAT(Lines(Ostrel::LogType::Warning), IsEmpty());
}

TEST_F(EntryPointBuildInfoTest, MissingFileLeavesTheMapEmptyAndIsReadAgainForThePath)
{
    EXPECT_THAT(m_settings.GetBuildSvnVersionInfo(), IsEmpty());
    EXPECT_EQ(m_settings.GetBuildSvnUrl(), "");
    // Without a repository path the file is read again.
    WriteStreamingAsset("buildsvninfo.xml", R"(<svn a="1"><svn_url path="p/q"/></svn>)");
    EXPECT_EQ(m_settings.GetBuildSvnUrl(), "p/q");
    // The version map shows the new file too, not the empty result of the first call.
    EXPECT_THAT(m_settings.GetBuildSvnVersionInfo(), ElementsAre(Pair("a", 1)));
    EXPECT_THAT(Lines(Ostrel::LogType::Warning), IsEmpty());
}

TEST_F(EntryPointBuildInfoTest, MalformedFileLogsTheWarning)
{
    // The svn element is never closed. Even the readable attribute a is then dropped, and unlike a
    // missing file this gives a warning.
    WriteStreamingAsset("buildsvninfo.xml", R"(<svn a="1">)");
    EXPECT_THAT(m_settings.GetBuildSvnVersionInfo(), IsEmpty());
    const std::vector<std::string> warnings = Lines(Ostrel::LogType::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_THAT(
        warnings[0],
        HasSubstr("Exception occured when running GetBuildSvnInfoCached() in EntryPoint. Exception is: "));
}

TEST_F(EntryPointBuildInfoTest, ShortRepositoryPath)
{
    struct Case
    {
        const char* url;
        const char* shortForm;
    };
    // The text after the last slash but one is kept, and a path with fewer than two slashes stays
    // whole. In "a/b/" the final slash counts as the last one, so the cut falls after "a/" and
    // leaves "b/".
    const Case cases[] = {{"a/b/c", "b/c"}, {"svn://h/trunk/client", "trunk/client"},
                          {"abc", "abc"},   {"a/b", "a/b"},
                          {"/b/c", "b/c"},  {"a/b/", "b/"}};
    for (const Case& c : cases)
        EXPECT_EQ(EntryPointSettings::ShortSvnUrl(c.url), c.shortForm) << c.url;
}

// The update entry configuration is kept for the process, so one test
// covers it and the version log that reads it.
TEST_F(EntryPointBuildInfoTest, UpdateEntryConfigurationAndVersionLog)
{
    WriteStreamingAsset("config/update_entry.xml", R"(<root special_region="eu"><dir_server>
        <other/><address host="h1" port="80"/><address host="h2" port="81"/></dir_server><x n="1"/><x n="2"/></root>)");
    EXPECT_STREQ(PlatformConfig::GetUpdateEntryConfig("").name(), "root");
    // Of two elements with the same name the first is returned, so n is 1 and not 2.
    EXPECT_EQ(PlatformConfig::GetUpdateEntryConfig("x").attribute("n").as_int(), 1);
    // Only direct children of the root are found by name; address lies one level deeper, in
    // dir_server.
    EXPECT_FALSE(PlatformConfig::GetUpdateEntryConfig("address"));
    EXPECT_EQ(PlatformConfig::GetSpecialRegion(), "eu");
    // Elements of dir_server with another name are skipped, and the first address gives host and
    // port joined by a colon.
    EXPECT_EQ(PlatformConfig::GetFirstDirAddress(), "h1:80");
    EXPECT_EQ(PlatformConfig::GetPlatForm(), "android");

    // Kept: a changed file is not read again.
    WriteStreamingAsset("config/update_entry.xml", "<other/>");
    EXPECT_STREQ(PlatformConfig::GetUpdateEntryConfig("").name(), "root");

    // A pugi node is a handle that does not own its element; it stays valid because PlatformConfig
    // keeps the document loaded.
    const pugi::xml_node element = PlatformConfig::GetUpdateEntryConfig("x");
    PlatformConfig::SetResourceUpdateConfig(element);
    EXPECT_EQ(PlatformConfig::GetResourceUpdateConfig(), element);

    WriteStreamingAsset("buildsvninfo.xml", R"(<svn b="2" a="1"><svn_url path="svn://h/x/y"/></svn>)");
    // Drops any patcher left from earlier, so that the first log reports version 0.
    PatcherSpace::Patcher::instance().Release();
    m_logs.clear();
    m_settings.LogVersionInfoAfterUpdate();
    // The attributes are logged sorted by name, a before b although the file has b first, and each
    // pair is followed by a comma and a space, the last one too.
    EXPECT_THAT(Lines(Ostrel::LogType::Log),
                ElementsAre("update dir address: h1:80, post update version: 0",
                            "build svn info: a = 1, b = 2, ", "build svn url is: svn://h/x/y, short: x/y"));
    SetPatcherLocalVersion(1234);
    m_logs.clear();
    m_settings.LogVersionInfoAfterUpdate();
    EXPECT_EQ(Lines(Ostrel::LogType::Log).at(0), "update dir address: h1:80, post update version: 1234");
    // The patcher is shared by the process; without this, version 1234 would remain for later
    // tests.
    PatcherSpace::Patcher::instance().Release();
}
