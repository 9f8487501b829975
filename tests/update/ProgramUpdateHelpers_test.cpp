// The program update's helpers: size texts, download addresses (http and
// https only), the random URL parameter, the disk guard at its margin and
// the small text download.
#include "UpdateDialogsFixture.h"
#include "host/KTRuntime.h"
#include "platform/engine/EngineFixture.h"
#include "support/NginxServer.h"
#include "ui/GUIRoot.h"
#include "update/GameUpdateManager.h"
#include "update/PatcherUtility.h"
#include "update/PlatformConfig.h"
#include "update/ProgramUpdate.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <chrono>
#include <limits>
#include <regex>
#include <string>
#include <thread>

namespace
{

// Checks the small helpers by comparing returned text with fixed expectations, and the disk guard
// and the version download by running them as routines over engine frames. The guard reads the
// free space from a static source that the tests replace, and the resource-update configuration is
// shared by the whole program too, so both are set back to empty afterwards. The fixtures clear
// the runtime's static state before the engine is torn down.
TEST(ProgramUpdateHelpersTest, FormatFileSize)
{
    // 1152 / 1024 is exactly 1.125 and must give 1.13, so a tie rounds away from zero. GB is the
    // largest unit: 1 TiB reads 1024.00 GB.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0.00 B"},     {1023, "1023.00 B"},    {1024, "1.00 KB"},       {1536, "1.50 KB"},
        {1152, "1.13 KB"}, {10486760, "10.00 MB"}, {1073741824, "1.00 GB"}, {1099511627776, "1024.00 GB"},
    };
    for (const auto& [size, text] : cases)
        EXPECT_EQ(ProgramUpdate::FormatFileSize(size), text) << size;
}

TEST(ProgramUpdateHelpersTest, DownloadAddresses)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(R"(<resource_update packprefix="p" packext=".x" project="pr">
        <address url="http://a"/><other url="http://no"/><address url="https://b"/></resource_update>)"));
    PlatformConfig::SetResourceUpdateConfig(doc.document_element());
    EXPECT_EQ(ProgramUpdate::MakeDownloadFullUrls("bin/installer"),
              (std::vector<std::string>{"http://a/bin/installer", "https://b/bin/installer"}));
    // An http or https address is complete and comes back alone. Another scheme gives an empty
    // list instead of being appended to a base.
    EXPECT_EQ(ProgramUpdate::MakeDownloadFullUrls("https://c/i.apk"),
              (std::vector<std::string>{"https://c/i.apk"}));
    EXPECT_TRUE(ProgramUpdate::MakeDownloadFullUrls("file:///etc/passwd").empty());
    EXPECT_TRUE(ProgramUpdate::MakeDownloadFullUrls("ftp://c/i.apk").empty());
    PlatformConfig::SetResourceUpdateConfig(pugi::xml_node());
    EXPECT_TRUE(ProgramUpdate::MakeDownloadFullUrls("bin/installer").empty());
}

TEST(ProgramUpdateHelpersTest, RandomParameter)
{
    EXPECT_TRUE(std::regex_match(PatcherSpace::Utility::AddRandomParamToUrl("http://h/v.txt"),
                                 std::regex(R"(http://h/v\.txt\?r=[0-9]+)")));
    // With a query already there the parameter joins by & instead of ?. regex_match covers the
    // whole string, so nothing may follow the digits.
    EXPECT_TRUE(std::regex_match(PatcherSpace::Utility::AddRandomParamToUrl("http://h/v.txt?a=1"),
                                 std::regex(R"(http://h/v\.txt\?a=1&r=[0-9]+)")));
}

class ProgramUpdateRoutineTest : public EngineTesting::EngineFixture
{
protected:
    void TearDown() override
    {
        ProgramUpdate::m_diskFreeSpaceSource = nullptr;
        KTRuntime::ClearStaticState();
        EngineFixture::TearDown();
    }
    bool LoggedText(const std::string& text) const
    {
        for (const EngineTesting::LoggedMessage& message : m_logs)
        {
            if (message.condition.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
};

// The guard asks through the update's message box: the dialog fixture mounts
// its template.
class DiskGuardTest : public UpdateDialogsFixture
{
protected:
    void TearDown() override
    {
        // The source may hold a reference to a local of the finished test, so it goes before
        // anything else can ask for the free space.
        ProgramUpdate::m_diskFreeSpaceSource = nullptr;
        GameUpdateManager::ClearStaticState();
        KTRuntime::ClearStaticState();
        UpdateDialogsFixture::TearDown();
    }
};

TEST_F(DiskGuardTest, AsksUntilThereIsRoomAtTheMargin)
{
    std::int64_t free = 10486759; // one byte short of 1000 + 10 MiB
    ProgramUpdate::m_diskFreeSpaceSource = [&free] { return free; };
    bool ended = false;
    // The flag is passed as a parameter and not captured: the lambda object dies with this
    // statement, while the coroutine lives on and would read a capture from a dead closure.
    KTRuntime::Instance().StartRoutine(
        [](bool& done) -> Ostrel::Routine
        {
            co_yield ProgramUpdate::EnsureDiskSpaceWithExtraSpaceCoroutine(1000);
            done = true;
        }(ended));
    RunFrames(3);
    EXPECT_FALSE(ended);
    // The sample game's text table translates the question; the manager
    // shows it.
    EXPECT_EQ(GameUpdateManager::Instance().CurrentMessage(),
              "Not enough storage: 10.00 MB needed, 10.00 MB free");
    // Exactly 1000 + 10485760 bytes, so the margin itself is enough. The value changes before the
    // click, since the answer makes the guard measure again.
    free = 10486760;
    Ostrel::SceneObject* dialog = GUIRoot::GetOGUIRootObj()->GetTransform()->GetChild(0)->GetSceneObject();
    ClickChild(*dialog, "Widget/BtnGroup/Btn_OK");
    RunFrames(3);
    EXPECT_TRUE(ended) << "answered, and there is room now";
}

TEST_F(DiskGuardTest, ASizeNearTheLargestAsksForAllThereIsInsteadOfWrapping)
{
    ProgramUpdate::m_diskFreeSpaceSource = [] { return std::int64_t{1} << 40; };
    bool ended = false;
    KTRuntime::Instance().StartRoutine(
        [](bool& done) -> Ostrel::Routine
        {
            // Adding the 10 MiB margin to this size would overflow and wrap to a negative number,
            // against which 1 TiB would look like enough.
            co_yield ProgramUpdate::EnsureDiskSpaceWithExtraSpaceCoroutine(
                std::numeric_limits<std::int64_t>::max() - 5);
            done = true;
        }(ended));
    RunFrames(3);
    EXPECT_FALSE(ended) << "1 TiB free is not enough";
    EXPECT_NE(GameUpdateManager::Instance().CurrentMessage().find("Not enough storage"), std::string::npos);
}

TEST_F(ProgramUpdateRoutineTest, SmallTextDownload)
{
    NginxServer nginx("program_version");
    nginx.WriteFile("v.txt", 10);
    auto holder = std::make_shared<ReturnTuple<bool, std::string>>();
    auto missing = std::make_shared<ReturnTuple<bool, std::string>>();
    KTRuntime::Instance().StartRoutine(ProgramUpdate::GetProgramVersionByUrl(nginx.Url("/v.txt"), holder));
    KTRuntime::Instance().StartRoutine(
        ProgramUpdate::GetProgramVersionByUrl(nginx.Url("/none.txt"), missing));
    // The transfers take real time, so each turn sleeps 1 ms, for at most 5000 turns. The failed
    // one is awaited by its log line, because its tuple reads false both before and after the
    // failure.
    for (int i = 0; i < 5000 && !(holder->value_0 && LoggedText("Failed to download version file")); ++i)
    {
        RunFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(holder->value_0);
    EXPECT_EQ(holder->value_1, NginxServer::Pattern(0, 10));
    EXPECT_FALSE(missing->value_0);
    EXPECT_TRUE(LoggedText("Failed to download version file: " + nginx.Url("/none.txt")));
}

} // namespace
