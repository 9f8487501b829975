// The update's choose boxes and its panel: the buttons shown, the answers
// by click or by the dialog's report, the box gone after the answer; the
// panel's parts.
#include "UpdateDialogsFixture.h"

#include "platform/canvas/Graphic.h"
#include "platform/canvas/Text.h"
#include "update/UIPanelUpdate.h"
#include "update/UpdateChooseBox.h"

namespace
{

using Style = UpdateChooseBox::NHBUpdateStyle;

class UpdateChooseBoxTest : public UpdateDialogsFixture
{
protected:
    // All routines of a test run on one component, made at the first call. The handle returned is
    // how a test sees whether its routine still waits.
    Ostrel::RoutineHandle Run(Ostrel::Routine routine)
    {
        if (m_runner == nullptr)
            m_runner = Ostrel::SceneObject::Create("Runner")->AddComponent<EngineTesting::Recorder>();
        return m_runner->StartRoutine(std::move(routine));
    }
    // Takes the first child of the UI root, whatever it is, so a box left over from an earlier
    // pass would be picked in place of the new one. The tests that loop therefore let each box be
    // answered before they start the next.
    static Ostrel::SceneObject* OpenDialog()
    {
        return GUIRoot::GetOGUIRootObj()->GetTransform()->GetChild(0)->GetSceneObject();
    }

    EngineTesting::Recorder* m_runner = nullptr;
};

TEST_F(UpdateChooseBoxTest, WhetherToUpdateShowsCancelOnlyWhenSkippable)
{
    for (const bool canSkip : {false, true})
    {
        const auto result = std::make_shared<ReturnTuple<bool, bool>>();
        // Starts as true so that the false expected at the end can only come from the routine.
        result->value_1 = true;
        const Ostrel::RoutineHandle choosing =
            Run(UpdateChooseBox::ChooseWhetherUpdate("«title»", "«content»", result, canSkip));
        RunFrames(2);
        ASSERT_TRUE(choosing.IsRunning());
        // Held by handle, not by plain pointer, because the object is destroyed within this pass
        // and the handle then reads as null.
        const Ostrel::Handle<Ostrel::SceneObject> dialog(OpenDialog());
        EXPECT_EQ(IsShown(*dialog, "Btn_Cancel"), canSkip);
        EXPECT_TRUE(IsShown(*dialog, "Btn_Confirm"));
        // A skippable box is refused and a forced one confirmed, so value_0 ends as the opposite
        // of canSkip: false after Btn_Cancel, true after Btn_Confirm.
        EXPECT_EQ(ClickChild(*dialog, canSkip ? "Btn_Cancel" : "Btn_Confirm")->Name(),
                  canSkip ? "Btn_Cancel" : "Btn_Confirm");
        RunFrames(2);
        EXPECT_FALSE(choosing.IsRunning());
        EXPECT_EQ(result->value_0, !canSkip);
        EXPECT_FALSE(result->value_1);
        EXPECT_EQ(dialog.Get(), nullptr) << "the box goes at once";
    }
}

TEST_F(UpdateChooseBoxTest, ReportedWithTitleContentAndButtonsThatThePressAnswers)
{
    for (const bool canSkip : {false, true})
    {
        // Each pass expects exactly one report, so that of the pass before has to go first.
        m_reported.clear();
        const auto result = std::make_shared<ReturnTuple<bool, bool>>();
        const Ostrel::RoutineHandle choosing =
            Run(UpdateChooseBox::ChooseWhetherUpdate("«title»", "«content»", result, canSkip));
        RunFrames(2);
        ASSERT_EQ(m_reported.size(), 1u);
        // The entry in m_reported keeps the report alive after the box has closed, so isOpen can
        // still be asked then. The reference holds until m_reported is cleared.
        const DialogReport::Dialog& dialog = *m_reported.front();
        EXPECT_EQ(dialog.title, "«title»");
        EXPECT_EQ(dialog.text, "«content»");
        const std::vector<std::string> buttons =
            canSkip ? std::vector<std::string>{"Confirm", "Cancel"} : std::vector<std::string>{"Confirm"};
        EXPECT_EQ(dialog.buttons, buttons);
        EXPECT_TRUE(dialog.isOpen());
        // Pressing a button the box doesn't show returns false and answers nothing. With canSkip
        // false, "Cancel" is turned down, the box stays open and "Confirm" then closes it; with
        // canSkip true, "Cancel" is already the answer.
        EXPECT_EQ(dialog.press("Cancel"), canSkip);
        if (!canSkip)
        {
            EXPECT_TRUE(dialog.press("Confirm"));
        }
        EXPECT_FALSE(dialog.isOpen());
        RunFrames(2);
        EXPECT_FALSE(choosing.IsRunning());
        EXPECT_EQ(result->value_0, !canSkip);
    }

    m_reported.clear();
    const auto style = std::make_shared<ReturnTuple<Style>>();
    Run(UpdateChooseBox::ChooseNHBUpdateStyle(style));
    RunFrames(2);
    ASSERT_EQ(m_reported.size(), 1u);
    EXPECT_EQ(m_reported.front()->buttons, (std::vector<std::string>{"PopNHB", "InGame"}));
    EXPECT_TRUE(m_reported.front()->press("PopNHB"));
    // No frame runs between the press and this check: the press itself stores the style, before
    // the routine goes on.
    EXPECT_EQ(style->value_0, Style::PopNHB);
}

TEST_F(UpdateChooseBoxTest, StoreStyleByTheTypeButtons)
{
    for (const auto& [button, style] :
         {std::pair{"Btn_Type01", Style::PopNHB}, std::pair{"Btn_Type02", Style::InGame}})
    {
        const auto result = std::make_shared<ReturnTuple<Style>>();
        const Ostrel::RoutineHandle choosing = Run(UpdateChooseBox::ChooseNHBUpdateStyle(result));
        RunFrames(1);
        // The routine has opened its box and waits, and the result stays None until a button is
        // clicked.
        EXPECT_EQ(result->value_0, Style::None);
        Ostrel::SceneObject* dialog = OpenDialog();
        EXPECT_FALSE(IsShown(*dialog, "Detail/Group_UpdateChoose"));
        EXPECT_TRUE(IsShown(*dialog, "Detail/Group_UpdateTypeChoose"));
        // The returned object is not looked at: a wrong path is reported by ClickChild itself, and
        // a click that misses shows in the result below.
        ClickChild(*dialog, std::string("Detail/Group_UpdateTypeChoose/Function/Content/") + button);
        RunFrames(2);
        EXPECT_FALSE(choosing.IsRunning());
        EXPECT_EQ(result->value_0, style) << button;
    }
}

TEST_F(UpdateChooseBoxTest, ABoxDestroyedBeforeTheAnswerEndsTheRoutine)
{
    const auto result = std::make_shared<ReturnTuple<bool, bool>>();
    const Ostrel::RoutineHandle choosing = Run(UpdateChooseBox::ChooseWhetherUpdate("", "", result, true));
    RunFrames(1);
    // Takes the box away while the routine waits for its answer. The routine has to notice this
    // and end, since no click can come any more, and value_0 stays false, the same as a refusal.
    KTUpdateUIManager::DestroyInstance();
    RunFrames(2);
    EXPECT_FALSE(choosing.IsRunning());
    EXPECT_FALSE(result->value_0);
}

TEST_F(UpdateChooseBoxTest, PanelFindsItsPartsAndLogsMissingOnes)
{
    Ostrel::SceneObject* made = KTUpdateUIManager::Instance().CreateDialog("ui/prefab/UI_Update");
    ASSERT_NE(made, nullptr);
    auto* panel = made->AddComponent<UIPanelUpdate>();
    // The parts are looked up while the component is being added: no frame runs between
    // AddComponent and these checks.
    ASSERT_NE(panel->sub_statusText.Get(), nullptr);
    ASSERT_NE(panel->sub_progressText.Get(), nullptr);
    ASSERT_NE(panel->sub_progress.Get(), nullptr);
    panel->SetStatusText("«checking»");
    panel->SetProgress(0.5f);
    EXPECT_EQ(made->GetTransform()
                  ->Find("Progress/Txt_State")
                  ->GetSceneObject()
                  ->GetComponent<Ostrel::UI::Text>()
                  ->GetText(),
              "«checking»");
    EXPECT_FLOAT_EQ(panel->sub_progress->Value(), 0.5f);

    // This template has no status text where the panel looks for it. The part stays null, and
    // SetStatusText has to accept that without a crash.
    Ostrel::SceneObject* other = KTUpdateUIManager::Instance().CreateDialog("ui/prefab/UI_EntryErrorTip");
    auto* partial = other->AddComponent<UIPanelUpdate>();
    EXPECT_EQ(partial->sub_statusText.Get(), nullptr);
    // Looks at the newest log entry only, so nothing else may log between AddComponent and this
    // line.
    EXPECT_EQ(m_logs.back().condition, "TODO");
    partial->SetStatusText("ignored");
}

} // namespace
