// The update's choose boxes.
#include "update/UpdateChooseBox.h"

#include "platform/canvas/Selectable.h"
#include "platform/engine/Handle.h"
#include "update/KTUpdateUIManager.h"
#include "update/UpdateMsgBoxSleepControl.h"
#include "util/KTOstrelHelper.h"
#include "util/SleepTimeoutManager.h"

#include <functional>
#include <vector>

namespace
{

// Asks the user a question with a dialog and waits for the answer as a routine. Both routines
// create the dialog through the manager, attach click listeners, report the dialog and then yield
// until a listener sets the shared chosen flag or the dialog goes away. The answer travels through
// the caller's result holder, which is given a starting value before the first yield.
constexpr const char* kTemplate = "ui/prefab/UI_Update_Confirm";

// Goes through RequireChildComponent, so a template without the button fails while the box is
// being set up, before the routine starts to wait.
void OnClick(Ostrel::SceneObject& dialog, const char* path, std::function<void()> action)
{
    KTOstrelHelper::RequireChildComponent<Ostrel::UI::Button>(dialog, path)
        .OnClick()
        .AddListener(std::move(action));
}

void AddWake(Ostrel::SceneObject& dialog)
{
    UpdateMsgBoxSleepControl::AddSleepControl(dialog, 30, SleepTimeoutManager::Priority::MessageBox,
                                              SleepTimeoutManager::Priority::MessageBox);
}

} // namespace

// The strings and the holder are taken by value because the coroutine frame has to own them across
// its yields.
Ostrel::Routine UpdateChooseBox::ChooseWhetherUpdate(std::string title, std::string content,
                                                     std::shared_ptr<ReturnTuple<bool, bool>> result,
                                                     bool canSkipUpdate)
{
    Ostrel::SceneObject* made = KTUpdateUIManager::Instance().CreateDialog(kTemplate);
    if (made == nullptr)
    {
        result->value_0 = false;
        result->value_1 = false;
        co_return;
    }
    // The wait spans frames in which the box can be destroyed, so it is watched through a handle
    // and not through the raw pointer.
    const Ostrel::Handle<Ostrel::SceneObject> dialog(made);
    AddWake(*made);
    KTOstrelHelper::RequireChild(*made, "Btn_Cancel").SetActive(canSkipUpdate);
    result->value_0 = false;
    result->value_1 = false;
    // A separate flag is needed because Cancel writes false, which is also the starting value of
    // value_0. It is shared since the listeners and the report's predicate hold it independently
    // of this coroutine's frame.
    const auto chosen = std::make_shared<bool>(false);
    OnClick(*made, "Btn_Confirm",
            [result, chosen]
            {
                result->value_0 = true;
                *chosen = true;
            });
    OnClick(*made, "Btn_Cancel",
            [result, chosen]
            {
                result->value_0 = false;
                *chosen = true;
            });
    // Lists the buttons that are visible: with canSkipUpdate false, Btn_Cancel was hidden above
    // and is left out here too.
    std::vector<KTUpdateUIManager::DialogButton> buttons{{"Confirm", "Btn_Confirm"}};
    if (canSkipUpdate)
        buttons.push_back({"Cancel", "Btn_Cancel"});
    KTUpdateUIManager::ReportDialog(*made, std::move(title), std::move(content), std::move(buttons),
                                    [chosen] { return !*chosen; });
    while (!*chosen && dialog.Get() != nullptr && !dialog->IsMarkedForDestroy())
        co_yield nullptr;
    result->value_1 = false;
    KTUpdateUIManager::Instance().DestroyDialog(dialog.Get());
}

Ostrel::Routine UpdateChooseBox::ChooseNHBUpdateStyle(std::shared_ptr<ReturnTuple<NHBUpdateStyle>> result)
{
    Ostrel::SceneObject* made = KTUpdateUIManager::Instance().CreateDialog(kTemplate);
    if (made == nullptr)
    {
        result->value_0 = NHBUpdateStyle::InGame;
        co_return;
    }
    const Ostrel::Handle<Ostrel::SceneObject> dialog(made);
    AddWake(*made);
    // Both questions share one template, so the group for this one is switched on and the other
    // off.
    KTOstrelHelper::RequireChild(*made, "Detail/Group_UpdateChoose").SetActive(false);
    KTOstrelHelper::RequireChild(*made, "Detail/Group_UpdateTypeChoose").SetActive(true);
    // None remains the answer if the box is destroyed before a press, unlike the missing template
    // above, which answers InGame.
    result->value_0 = NHBUpdateStyle::None;
    const auto chosen = std::make_shared<bool>(false);
    // Builds a listener with its style bound in: answer(NHBUpdateStyle::PopNHB) returns a function
    // that, when clicked, stores PopNHB and then sets chosen, which ends the loop below.
    const auto answer = [result, chosen](NHBUpdateStyle style)
    {
        return [result, chosen, style]
        {
            result->value_0 = style;
            *chosen = true;
        };
    };
    constexpr const char* popPath = "Detail/Group_UpdateTypeChoose/Function/Content/Btn_Type01";
    constexpr const char* inGamePath = "Detail/Group_UpdateTypeChoose/Function/Content/Btn_Type02";
    OnClick(*made, popPath, answer(NHBUpdateStyle::PopNHB));
    OnClick(*made, inGamePath, answer(NHBUpdateStyle::InGame));
    KTUpdateUIManager::ReportDialog(*made, "update style", "", {{"PopNHB", popPath}, {"InGame", inGamePath}},
                                    [chosen] { return !*chosen; });
    while (!*chosen && dialog.Get() != nullptr && !dialog->IsMarkedForDestroy())
        co_yield nullptr;
    KTUpdateUIManager::Instance().DestroyDialog(dialog.Get());
}
