// The store self-update driven by recorded SDK messages: both styles from
// the check to the installation or the failure box, the check's time-out
// and the late answer, no update, the declined mobile-data confirmation and
// the unchosen style, the store app's update alone, the reading of the
// messages, the size texts and the reset.
#include "update/UpdateFixture.h"

#include "UpdateDialogsFixture.h"
#include "platform/engine/Screen.h"
#include "platform/services/PublisherSdk.h"
#include "support/LauncherBundle.h"
#include "update/KTUpdateUIManager.h"
#include "update/ProgramUpdateNHB.h"
#include "update/UIPanelUpdate.h"
#include "util/MainThreadTask.h"

#include <gmock/gmock.h>

#include <cstdint>

namespace
{

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Style = UpdateChooseBox::NHBUpdateStyle;
using Retcode = ProgramUpdateRetcode;

// Plays the store SDK's side of the self-update: a test starts the coroutine on a runner
// component, sends the answers and progress messages the SDK would send, and checks the recorded
// SDK calls, dialog calls, panel values and result code. Messages reach handlers on the
// ProgramUpdateNHB singleton, which act at once, while the coroutine reacts with later frames, so
// frames are run before its reaction is checked. The recorders keep adding up until cleared, so
// loops clear them for each case.
class ProgramUpdateNHBTest : public UpdateTesting::UpdateFixture
{
protected:
    void SetUp() override
    {
        UpdateFixture::SetUp();
        Ostrel::Screen::SetSize(1920, 1080);
        RunFrames(1);
        MountLauncherBundle();
        GUIRoot::Init();
        MainThreadTask::Init();
        m_panel = KTUpdateUIManager::Instance().CreateDialog("ui/prefab/UI_Update");
        ASSERT_NE(m_panel, nullptr);
        m_parts = m_panel->AddComponent<UIPanelUpdate>();
        m_runner = MakeRecorder("Runner");
        m_result = std::make_shared<GameUpdateManager::ProgramResult>();
        // Starts as Success so that the tests can see the coroutine itself overwrite it with
        // NotSuccess.
        m_result->value_0 = Retcode::Success;
    }

    void TearDown() override
    {
        KTUpdateUIManager::DestroyInstance();
        GUIRoot::ClearStaticState();
        UpdateFixture::TearDown();
    }

    Ostrel::RoutineHandle StartNhb()
    {
        // The coroutine runs up to its first wait inside this call: the tests see the result code
        // and the SDK call before any frame has run.
        return m_runner->StartRoutine(ProgramUpdateNHB::UpdateCoroutine({}, m_panel, m_result));
    }

    // Real time passes in steps of a second, one frame each.
    void PassRealSeconds(int seconds)
    {
        for (int i = 0; i < seconds; ++i)
        {
            m_clock->AdvanceRealTime(1.0);
            RunFrames(1);
        }
    }

    // The store style box under the UI root, or null.
    static Ostrel::SceneObject* StyleBox()
    {
        Ostrel::Transform* root = GUIRoot::GetOGUIRootObj()->GetTransform();
        for (int i = 0; i < root->ChildCount(); ++i)
            if (root->GetChild(i)->Find("Detail/Group_UpdateTypeChoose") != nullptr)
                return root->GetChild(i)->GetSceneObject();
        return nullptr;
    }

    void ChooseStyle(const char* button)
    {
        Ostrel::SceneObject* box = StyleBox();
        // A fatal assertion leaves this helper alone, not the calling test, which carries on with
        // no style chosen.
        ASSERT_NE(box, nullptr);
        ClickChild(*box, std::string("Detail/Group_UpdateTypeChoose/Function/Content/") + button);
        RunFrames(2);
    }

    static PublisherSdk::UpdateInfo AnUpdate()
    {
        // The feature text holds XML's special characters and non-ASCII quotes, so it has to be
        // escaped in the XML message or the message could not be read. The size is 50 MiB, 50 *
        // 1048576.
        return {52428800,
                "new «things» & <more>",
                1024,
                ProgramUpdateNHB::PXSelfUpdateUpdateInfo::STATUS_OK,
                "https://store.example/app.apk",
                ProgramUpdateNHB::PXSelfUpdateUpdateInfo::UpdateMethod_Normal};
    }

    std::vector<std::string> Logs(Ostrel::LogType type) const
    {
        std::vector<std::string> lines;
        for (const EngineTesting::LoggedMessage& m : m_logs)
            if (m.type == type)
                lines.push_back(m.condition);
        return lines;
    }

    // The update text table's entry.
    static std::string T(const std::string& origin)
    {
        // Expected texts go through the same table as the program's, so the tests hold whatever
        // the table translates them to.
        return GameUpdateManager::Instance().GetString(origin);
    }
    static std::string Status(const std::string& origin) { return "PanelStatus " + T(origin); }
    static std::string Box(const std::string& text) { return "Pop 0 " + text; }
    static std::string DownloadError(const std::string& errorMsg)
    {
        std::string text = T("download error: {0}");
        // 3 is the length of {0}. The table's text must contain it, or find gives npos and replace
        // throws.
        return Box(text.replace(text.find("{0}"), 3, errorMsg));
    }

    std::string ProgressText() const { return m_parts->sub_progressText->GetText(); }
    float Progress() const { return m_parts->sub_progress->Value(); }

    Ostrel::SceneObject* m_panel = nullptr;
    UIPanelUpdate* m_parts = nullptr;
    EngineTesting::Recorder* m_runner = nullptr;
    std::shared_ptr<GameUpdateManager::ProgramResult> m_result;
};

// One row for each style, with the download states that count for it: 4 and 5 for Btn_Type01, 100
// and 102 for Btn_Type02. Each row's ignored state is the other's failure.
struct StyleCase
{
    const char* button;
    Style style;
    const char* startCall;
    std::int32_t success;
    std::int32_t failure;
    // The other style's failure state, which this style ignores.
    std::int32_t ignored;
};

TEST_F(ProgramUpdateNHBTest, BothStylesShowTheDownloadThenTheInstallationOrTheFailure)
{
    const StyleCase cases[] = {
        {"Btn_Type01", Style::PopNHB, "QGStartSaveUpdate(true)", 4, 5, 102},
        {"Btn_Type02", Style::InGame, "QGStartSaveUpdate(false)", 100, 102, 5},
    };
    for (const StyleCase& c : cases)
    {
        SCOPED_TRACE(c.button);
        ServiceRecorder::Clear();
        m_dialogs->calls.clear();
        m_result->value_0 = Retcode::Success;
        const Ostrel::RoutineHandle update = StartNhb();
        // Set before any answer arrives, so a run that the store's installation cuts short does
        // not count as a success.
        EXPECT_EQ(m_result->value_0, Retcode::NotSuccess);
        EXPECT_THAT(PublisherSdk::Calls(), ElementsAre("QGCheckNeedUpdate()"));
        RunFrames(2);
        EXPECT_EQ(StyleBox(), nullptr) << "no choice before the answer";

        ASSERT_TRUE(PublisherSdk::SendCheckNeedUpdateInfo(AnUpdate()));
        RunFrames(2);
        ChooseStyle(c.button);
        EXPECT_THAT(PublisherSdk::Calls(), ElementsAre("QGCheckNeedUpdate()", c.startCall));
        // The style choice leads straight to the start here; under carrier data a confirmation box
        // would come in between.
        EXPECT_THAT(m_dialogs->calls, ElementsAre(Status("preparing to update")));

        // The handler writes to the panel inside the call, so no frame is needed: 1536 / 3072 =
        // 0.5. The nhb progress below, 1024 / 4096 = 0.25, is shown through the same bar in both
        // styles.
        PublisherSdk::SendDownloadAppProgressChanged(1536, 3072);
        EXPECT_EQ(m_dialogs->calls.back(), Status("downloading installer"));
        EXPECT_FLOAT_EQ(Progress(), 0.5f);
        EXPECT_EQ(ProgressText(), "1.50 KB/3.00 KB");
        PublisherSdk::SendDownloadNHBProgressChanged("https://store.example/nhb.apk", 1024, 4096);
        EXPECT_EQ(m_dialogs->calls.back(), Status("downloading nhb"));
        EXPECT_FLOAT_EQ(Progress(), 0.25f);
        EXPECT_EQ(ProgressText(), "1.00 KB/4.00 KB");

        // The other style's failure state means nothing here.
        const std::size_t before = m_dialogs->calls.size();
        PublisherSdk::SendDownloadAppStateChanged(c.ignored, 7, "ignored");
        // State 101 is neither row's success nor failure. Two frames give the coroutine the chance
        // to react, and the unchanged count shows that it does not.
        PublisherSdk::SendDownloadAppStateChanged(101, 0, "");
        RunFrames(2);
        EXPECT_EQ(m_dialogs->calls.size(), before);

        PublisherSdk::SendDownloadAppStateChanged(c.success, 0, "");
        EXPECT_EQ(m_dialogs->calls.back(), Status("waiting for finish install"));
        EXPECT_FLOAT_EQ(Progress(), 1.0f);
        EXPECT_EQ(ProgressText(), "");
        RunFrames(3);
        EXPECT_TRUE(update.IsRunning()) << "the store's installation ends the program";

        // A failure is still handled after the success state: the handlers stay until now. The
        // error code 42 goes to the log, the message to the box as well.
        PublisherSdk::SendDownloadAppStateChanged(c.failure, 42, "disk full");
        RunFrames(2);
        EXPECT_EQ(m_dialogs->calls.back(), DownloadError("disk full"));
        EXPECT_THAT(Logs(Ostrel::LogType::Warning),
                    Contains("DownloadApp failed, state=" + std::to_string(c.failure) +
                             ", errorCode=42, errorMsg=disk full"));
        // The handlers are gone: later messages change nothing.
        PublisherSdk::SendDownloadAppProgressChanged(1, 2);
        EXPECT_EQ(m_dialogs->calls.back(), DownloadError("disk full"));
        RunFrames(5);
        EXPECT_TRUE(update.IsRunning()) << "a failure stays in its box";
        EXPECT_EQ(m_result->value_0, Retcode::NotSuccess);
        // The coroutine would go on waiting behind its box. Both the runner and the singleton are
        // stopped, so that nothing of this case acts in the next one.
        m_runner->StopAllRoutines();
        ProgramUpdateNHB::Instance().StopAllRoutines();
        RunFrames(1);
    }
}

TEST_F(ProgramUpdateNHBTest, AnAnswerAfterTheTimeOutFindsTheFailureBoxAndNoHandler)
{
    const Ostrel::RoutineHandle update = StartNhb();
    // The clock moves in steps of 1 s: at 10 s the check still waits, at 11 s it has timed out, so
    // exactly 10 s does not yet count as too late.
    PassRealSeconds(10);
    EXPECT_THAT(m_dialogs->calls, IsEmpty()) << "10 s are still within the time";
    PassRealSeconds(1);
    RunFrames(1);
    EXPECT_THAT(m_dialogs->calls, ElementsAre(Box(T("update failed"))));
    EXPECT_THAT(Warnings(), Contains("CheckNeedUpdate timeout"));
    EXPECT_FALSE(ProgramUpdateNHB::Instance().m_OnCheckNeedUpdateInfoEvent);

    m_logs.clear();
    // True means that the object took the message, even with no handler left; its text is logged
    // even so.
    EXPECT_TRUE(PublisherSdk::SendCheckNeedUpdateInfo(AnUpdate()));
    RunFrames(3);
    ASSERT_EQ(m_logs.size(), 1u) << "only the text is logged";
    // rfind from position 0 tests for a prefix, and the first element of the message is enough to
    // know it.
    EXPECT_EQ(m_logs[0].condition.rfind("OnCheckNeedUpdateInfo: <UpdateInfo><newApkSize>52428800<", 0), 0u);
    EXPECT_EQ(StyleBox(), nullptr);
    EXPECT_THAT(m_dialogs->calls, ElementsAre(Box(T("update failed"))));
    EXPECT_TRUE(update.IsRunning());
    EXPECT_EQ(m_result->value_0, Retcode::NotSuccess);
}

TEST_F(ProgramUpdateNHBTest, NoUpdateAvailableStaysInItsBox)
{
    const Ostrel::RoutineHandle update = StartNhb();
    PublisherSdk::UpdateInfo none = AnUpdate();
    none.updateMethod = ProgramUpdateNHB::PXSelfUpdateUpdateInfo::UpdateMethod_NoUpdate;
    // The status reports a failed check as well, yet the box and the log speak of no update.
    none.status = ProgramUpdateNHB::PXSelfUpdateUpdateInfo::STATUS_CHECKUPDATE_FAILURE;
    PublisherSdk::SendCheckNeedUpdateInfo(none);
    RunFrames(3);
    EXPECT_THAT(m_dialogs->calls, ElementsAre(Box(T("no update available"))));
    EXPECT_THAT(Warnings(), Contains("No Update Available"));
    EXPECT_EQ(StyleBox(), nullptr);
    EXPECT_TRUE(update.IsRunning());
}

TEST_F(ProgramUpdateNHBTest, ADeclinedConfirmationOrNoStyleFailsAndClearsTheHandlers)
{
    for (const bool declineConfirmation : {true, false})
    {
        SCOPED_TRACE(declineConfirmation ? "declined mobile data" : "no style");
        ServiceRecorder::Clear();
        m_dialogs->calls.clear();
        // The question about mobile data comes after the choice of a style, so the first case has
        // to choose before it can decline.
        DeviceServices::SetInternetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
        const Ostrel::RoutineHandle update = StartNhb();
        PublisherSdk::SendCheckNeedUpdateInfo(AnUpdate());
        RunFrames(2);
        if (declineConfirmation)
        {
            ChooseStyle("Btn_Type02");
            EXPECT_THAT(m_dialogs->calls, ElementsAre("Pop 1 " + T("confirm download via wireless network")));
            m_dialogs->Answer(UpdateDialogs::MessageBoxResult::CANCEL);
        }
        else
        {
            ASSERT_NE(StyleBox(), nullptr);
            KTUpdateUIManager::Instance().DestroyDialog(StyleBox());
        }
        RunFrames(4);
        // Unlike a failed download, which waits behind its box, this ends the coroutine with Fail.
        // The emptied handlers matter because an SDK message may still arrive after it.
        EXPECT_FALSE(update.IsRunning());
        EXPECT_EQ(m_result->value_0, Retcode::Fail);
        EXPECT_THAT(PublisherSdk::Calls(), ElementsAre("QGCheckNeedUpdate()")) << "no update started";
        const ProgramUpdateNHB& nhb = ProgramUpdateNHB::Instance();
        EXPECT_FALSE(nhb.m_OnCheckNeedUpdateInfoEvent);
        EXPECT_FALSE(nhb.m_OnDownloadAppStateChangedEvent);
        EXPECT_FALSE(nhb.m_OnDownloadNHBStateChangedEvent);
    }
}

TEST_F(ProgramUpdateNHBTest, TheStoreAppUpdateStartsAtOnceAndFailsOnItsOwnState)
{
    const Ostrel::RoutineHandle update =
        m_runner->StartRoutine(ProgramUpdateNHB::PopNHBCoroutine({}, m_panel, m_result));
    // There is no check and no choice here, so the start call is already recorded before the first
    // frame.
    EXPECT_THAT(PublisherSdk::Calls(), ElementsAre("QGStartSaveUpdate(true)"));
    EXPECT_EQ(m_result->value_0, Retcode::NotSuccess);
    EXPECT_THAT(m_dialogs->calls, ElementsAre(Status("preparing to update")));

    // A total of 0 counts as 1.
    m_parts->sub_progress->SetMaxValue(1000.0f);
    // 512 / 1 = 512, and the bar's maximum was raised to 1000 so that the value is not cut off.
    // The text keeps the 0 it was sent.
    PublisherSdk::SendDownloadNHBProgressChanged("u", 512, 0);
    EXPECT_FLOAT_EQ(Progress(), 512.0f);
    EXPECT_EQ(ProgressText(), "512.00 B/0.00 B");
    PublisherSdk::SendDownloadNHBStateChanged("u", 4, 0, "");
    EXPECT_EQ(m_dialogs->calls.back(), Status("waiting for finish install"));
    PublisherSdk::SendDownloadNHBStateChanged("u", 5, -3, "no space");
    RunFrames(2);
    EXPECT_EQ(m_dialogs->calls.back(), DownloadError("no space"));
    EXPECT_THAT(Warnings(), Contains("DownloadNHB failed, state=5, errorCode=-3, errorMsg=no space"));
    EXPECT_TRUE(update.IsRunning());
}

TEST_F(ProgramUpdateNHBTest, MessagesThatCannotBeReadAreDroppedWithAnError)
{
    int calls = 0;
    std::string received;
    ProgramUpdateNHB& nhb = ProgramUpdateNHB::Instance();
    // The handlers are set by hand, without a coroutine, and join their arguments into one text,
    // so that one comparison covers values and order.
    nhb.m_OnDownloadAppStateChangedEvent =
        [&](std::int32_t state, std::int32_t errorCode, const std::string& msg)
    {
        ++calls;
        received = std::to_string(state) + "," + std::to_string(errorCode) + "," + msg;
    };
    nhb.m_OnCheckNeedUpdateInfoEvent = [&](std::int64_t apk, const std::string& feature, std::int64_t patch,
                                           std::int32_t status, const std::string& url, std::int32_t method)
    {
        ++calls;
        received = std::to_string(apk) + "," + feature + "," + std::to_string(patch) + "," +
                   std::to_string(status) + "," + url + "," + std::to_string(method);
    };

    struct Case
    {
        const char* method;
        const char* text;
        const char* error; // none: delivered
        const char* values;
    };
    // A message is read by element name, so order and the root's name do not matter. Space around
    // a number is dropped, entities and CDATA are decoded, and an empty text element is fine,
    // while a missing one is an error. 2147483648 is one above the 32-bit maximum and is refused,
    // not wrapped; 9223372036854775807 just fits the 64-bit size.
    const Case cases[] = {
        {"OnDownloadAppStateChanged",
         "<x><state> 5\n</state><errorCode>-1</errorCode><errorMsg>a&amp;b</errorMsg></x>", nullptr,
         "5,-1,a&b"},
        {"OnDownloadAppStateChanged", "<x><errorCode>1</errorCode><state>4</state><errorMsg/></x>", nullptr,
         "4,1,"},
        {"OnDownloadAppStateChanged", "<x><state>4</state><errorMsg>m</errorMsg></x>",
         "OnDownloadAppStateChanged: no errorCode", nullptr},
        {"OnDownloadAppStateChanged", "<x><state>four</state><errorCode>1</errorCode><errorMsg/></x>",
         "OnDownloadAppStateChanged: state is not a number: four", nullptr},
        {"OnDownloadAppStateChanged", "<x><state>2147483648</state><errorCode>1</errorCode><errorMsg/></x>",
         "OnDownloadAppStateChanged: state is not a number: 2147483648", nullptr},
        {"OnDownloadAppStateChanged", "<x><state>", "OnDownloadAppStateChanged: not an XML element", nullptr},
        {"OnDownloadAppStateChanged", "", "OnDownloadAppStateChanged: not an XML element", nullptr},
        {"OnCheckNeedUpdateInfo",
         "<i><newApkSize>9223372036854775807</newApkSize><newFeature><![CDATA[<b>]]></newFeature>"
         "<patchSize>0</patchSize><status>2</status><updateDownloadUrl/><updateMethod>2</updateMethod></i>",
         nullptr, "9223372036854775807,<b>,0,2,,2"},
        {"OnCheckNeedUpdateInfo", "<i><newApkSize>1</newApkSize></i>", "OnCheckNeedUpdateInfo: no newFeature",
         nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        calls = 0;
        m_logs.clear();
        // Unreadable messages count as received too, and the raw text is the first thing logged,
        // ahead of any error from reading it.
        EXPECT_TRUE(PublisherSdk::Send(c.method, c.text));
        ASSERT_FALSE(m_logs.empty());
        EXPECT_EQ(m_logs[0].condition, std::string(c.method) + ": " + c.text);
        if (c.error == nullptr)
        {
            EXPECT_EQ(calls, 1);
            EXPECT_EQ(received, c.values);
            EXPECT_THAT(Logs(Ostrel::LogType::Error), IsEmpty());
        }
        else
        {
            EXPECT_EQ(calls, 0);
            EXPECT_THAT(Logs(Ostrel::LogType::Error), ElementsAre(c.error));
        }
    }

    m_logs.clear();
    // Here the object exists but has no such method, so the result is false.
    EXPECT_FALSE(PublisherSdk::Send("OnSomethingElse", "<x/>"));
    EXPECT_THAT(Warnings(),
                ElementsAre("SendMessage OnSomethingElse: no receiver on object ProgramUpdateNHB"));
}

TEST_F(ProgramUpdateNHBTest, SizesInTheLargestUnitUpToGigabytes)
{
    // 5 * 2^30 needs 64 bits, hence the type. There is no unit above GB, so 3 TiB reads 3072.00
    // GB.
    constexpr std::int64_t GiB = std::int64_t{1} << 30;
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0.00 B"},     {1023, "1023.00 B"},  {1024, "1.00 KB"},
        {1536, "1.50 KB"}, {5 * GiB, "5.00 GB"}, {3 * 1024 * GiB, "3072.00 GB"},
    };
    for (const auto& [size, text] : cases)
        EXPECT_EQ(ProgramUpdateNHB::FormatFileSize(size), text) << size;
    // Each side picks its own unit.
    EXPECT_EQ(ProgramUpdateNHB::FormatProgressSize(1536, 1048576), "1.50 KB/1.00 MB");
}

TEST_F(ProgramUpdateNHBTest, TheResetDestroysTheObjectAndANewOneIsMadeOnUse)
{
    ProgramUpdateNHB* first = &ProgramUpdateNHB::Instance();
    EXPECT_EQ(&ProgramUpdateNHB::Instance(), first) << "one instance";
    ASSERT_NE(Ostrel::SceneObject::Find("ProgramUpdateNHB"), nullptr);
    // The handle turns null when the object is destroyed, where the plain pointer would be left
    // dangling.
    const Ostrel::Handle<ProgramUpdateNHB> old(first);
    StopGameCleaner::ClearAll();
    EXPECT_EQ(old.Get(), nullptr);
    EXPECT_EQ(Ostrel::SceneObject::Find("ProgramUpdateNHB"), nullptr);
    // A message does not bring the object back; CheckNeedUpdate does, through its use of the
    // instance.
    EXPECT_FALSE(PublisherSdk::SendDownloadAppProgressChanged(1, 2));
    ProgramUpdateNHB::CheckNeedUpdate();
    EXPECT_NE(Ostrel::SceneObject::Find("ProgramUpdateNHB"), nullptr);
    EXPECT_TRUE(PublisherSdk::SendDownloadAppProgressChanged(1, 2));
}

} // namespace
