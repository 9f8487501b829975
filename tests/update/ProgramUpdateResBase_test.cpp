// The choice of the active base-resource copy of each set (newer, older,
// equal, fake and unreadable versions), the deletion of an outdated
// extracted copy, the package list with its volumes, and the downgrade
// switch.
#include "platform/engine/Application.h"
#include "platform/engine/EngineFixture.h"
#include "resources/AFileWrapper.h"
#include "resources/StreamingAssetHelper.h"
#include "update/ProgramUpdate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace
{

namespace fs = std::filesystem;

// Checks how ProgramUpdate chooses between the base resources packaged under streaming and an
// extracted copy under assets, with real version files in a temporary folder named after the
// running test. The fixture points the application's paths at that folder and clears
// ProgramUpdate's static state, because the choice is made once and then held. A test that
// rewrites version files has to clear that state again before it asks for the active version.
// Further tests feed in unreadable versions, list the packages through a mounted folder layer and
// read the downgrade switch.
class ResBaseTest : public EngineTesting::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        m_dir =
            fs::path(::testing::TempDir()) /
            ("kt_resbase_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A folder left by an interrupted run of the same test would otherwise count as an
        // extracted copy.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "streaming/res_base/prologue");
        fs::create_directories(m_dir / "assets");
        Ostrel::Application::SetStreamingAssetsPath((m_dir / "streaming").string());
        Ostrel::Application::SetPersistentDataPath((m_dir / "assets").string());
        StreamingAssetHelper::ClearDebugBaseDir();
        ProgramUpdate::ClearStaticState();
    }
    void TearDown() override
    {
        ProgramUpdate::ClearStaticState();
        // The package-list test mounts the streaming folder as layer 0; the layer comes off before
        // its folder is deleted below.
        AFileWrapper::removeAssetFILEWrapperLayer(0);
        Ostrel::Application::SetPersistentDataPath("");
        Ostrel::Application::SetRootFolder(".");
        fs::remove_all(m_dir);
        EngineFixture::TearDown();
    }
    void Write(const fs::path& relative, const std::string& text) const
    {
        // An output stream makes no folders, so the parent has to exist first.
        fs::create_directories((m_dir / relative).parent_path());
        std::ofstream(m_dir / relative, std::ios::binary) << text;
    }
    static std::string Version(int value) { return "<res_base value=\"" + std::to_string(value) + "\"/>"; }

    fs::path m_dir;
};

TEST_F(ResBaseTest, TheNewerCopyIsActiveAndAnOlderExtractedCopyIsDeleted)
{
    struct Case
    {
        // Without a value no version file is written, yet the extracted folder itself exists.
        std::optional<std::string> extracted;
        int version;
        bool extractedActive;
        bool extractedKept;
    };
    const Case cases[] = {
        {Version(5), 5, false, true},  // equal: the packaged copy
        {Version(6), 6, true, true},   // newer extracted copy
        {Version(4), 5, false, false}, // older: deleted
        {R"(<res_base value="9" fake="no"/>)", 5, false, false},
        {"not xml", 5, false, false},
        {std::nullopt, 5, false, false},
    };
    for (const Case& c : cases)
    {
        ProgramUpdate::ClearStaticState();
        // The case before may have left or lost the folder, so it is rebuilt; the empty folder
        // lets the last case show that a copy without a version file is removed too.
        fs::remove_all(m_dir / "assets/res_base");
        fs::create_directories(m_dir / "assets/res_base");
        Write("streaming/res_base/res_base_version.xml", Version(5));
        if (c.extracted)
            Write("assets/res_base/res_base_version.xml", *c.extracted);
        const std::string label = c.extracted.value_or("none");
        EXPECT_EQ(ProgramUpdate::GetActiveResBaseVersion(false), c.version) << label;
        EXPECT_EQ(ProgramUpdate::GetActiveResBasePath(false),
                  c.extractedActive ? (m_dir / "assets/res_base").string() : std::string("assets://res_base"))
            << label;
        EXPECT_EQ(fs::exists(m_dir / "assets/res_base"), c.extractedKept) << label;
    }
}

TEST_F(ResBaseTest, ThePrologueSetIsChosenApart)
{
    Write("streaming/res_base/res_base_version.xml", Version(5));
    Write("streaming/res_base/prologue/res_base_version.xml", Version(2));
    // Version 3 beats the packaged 2 here, while the main set has no extracted copy and stays at
    // 5.
    Write("assets/prologue/res_base/prologue/res_base_version.xml", Version(3));
    EXPECT_EQ(ProgramUpdate::GetActiveResBaseVersion(true), 3);
    EXPECT_EQ(ProgramUpdate::GetActiveResBasePath(true),
              (m_dir / "assets/prologue/res_base/prologue").string());
    EXPECT_EQ(ProgramUpdate::GetActiveResBaseVersion(false), 5);
    // Established once until the reset.
    Write("streaming/res_base/res_base_version.xml", Version(8));
    EXPECT_EQ(ProgramUpdate::GetActiveResBaseVersion(false), 5);
    ProgramUpdate::ClearStaticState();
    EXPECT_EQ(ProgramUpdate::GetActiveResBaseVersion(false), 8);
}

TEST_F(ResBaseTest, AnUnreadableVersionFileCountsAsZero)
{
    // A folder where the version file belongs.
    fs::create_directories(m_dir / "assets/res_base/res_base_version.xml");
    EXPECT_EQ(ProgramUpdate::LoadResBaseVersion(ResBaseType::Assets, false), 0);
    // A plain file where the copy's folder belongs.
    fs::remove_all(m_dir / "assets/res_base");
    Write("assets/res_base", "a file");
    // The version path now runs through a plain file, which gives zero and no exception.
    EXPECT_EQ(ProgramUpdate::LoadResBaseVersion(ResBaseType::Assets, false), 0);
    EXPECT_EQ(ProgramUpdate::LoadResBaseVersion(ResBaseType::SteamingAssets, false), 0);
    // A fake attribute turns version 7 into zero even when it is empty; a missing value throws
    // instead.
    EXPECT_EQ(ProgramUpdate::LoadResBaseVersionContent(R"(<r value="7" fake=""/>)"), 0);
    EXPECT_THROW(ProgramUpdate::LoadResBaseVersionContent("<r/>"), std::runtime_error);
}

TEST_F(ResBaseTest, PackageListHasVolumesUpToTheFirstMissingOne)
{
    Write("streaming/res_base/package/arts.png", std::string(10, 'a'));
    Write("streaming/res_base/package/arts.pk1.png", std::string(3, 'b'));
    Write("streaming/res_base/package/arts.pk2.png", std::string(4, 'c'));
    // Volume 3 is missing, so the count of arts stops at 2 and this file is left out. lua.pk1 is
    // listed although there is no lua.png.
    Write("streaming/res_base/package/arts.pk4.png", std::string(5, 'd'));
    Write("streaming/res_base/package/lua.pk1.png", std::string(6, 'e'));
    ASSERT_TRUE(AFileWrapper::setupAssetFILEWrapperFolderLayer((m_dir / "streaming").string(), 0));
    const auto list = ProgramUpdate::CollectPackageFileList(false);
    std::vector<std::string> listed;
    for (const auto& info : list)
        listed.push_back(info.filePath + ":" + std::to_string(info.fileSize));
    EXPECT_EQ(listed, (std::vector<std::string>{"package/arts.png:10", "package/arts.pk1.png:3",
                                                "package/arts.pk2.png:4", "package/lua.pk1.png:6"}));
    // 10 + 3 + 4 + 6 = 23; the 5 bytes of arts.pk4 do not count.
    EXPECT_EQ(ProgramUpdate::CalcPackageFileListTotalSize(list), 23);
}

TEST_F(ResBaseTest, DowngradeIsAllowedOnlyByTheExactText)
{
    // The static state is not cleared between the texts, so the switch has to be read from the
    // file at each call; a kept true would fail the second text.
    for (const auto& [text, expected] :
         {std::pair<const char*, bool>{R"(<v res_base_can_downgrade="true"/>)", true},
          {R"(<v res_base_can_downgrade="True"/>)", false},
          {R"(<v/>)", false}})
    {
        Write("streaming/config/local_version.xml", text);
        EXPECT_EQ(ProgramUpdate::GetResBaseCanDowngrade(), expected) << text;
    }
}

} // namespace
