// The update's message boxes: the buttons and answers of each type with
// clicks, the close and the destruction a second later, the message line,
// the routine form and the screen kept awake; each box reported with the
// buttons that answer, which the report can press.
#include "UpdateDialogsFixture.h"

#include <optional>

namespace
{

using Type = UpdateMessageBox::MessageBoxType;
using Result = UpdateMessageBox::MessageBoxResult;

class UpdateMessageBoxTest : public UpdateDialogsFixture
{
};

// Each row opens a box of its own, compares all four buttons, clicks one and looks at the answers.
// Without a callback, OK still closes its box, while Yes/No and OK/Cancel boxes take the click
// without closing.
TEST_F(UpdateMessageBoxTest, ButtonsAndAnswersByType)
{
    struct Case
    {
        Type type;
        bool withCallback;
        std::vector<std::string> shown;
        const char* clicked;
        // No value means that the callback must not be called by the click.
        std::optional<Result> answer;
        bool closes;
    };
    const Case cases[] = {
        {Type::OK, true, {"Btn_OK"}, "Btn_OK", Result::OK, true},
        {Type::OK, false, {"Btn_OK"}, "Btn_OK", std::nullopt, true},
        {Type::YES_NO, true, {"Btn_Yes", "Btn_No"}, "Btn_Yes", Result::YES, true},
        {Type::YES_NO, true, {"Btn_Yes", "Btn_No"}, "Btn_No", Result::NO, true},
        {Type::YES_NO, false, {"Btn_Yes", "Btn_No"}, "Btn_Yes", std::nullopt, false},
        {Type::OK_CANCEL, true, {"Btn_OK", "Btn_Cancel"}, "Btn_OK", Result::OK, true},
        {Type::OK_CANCEL, true, {"Btn_OK", "Btn_Cancel"}, "Btn_Cancel", Result::CANCEL, true},
        {Type::OK_CANCEL, false, {"Btn_OK", "Btn_Cancel"}, "Btn_Cancel", std::nullopt, false},
        {Type::None, true, {}, "Btn_OK", std::nullopt, false},
    };
    for (const Case& c : cases)
    {
        const std::string what =
            std::to_string(static_cast<int>(c.type)) + (c.withCallback ? "+cb " : " ") + c.clicked;
        std::vector<Result> answers;
        UpdateMessageBox::Callback callback = nullptr;
        // The lambda holds a reference to a local of this loop pass, so the box has to be gone
        // before the pass ends.
        if (c.withCallback)
            callback = [&answers](Result r) { answers.push_back(r); };
        UIPanelUpdateMessageBox* box = UpdateMessageBox::Show("«message»", c.type, callback);
        ASSERT_NE(box, nullptr) << what;
        Ostrel::SceneObject& dialog = *box->GetSceneObject();
        EXPECT_EQ(box->Txt_Message->GetText(), "«message»");
        // Goes through the hidden buttons too, so a button shown by mistake fails the row.
        for (const char* button : {"Btn_OK", "Btn_Cancel", "Btn_Yes", "Btn_No"})
        {
            const bool expected = std::find(c.shown.begin(), c.shown.end(), button) != c.shown.end();
            EXPECT_EQ(IsShown(dialog, std::string("Widget/BtnGroup/") + button), expected)
                << what << " " << button;
        }
        // The None row clicks a button that is not shown, to prove that such a click neither
        // answers nor closes.
        ClickChild(dialog, std::string("Widget/BtnGroup/") + c.clicked);
        EXPECT_EQ(box->IsClosed(), c.closes) << what;
        // Comparing the whole list also catches a callback that is called twice.
        EXPECT_EQ(answers, c.answer ? std::vector<Result>{*c.answer} : std::vector<Result>{}) << what;
        // A box that stayed open would remain under the root, and a closed one would linger for a
        // second. Both are destroyed here, and the frame lets the destruction happen before the
        // next row.
        KTUpdateUIManager::Instance().DestroyDialog(&dialog);
        RunFrames(1);
    }
}

// The reported buttons are those that lead to an answer, not those on show: a Yes/No box without a
// callback shows two buttons but reports none.
TEST_F(UpdateMessageBoxTest, EachBoxIsReportedWithTheButtonsThatAnswer)
{
    struct Case
    {
        Type type;
        bool withCallback;
        std::vector<std::string> reported;
        Result pressedAnswer; // the answer of the first reported button
    };
    const Case cases[] = {
        {Type::OK, true, {"OK"}, Result::OK},    {Type::YES_NO, true, {"Yes", "No"}, Result::YES},
        {Type::YES_NO, false, {}, Result::None}, {Type::OK_CANCEL, true, {"OK", "Cancel"}, Result::OK},
        {Type::None, true, {}, Result::None},
    };
    for (const Case& c : cases)
    {
        const std::string what = std::to_string(static_cast<int>(c.type)) + (c.withCallback ? "+cb" : "");
        // Drops the reports of the previous row, so the size must be one and front() is this row's
        // box.
        m_reported.clear();
        std::vector<Result> answers;
        UpdateMessageBox::Callback callback = nullptr;
        if (c.withCallback)
            callback = [&answers](Result r) { answers.push_back(r); };
        UIPanelUpdateMessageBox* box = UpdateMessageBox::Show("«reported»", c.type, callback);
        ASSERT_NE(box, nullptr) << what;
        ASSERT_EQ(m_reported.size(), 1u) << what;
        // The reference stays valid because m_reported holds the report until it is cleared in the
        // next pass, which is after the box itself is destroyed.
        const DialogReport::Dialog& dialog = *m_reported.front();
        EXPECT_EQ(dialog.text, "«reported»") << what;
        EXPECT_EQ(dialog.buttons, c.reported) << what;
        EXPECT_FALSE(dialog.stop) << what;
        EXPECT_TRUE(dialog.isOpen()) << what;
        // A label that no button has is refused. It must leave the box open too, since the real
        // press below still has to succeed.
        EXPECT_FALSE(dialog.press("Maybe")) << what;
        if (!c.reported.empty())
        {
            // A press through the report does what a click does: it calls the callback and closes
            // the box.
            EXPECT_TRUE(dialog.press(c.reported.front())) << what;
            EXPECT_EQ(answers, std::vector<Result>{c.pressedAnswer}) << what;
            EXPECT_FALSE(dialog.isOpen()) << what << ": a closed box waits no more";
            EXPECT_FALSE(dialog.press(c.reported.front())) << what << ": pressed once";
        }
        KTUpdateUIManager::Instance().DestroyDialog(box->GetSceneObject());
        RunFrames(1);
        // This matters for the rows without buttons: nobody answered them, and the destruction
        // alone ends the wait.
        EXPECT_FALSE(dialog.isOpen()) << what;
    }
}

TEST_F(UpdateMessageBoxTest, ClosedBoxTakesNoClicksAndGoesOneSecondLater)
{
    int answers = 0;
    UIPanelUpdateMessageBox* box =
        UpdateMessageBox::Show("«close me»", Type::OK_CANCEL, [&answers](Result) { ++answers; });
    // The box pointer dangles once the dialog is destroyed. The handle can still be asked then and
    // gives null.
    const Ostrel::Handle<Ostrel::SceneObject> dialog(box->GetSceneObject());
    EXPECT_EQ(KTUpdateUIManager::Instance().DialogCount(), 1);
    EXPECT_EQ(m_messageLines, (std::vector<std::string>{"«close me»"}));
    ClickChild(*dialog, "Widget/BtnGroup/Btn_OK");
    EXPECT_EQ(ClickChild(*dialog, "Widget/BtnGroup/Btn_Cancel"), nullptr)
        << "the closed box's ray caster is off";
    // The click on OK has already closed the box, so this second close must add neither an answer
    // nor another empty message line.
    box->Close();
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(m_messageLines, (std::vector<std::string>{"«close me»", ""})) << "closing twice clears once";
    // A frame advances the clock by 0.25 s. Three frames make 0.75 s, short of the second, and two
    // more make 1.25 s, which is past it.
    RunFrames(3);
    EXPECT_NE(dialog.Get(), nullptr) << "0.75 s after the close";
    RunFrames(2);
    EXPECT_EQ(dialog.Get(), nullptr);
    EXPECT_EQ(KTUpdateUIManager::Instance().DialogCount(), 0);
}

TEST_F(UpdateMessageBoxTest, PopEndsWithTheAnswerOrNeverWithoutButtons)
{
    Ostrel::SceneObject* host = Ostrel::SceneObject::Create("Host");
    auto* runner = host->AddComponent<EngineTesting::Recorder>();
    const auto answer = std::make_shared<ReturnTuple<Result>>();
    // Starts from a real answer so that the reset to None at the start of Pop can be seen.
    answer->value_0 = Result::CANCEL;
    const Ostrel::RoutineHandle asked =
        runner->StartRoutine(UpdateMessageBox::Pop("«question»", Type::YES_NO, answer));
    // Holds without a frame in between, so starting the routine already runs it up to its first
    // wait.
    EXPECT_EQ(answer->value_0, Result::None);
    RunFrames(2);
    EXPECT_TRUE(asked.IsRunning());
    // Takes the first child of the root as the box, which works because no other dialog is open
    // yet.
    Ostrel::SceneObject* dialog = GUIRoot::GetOGUIRootObj()->GetTransform()->GetChild(0)->GetSceneObject();
    ClickChild(*dialog, "Widget/BtnGroup/Btn_No");
    RunFrames(1);
    EXPECT_FALSE(asked.IsRunning());
    EXPECT_EQ(answer->value_0, Result::NO);

    const Ostrel::RoutineHandle stuck =
        runner->StartRoutine(UpdateMessageBox::Pop("«cannot go on»", Type::None));
    // 200 frames are 50 s of the manual clock, far beyond the second after which a closed box
    // goes.
    RunFrames(200);
    EXPECT_TRUE(stuck.IsRunning());
    EXPECT_EQ(m_messageLines.back(), "«cannot go on»");
}

TEST_F(UpdateMessageBoxTest, OpenBoxKeepsTheScreenAwakeThenLetsTheSystemDecide)
{
    UpdateMessageBox::Show("«awake»", Type::OK);
    RunFrames(1);
    EXPECT_EQ(DeviceServices::SleepTimeout(), -1);
    // 4 frames a second for 31 s, one second past the 30 s during which the box holds the screen
    // awake.
    RunFrames(4 * 31);
    EXPECT_EQ(DeviceServices::SleepTimeout(), -2) << "after 30 s the system's setting at priority 30000";
    // This controller asks for 60 with the game's priority. It loses while the box's controller
    // exists and takes effect once the manager is destroyed.
    const int game = SleepTimeoutManager::Instance().addController();
    SleepTimeoutManager::Instance().setController(game, SleepTimeoutManager::Priority::Game, 60);
    EXPECT_EQ(DeviceServices::SleepTimeout(), -2) << "lower priorities lose";
    KTUpdateUIManager::DestroyInstance();
    RunFrames(1);
    EXPECT_EQ(DeviceServices::SleepTimeout(), 60) << "the box's controllers go with it";
}

TEST_F(UpdateMessageBoxTest, MissingTemplateIsLoggedAndGivesNoDialog)
{
    EXPECT_EQ(KTUpdateUIManager::Instance().CreateDialog("ui/prefab/UI_Nowhere"), nullptr);
    // Stops the test here when nothing was logged, because back() on an empty list is undefined.
    ASSERT_FALSE(m_logs.empty());
    EXPECT_EQ(m_logs.back().type, Ostrel::LogType::Error);
    EXPECT_EQ(m_logs.back().condition, "failed to load dialog from resources: ui/prefab/UI_Nowhere");
    EXPECT_EQ(KTUpdateUIManager::Instance().CreateDialog("launcher/stringtable"), nullptr)
        << "a text is not an object template";
}

TEST_F(UpdateMessageBoxTest, DialogsSitUnderTheRootAboveTheGame)
{
    Ostrel::SceneObject* dialog =
        KTUpdateUIManager::Instance().CreateDialog("ui/prefab/UI_Update_MessageBox");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetTransform()->Parent()->GetSceneObject(), GUIRoot::GetOGUIRootObj());
    EXPECT_NE(dialog->GetComponent<Ostrel::UI::GraphicRaycaster>(), nullptr);
    // The template's own order is kept as an offset, 100 + 10000 = 10100, so dialogs keep their
    // order among themselves.
    EXPECT_EQ(dialog->GetComponent<Ostrel::Canvas>()->SortingOrder(), 10100)
        << "template order 100 lifted by 10000";
    // Clears every dialog of the manager at once. The children leave the root during the next
    // frame, hence the frame before the count.
    KTUpdateUIManager::Instance().Destroy();
    RunFrames(1);
    EXPECT_EQ(GUIRoot::GetOGUIRootObj()->GetTransform()->ChildCount(), 0);
}

} // namespace
