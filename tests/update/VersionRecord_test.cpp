// The version records the start-up reads: the program's own version in
// "config/local_version.xml" and the patcher's local resource version.
#include "platform/engine/Application.h"
#include "resources/StreamingAssetHelper.h"
#include "support/PatcherLocalVersion.h"
#include "update/Patcher.h"
#include "update/ProgramUpdate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{

// Gives each test its own asset folder and resets the process-wide state before and after it.
// Without the resets, a version cached by one test would be returned in the next.
class VersionRecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // One folder per test: the tests of a suite may run at once.
        m_dir = std::filesystem::path(::testing::TempDir()) /
                (std::string("kt_version_record_") +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An aborted earlier run may have left its files here, and a stale version file would
        // change what a test reads.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir / "config");
        std::filesystem::create_directories(m_dir / "res_base");
        Ostrel::Application::SetStreamingAssetsPath(m_dir.string());
        StreamingAssetHelper::ClearDebugBaseDir();
        ProgramUpdate::ClearStaticState();
    }
    void TearDown() override
    {
        ProgramUpdate::ClearStaticState();
        PatcherSpace::Patcher::instance().Release();
        Ostrel::Application::SetRootFolder(".");
        std::filesystem::remove_all(m_dir);
    }
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the next line reads it. An existing file is replaced.
    void Write(const char* relative, const char* text) const { std::ofstream(m_dir / relative) << text; }

    std::filesystem::path m_dir;
};

TEST_F(VersionRecordTest, ProgramVersionIsReadOnceUntilTheReset)
{
    Write("config/local_version.xml", R"(<v value="42"><description name="4.2" content="c"/></v>)");
    const ProgramVersionInfo& info = ProgramUpdate::GetProgramCurrentVersionInfo();
    EXPECT_EQ(info.version, 42);
    EXPECT_EQ(info.descriptionName, "4.2");
    EXPECT_EQ(info.descriptionContent, "c");
    Write("config/local_version.xml", R"(<v value="43"><description name="4.3" content="c"/></v>)");
    // The file already says 43, but the first read is kept until ClearStaticState.
    EXPECT_EQ(ProgramUpdate::GetProgramCurrentVersion(), 42) << "cached";
    ProgramUpdate::ClearStaticState();
    EXPECT_EQ(ProgramUpdate::GetProgramCurrentVersion(), 43);
}

TEST_F(VersionRecordTest, ProgramVersionWithoutValueOrDescriptionThrows)
{
    // The cache is not reset between the texts, so a failed read must leave nothing behind;
    // otherwise the next round would not throw. The texts lack the value, lack the description,
    // have a value that is no number, or are broken XML.
    for (const char* text : {R"(<v><description name="n" content="c"/></v>)", R"(<v value="1"/>)",
                             R"(<v value="x"><description/></v>)", "<broken"})
    {
        Write("config/local_version.xml", text);
        EXPECT_THROW(ProgramUpdate::GetProgramCurrentVersionInfo(), std::runtime_error) << text;
    }
    std::filesystem::remove(m_dir / "config/local_version.xml");
    EXPECT_THROW(ProgramUpdate::GetProgramCurrentVersionInfo(), std::runtime_error);
}

// With -1 set, the number comes from the base resource file and is 321. With 17 set, the same file
// is ignored.
TEST_F(VersionRecordTest, LocalVersionNumberFallsBackToTheBaseResourceVersionOnlyForZero)
{
    Write("res_base/res_base_version.xml", R"(<res_base value="321"/>)");
    SetPatcherLocalVersion(-1);
    EXPECT_EQ(PatcherSpace::Patcher::instance().getLocalVersionNumber(), 321);
    SetPatcherLocalVersion(17);
    EXPECT_EQ(PatcherSpace::Patcher::instance().getLocalVersionNumber(), 17);
    SetPatcherLocalVersion(-1);
    Write("res_base/res_base_version.xml", R"(<res_base value="x"/>)");
    // The 321 read earlier is not kept. A value that cannot be parsed gives 0, as does the missing
    // file below, and neither throws, unlike the program's own version.
    EXPECT_EQ(PatcherSpace::Patcher::instance().getLocalVersionNumber(), 0);
    std::filesystem::remove(m_dir / "res_base/res_base_version.xml");
    EXPECT_EQ(PatcherSpace::Patcher::instance().getLocalVersionNumber(), 0);
}

} // namespace
