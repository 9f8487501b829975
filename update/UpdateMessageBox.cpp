// The update's message boxes.
#include "update/UpdateMessageBox.h"

#include "platform/canvas/Canvas.h"
#include "platform/canvas/GraphicRaycaster.h"
#include "platform/canvas/Selectable.h"
#include "update/KTUpdateUIManager.h"
#include "update/UpdateMsgBoxSleepControl.h"
#include "util/KTOstrelHelper.h"
#include "util/SleepTimeoutManager.h"

#include <stdexcept>
#include <vector>

namespace
{

// Shows a message with up to two buttons and delivers the answer once. Show creates the dialog,
// adds the component that finds the buttons, and wires those that answer; a click closes the box
// and then calls back. Pop wraps Show in a routine that polls the box until it is closed or gone.
// Closing and destruction are separate steps, so a closed box still exists for a short while.
constexpr const char* kTemplate = "ui/prefab/UI_Update_MessageBox";
constexpr int kWakeSeconds = 30;
constexpr const char* kOkPath = "Widget/BtnGroup/Btn_OK";
constexpr const char* kCancelPath = "Widget/BtnGroup/Btn_Cancel";
constexpr const char* kYesPath = "Widget/BtnGroup/Btn_Yes";
constexpr const char* kNoPath = "Widget/BtnGroup/Btn_No";

void SetMessageLine(const std::string& message)
{
    if (UpdateMessageBox::MessageLine)
        UpdateMessageBox::MessageLine(message);
}

} // namespace

void UIPanelUpdateMessageBox::Awake()
{
    const Ostrel::SceneObject& box = *GetSceneObject();
    Btn_OK = &KTOstrelHelper::RequireChild(box, kOkPath);
    Btn_Cancel = &KTOstrelHelper::RequireChild(box, kCancelPath);
    Btn_Yes = &KTOstrelHelper::RequireChild(box, kYesPath);
    Btn_No = &KTOstrelHelper::RequireChild(box, kNoPath);
    Txt_Message = &KTOstrelHelper::RequireChildComponent<Ostrel::UI::Text>(box, "Widget/Content/Txt_Content");
}

// Takes a sleep controller and keeps its id in m_sleepId, from where either RemoveWakeLater or
// OnDestroy gives it back, whichever comes first.
void UIPanelUpdateMessageBox::Start()
{
    SleepTimeoutManager& manager = SleepTimeoutManager::Instance();
    m_sleepId = manager.addController();
    manager.setController(m_sleepId, SleepTimeoutManager::Priority::MessageBox, -1);
    StartRoutine(RemoveWakeLater());
    if (auto* canvas = GetSceneObject()->GetComponent<Ostrel::Canvas>())
        canvas->SetOverrideSorting(true);
}

Ostrel::Routine UIPanelUpdateMessageBox::RemoveWakeLater()
{
    co_yield Ostrel::WaitSeconds{static_cast<float>(kWakeSeconds)};
    SleepTimeoutManager::Instance().removeController(m_sleepId);
    // Zero marks the id as given back, so OnDestroy does not pass the same id a second time.
    m_sleepId = 0;
}

// Covers a box that goes before the 30 s are over: closed at 5 s, it is destroyed at about 6 s and
// releases the controller here.
void UIPanelUpdateMessageBox::OnDestroy()
{
    SleepTimeoutManager::Instance().removeController(m_sleepId);
    m_sleepId = 0;
}

void UIPanelUpdateMessageBox::Close()
{
    // A second call would start another DestroyLater and could blank the message line after a
    // newer box has put its text there.
    if (m_isClosed)
        return;
    // The box stays on screen for the next second, and its buttons must not take another click in
    // that time.
    if (auto* raycaster = GetSceneObject()->GetComponent<Ostrel::UI::GraphicRaycaster>())
        raycaster->SetEnabled(false);
    SetMessageLine("");
    m_isClosed = true;
    StartRoutine(DestroyLater());
}

Ostrel::Routine UIPanelUpdateMessageBox::DestroyLater()
{
    co_yield Ostrel::WaitSeconds{1.0f};
    KTUpdateUIManager::Instance().DestroyDialog(GetSceneObject());
}

UIPanelUpdateMessageBox* UpdateMessageBox::Show(const std::string& message, MessageBoxType type,
                                                Callback callback)
{
    Ostrel::SceneObject* dialog = KTUpdateUIManager::Instance().CreateDialog(kTemplate);
    if (dialog == nullptr)
        return nullptr;
    // The code below reads the handles that Awake fills, so Awake has to have run by the time
    // AddComponent returns.
    auto* box = dialog->AddComponent<UIPanelUpdateMessageBox>();
    UpdateMsgBoxSleepControl::AddSleepControl(*dialog, kWakeSeconds,
                                              SleepTimeoutManager::Priority::MessageBox,
                                              SleepTimeoutManager::Priority::MessageBox);
    // The listeners and the report's predicate can be called after the box is gone; a handle lets
    // them notice that, where the raw pointer would dangle.
    const Ostrel::Handle<UIPanelUpdateMessageBox> held(box);
    // Shows one button and makes it answer with the given result.
    const auto answer = [held, callback](Ostrel::SceneObject* button, MessageBoxResult result)
    {
        button->SetActive(true);
        auto* clickable = button->GetComponent<Ostrel::UI::Button>();
        if (clickable == nullptr)
            throw std::runtime_error("message box button without a button component: " + button->Name());
        clickable->OnClick().AddListener(
            [held, callback, result]
            {
                if (UIPanelUpdateMessageBox* open = held.Get())
                    OnClickMessageBoxButton(*open, callback, result);
            });
    };
    // Starts from no buttons, whatever the template shows, so that the switch turns on just those
    // of the type.
    for (Ostrel::SceneObject* button :
         {box->Btn_OK.Get(), box->Btn_Cancel.Get(), box->Btn_Yes.Get(), box->Btn_No.Get()})
        button->SetActive(false);
    // The buttons that answer, for the dialog's report.
    std::vector<KTUpdateUIManager::DialogButton> answering;
    switch (type)
    {
    case MessageBoxType::None:
        break;
    case MessageBoxType::OK:
        answer(box->Btn_OK.Get(), MessageBoxResult::OK);
        answering = {{"OK", kOkPath}};
        break;
    case MessageBoxType::YES_NO:
        box->Btn_Yes->SetActive(true);
        box->Btn_No->SetActive(true);
        // Without a callback the two buttons are visible but have no listener, and the report
        // lists none as answering.
        if (callback)
        {
            answer(box->Btn_Yes.Get(), MessageBoxResult::YES);
            answer(box->Btn_No.Get(), MessageBoxResult::NO);
            answering = {{"Yes", kYesPath}, {"No", kNoPath}};
        }
        break;
    case MessageBoxType::OK_CANCEL:
        box->Btn_OK->SetActive(true);
        box->Btn_Cancel->SetActive(true);
        if (callback)
        {
            answer(box->Btn_OK.Get(), MessageBoxResult::OK);
            answer(box->Btn_Cancel.Get(), MessageBoxResult::CANCEL);
            answering = {{"OK", kOkPath}, {"Cancel", kCancelPath}};
        }
        break;
    }
    box->Txt_Message->SetText(message);
    SetMessageLine(message);
    dialog->SetActive(true);
    // Tests IsClosed as well, so the box stops counting as open at the click and not a second
    // later when it is destroyed.
    KTUpdateUIManager::ReportDialog(*dialog, "message box", message, std::move(answering),
                                    [held] { return held.Get() != nullptr && !held->IsClosed(); });
    return box;
}

Ostrel::Routine UpdateMessageBox::Pop(std::string message, MessageBoxType type, ResultHolder result)
{
    // Clears an old answer from a reused holder, so None reliably means that no button was
    // pressed.
    if (result)
        result->value_0 = MessageBoxResult::None;
    Callback callback = nullptr;
    // Even without a holder a callback is passed, because Show wires the Yes/No and OK/Cancel
    // buttons only when there is one; with null such a box could not be closed by a click and this
    // routine would keep waiting.
    if (result)
        callback = [result](MessageBoxResult answer) { result->value_0 = answer; };
    else
        callback = [](MessageBoxResult) {};
    // With a missing template Show returns null, the loop below is skipped and the routine ends at
    // once with None.
    const Ostrel::Handle<UIPanelUpdateMessageBox> box(Show(message, type, std::move(callback)));
    while (box.Get() != nullptr && !box->IsMarkedForDestroy() && !box->IsClosed())
        co_yield nullptr;
}

void UpdateMessageBox::OnClickMessageBoxButton(UIPanelUpdateMessageBox& dialog, const Callback& callback,
                                               MessageBoxResult answer)
{
    // Closing comes first because it clears the message line: a callback that opens another box
    // sets the line anew, and a later Close would wipe that text. Pop still sees the answer, as
    // both steps finish within the same click.
    dialog.Close();
    if (callback)
        callback(answer);
}
