// The update stages over the real update dialogs: the sample game's
// templates and text table, a message box popped by the orchestrator and
// answered by a click, and the update panel's status line.
#include "UpdateDialogsFixture.h"
#include "UpdateFixture.h"

#include "platform/canvas/Graphic.h"
#include "platform/canvas/Text.h"
#include "platform/engine/AssetBundle.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Routine.h"
#include "update/UIPanelUpdate.h"
#include "util/KTOstrelHelper.h"
#include "util/MainThreadTask.h"

namespace
{

using UpdateTesting::UpdateFixture;
using Type = UpdateDialogs::MessageBoxType;

// Runs the orchestrator's routines against real boxes built from the sample game's templates.
// Tests that read the status line first call CreateBackgroundDialog, since the line is a text on
// that dialog.
class UpdateDialogsTest : public UpdateFixture
{
protected:
    // The base set-up comes first because the later steps need a running engine. The screen size
    // is set before the UI root is made, and one frame runs in between.
    void SetUp() override
    {
        UpdateFixture::SetUp();
        MainThreadTask::Init();
        SleepTimeoutManager::ClearStaticState();
        Ostrel::Screen::SetSize(1920, 1080);
        RunFrames(1);
        MountLauncherBundle();
        GUIRoot::Init();
        // With null no replacement dialogs are installed, so the boxes opened are the real ones
        // that OpenMessageBox finds in the scene.
        UpdateDialogs::Install(nullptr);
    }

    // Dialogs and managers go before the base tears down the engine, because they refer to scene
    // objects that live in it.
    void TearDown() override
    {
        KTUpdateUIManager::DestroyInstance();
        GameUpdateManager::ClearStaticState();
        GUIRoot::ClearStaticState();
        SleepTimeoutManager::ClearStaticState();
        UpdateFixture::TearDown();
    }

    static std::string ChildText(const Ostrel::SceneObject& obj, const std::string& path)
    {
        return KTOstrelHelper::RequireChildComponent<Ostrel::UI::Text>(obj, path).GetText();
    }

    // An object made from a template carries "(Clone)" after the template's name. Null means that
    // no box is there, which Confirm reports as its second value.
    static Ostrel::SceneObject* OpenMessageBox()
    {
        return KTOstrelHelper::FindChild(*GUIRoot::GetOGUIRootObj(), "UI_Update_MessageBox(Clone)");
    }

    // Dereferences the background dialog unchecked, so it must have been created before.
    static std::string StatusLine()
    {
        return ChildText(*GameUpdateManager::Instance().GetBackgroundDialog(), "InitTip/Txt_InitTip");
    }

    // Runs the mobile-data confirmation; clicks button (none: nothing) on
    // the box when one opens. The result and whether a box opened.
    std::pair<bool, bool> Confirm(Type type, const char* button)
    {
        GameUpdateManager& manager = GameUpdateManager::Instance();
        auto result = std::make_shared<ReturnTuple<bool>>();
        // OK goes through the plain call, which has its own text; the other types pass their type
        // and the text "prompt" to the Ex variant.
        Ostrel::RoutineHandle run = MakeRecorder("confirm")->StartRoutine(
            type == Type::OK ? manager.ConfirmWirelessDownloading(result)
                             : manager.ConfirmWirelessDownloadingEx("prompt", type, result));
        RunFrames(1);
        Ostrel::SceneObject* box = OpenMessageBox();
        // No box opens when an earlier yes was kept; button is then not used and the routine must
        // end by itself.
        if (box != nullptr)
        {
            EXPECT_TRUE(run.IsRunning()) << "the routine waits for the click";
            EXPECT_EQ(StatusLine(), ChildText(*box, "Widget/Content/Txt_Content"));
            EXPECT_NE(ClickChild(*box, std::string("Widget/BtnGroup/") + button), nullptr) << button;
        }
        RunFrames(2);
        EXPECT_FALSE(run.IsRunning());
        EXPECT_EQ(StatusLine(), "") << "the closed box clears the status line";
        // Six frames of 0.25 s are 1.5 s, and with the two above 2 s have passed since the click,
        // more than the second for which a closed box stays. Without this wait the next call would
        // find the old box and take it for a new one.
        RunFrames(6); // 0.25 s a frame
        EXPECT_EQ(OpenMessageBox(), nullptr) << "the box goes a second after its close";
        return {result->value_0, box != nullptr};
    }
};

TEST_F(UpdateDialogsTest, MobileDataConfirmationShowsTheTranslatedBoxAndTakesTheClick)
{
    // The question is about downloading over mobile data, so the device has to report a carrier
    // network for the box to open.
    DeviceServices::SetInternetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
    GameUpdateManager& manager = GameUpdateManager::Instance();
    manager.CreateBackgroundDialog();
    auto result = std::make_shared<ReturnTuple<bool>>();
    Ostrel::RoutineHandle run =
        MakeRecorder("confirm")->StartRoutine(manager.ConfirmWirelessDownloading(result));
    RunFrames(1);
    Ostrel::SceneObject* box = OpenMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ChildText(*box, "Widget/Content/Txt_Content"), "Download over the mobile network?");
    EXPECT_EQ(StatusLine(), "Download over the mobile network?");
    // This call asks with an OK button only, so the Cancel button in the template has to be
    // hidden.
    EXPECT_FALSE(KTOstrelHelper::RequireChild(*box, "Widget/BtnGroup/Btn_Cancel").ActiveInHierarchy());
    ASSERT_NE(ClickChild(*box, "Widget/BtnGroup/Btn_OK"), nullptr);
    RunFrames(2);
    EXPECT_FALSE(run.IsRunning());
    EXPECT_TRUE(result->value_0);
    EXPECT_EQ(StatusLine(), "");
    RunFrames(6);
    // The pair reads as answer, then whether a box opened: true without a box, since the yes given
    // above still counts.
    EXPECT_EQ(Confirm(Type::OK, "Btn_OK"), std::make_pair(true, false)) << "a confirmed answer is kept";
}

TEST_F(UpdateDialogsTest, ClickedAnswersOfTheConfirmationBoxes)
{
    DeviceServices::SetInternetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
    GameUpdateManager::Instance().CreateBackgroundDialog();
    // The four calls build on each other. Two refusals are not kept, so each following call opens
    // a box again; the yes in the third is kept, so the fourth returns true although it names
    // Btn_Cancel, which is never clicked. Changing the order changes the expected pairs.
    EXPECT_EQ(Confirm(Type::OK_CANCEL, "Btn_Cancel"), std::make_pair(false, true));
    EXPECT_EQ(Confirm(Type::YES_NO, "Btn_No"), std::make_pair(false, true)) << "a refusal asks again";
    EXPECT_EQ(Confirm(Type::YES_NO, "Btn_Yes"), std::make_pair(true, true));
    EXPECT_EQ(Confirm(Type::OK_CANCEL, "Btn_Cancel"), std::make_pair(true, false)) << "YES was kept";
}

// The directory stage as far as its first event, then waits for release.
Ostrel::Routine DirectoryStageStandIn(std::shared_ptr<GameUpdateManager::IUpdateView> view,
                                      std::shared_ptr<bool> release)
{
    // Both parameters are taken by value because the coroutine lives on after the call that made
    // it, and its own copies keep the view and the flag alive.
    view->OnUIEvent(GameUpdateManager::UpdateViewEventType::DirRefreshStart);
    // Checks the flag again each time it is resumed, so the stage lasts until the test sets it,
    // and the test can look at the panel meanwhile.
    while (!*release)
        co_yield nullptr;
}

TEST_F(UpdateDialogsTest, UpdatePanelShowsTheDirectoryStageAndGoesAtTheEnd)
{
    m_host->devMode = true;
    GameUpdateManager& manager = GameUpdateManager::Instance();
    manager.CreateBackgroundDialog();
    // Shared with the lambda below, which fills it once the manager asks for the directory view;
    // until then the handle is null.
    auto panel = std::make_shared<Ostrel::Handle<Ostrel::SceneObject>>();
    auto release = std::make_shared<bool>(false);
    GameUpdateManager::Stages stages = GameUpdateManager::Stages::Default();
    // Notes the panel it is given and then still makes the real view, so the texts checked below
    // come from the real code.
    stages.createDirView = [panel](Ostrel::SceneObject* updatePanel)
    {
        *panel = Ostrel::Handle<Ostrel::SceneObject>(updatePanel);
        return ProgramUpdate::CreateDirRefreshView(updatePanel);
    };
    stages.dirInfo = [release](std::shared_ptr<GameUpdateManager::IUpdateView> view)
    { return DirectoryStageStandIn(std::move(view), release); };
    // The stages have to be in place before UpdateRoutine starts.
    manager.SetStages(std::move(stages));

    Ostrel::RoutineHandle run = MakeRecorder("starter")->StartRoutine(manager.UpdateRoutine());
    RunFrames(1);
    ASSERT_NE(panel->Get(), nullptr);
    EXPECT_EQ(panel->Get()->GetTransform()->Parent(), GUIRoot::GetOGUIRootObj()->GetTransform());
    // Only the update panel is counted; the background dialog is open as well but isn't one of
    // this manager's dialogs, which is why it outlives them below.
    EXPECT_EQ(KTUpdateUIManager::Instance().DialogCount(), 1);
    const UIPanelUpdate* component = panel->Get()->GetComponent<UIPanelUpdate>();
    ASSERT_NE(component, nullptr);
    ASSERT_NE(component->sub_statusText.Get(), nullptr);
    // The stage's one event has to reach the panel's component, the text in the scene and the
    // background dialog's status line alike.
    EXPECT_EQ(component->sub_statusText->GetText(), "Checking for updates...");
    EXPECT_EQ(ChildText(*panel->Get(), "Progress/Txt_State"), "Checking for updates...");
    EXPECT_EQ(StatusLine(), "Checking for updates...");

    *release = true;
    // The stage sees the flag in one of these frames and ends; the rest of the update then runs
    // out and takes the panel with it.
    RunFrames(3);
    EXPECT_FALSE(run.IsRunning());
    EXPECT_EQ(panel->Get(), nullptr) << "the update panel goes with the manager's dialogs";
    EXPECT_NE(manager.GetBackgroundDialog(), nullptr) << "the background dialog stays";
    EXPECT_EQ(StatusLine(), "");
}

// A dialog template whose settings name a mesh that no bundle has makes no
// dialog: the manager hands back none instead of setting up a missing tree.
TEST_F(UpdateDialogsTest, ADialogTemplateNamingAMissingAssetMakesNoDialog)
{
    // The smallest template that fails: a single node whose one component asks for the mesh
    // "nowhere".
    Ostrel::BundleAssetRecord broken;
    broken.kind = Ostrel::AssetKind::ObjectTemplate;
    broken.name = "ui/prefab/UI_Broken";
    broken.nodes.resize(1);
    broken.nodes[0].rect = true;
    broken.nodes[0].components = {{"MeshFilter", {{"sharedMesh", "nowhere"}}}};
    // The bundle is written to bytes and loaded straight from them, so the test needs no file.
    Ostrel::AssetBundle* bundle =
        Ostrel::AssetBundle::LoadFromMemory(Ostrel::AssetBundleFormat::Write({"broken", false, {broken}, 0}));
    ASSERT_NE(bundle, nullptr);
    Ostrel::Resources::AddBundle(bundle);
    EXPECT_EQ(KTUpdateUIManager::Instance().CreateDialog("ui/prefab/UI_Broken"), nullptr);
    // Searches the whole log, since other messages may surround this one. A find result of 0 means
    // the message starts with this text; what follows it is left open.
    EXPECT_TRUE(std::any_of(m_logs.begin(), m_logs.end(),
                            [](const EngineTesting::LoggedMessage& m)
                            { return m.condition.find("template ui/prefab/UI_Broken: MeshFilter") == 0; }));
}

} // namespace
