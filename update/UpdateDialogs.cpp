// The update dialogs over the dialog manager, the update panel and the
// message box.
#include "update/UpdateDialogs.h"

#include "platform/canvas/Graphic.h"
#include "platform/canvas/Text.h"
#include "update/KTUpdateUIManager.h"
#include "update/UIPanelUpdate.h"
#include "update/UpdateChooseBox.h"
#include "util/KTOstrelHelper.h"

// Gives the update stages one replaceable entry to their dialogs. The virtual methods hold almost
// no logic: they pass on to the dialog manager, the panel component, the message box or the choose
// box. Callers go through Get, which prefers the instance set by Install, so a subclass can stand
// in for any of these methods.
Ostrel::SceneObject* UpdateDialogs::InstantiateDialog(const std::string& templateName,
                                                      Ostrel::SceneObject* parent)
{
    return KTUpdateUIManager::InstantiateDialog(templateName, parent);
}

void UpdateDialogs::SetChildText(Ostrel::SceneObject& obj, const std::string& childPath,
                                 const std::string& text)
{
    KTOstrelHelper::RequireChildComponent<Ostrel::UI::Text>(obj, childPath).SetText(text);
}

Ostrel::SceneObject* UpdateDialogs::CreateUpdatePanel(const std::string& templateName)
{
    Ostrel::SceneObject* panel = KTUpdateUIManager::Instance().CreateDialog(templateName);
    // The component is what SetPanelStatus and SetPanelProgress look for; on a panel made without
    // it they do nothing.
    if (panel != nullptr)
        panel->AddComponent<UIPanelUpdate>();
    return panel;
}

void UpdateDialogs::SetPanelStatus(Ostrel::SceneObject& panel, const std::string& text)
{
    if (auto* component = panel.GetComponent<UIPanelUpdate>())
        component->SetStatusText(text);
}

void UpdateDialogs::SetPanelProgress(Ostrel::SceneObject& panel, float progress, const std::string& text)
{
    if (auto* component = panel.GetComponent<UIPanelUpdate>())
    {
        component->SetProgress(progress);
        component->SetProgressText(text);
    }
}

// Panel pointers obtained from CreateUpdatePanel must not be used after this.
void UpdateDialogs::DestroyAllDialogs()
{
    KTUpdateUIManager::DestroyInstance();
}

// Not a coroutine itself: it hands the caller the message box's routine, which the caller has to
// run for the wait to progress.
Ostrel::Routine UpdateDialogs::Pop(std::string message, MessageBoxType type,
                                   std::shared_ptr<MessageBoxAnswer> result)
{
    return UpdateMessageBox::Pop(std::move(message), type, std::move(result));
}

Ostrel::Routine UpdateDialogs::ChooseWhetherUpdate(std::string title, std::string content,
                                                   std::shared_ptr<ReturnTuple<bool, bool>> result,
                                                   bool canSkipUpdate)
{
    return UpdateChooseBox::ChooseWhetherUpdate(std::move(title), std::move(content), std::move(result),
                                                canSkipUpdate);
}

UpdateDialogs& UpdateDialogs::Get()
{
    // Built on the first call and kept until the program ends, so Get has something to return even
    // before Install or after Install(nullptr).
    static UpdateDialogs s_default;
    return s_dialogs ? *s_dialogs : s_default;
}

// A reference from an earlier Get dangles after this if nobody else shares ownership of the
// replaced instance.
void UpdateDialogs::Install(std::shared_ptr<UpdateDialogs> dialogs)
{
    s_dialogs = std::move(dialogs);
}
