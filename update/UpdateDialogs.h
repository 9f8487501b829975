// UpdateDialogs: the update's own dialogs as the update stages use them:
// the dialog manager KTUpdateUIManager (templates made under the UI root
// and prepared to take touches), the update panel UIPanelUpdate with its
// status line and progress, the text children of the background dialogs,
// the message box UpdateMessageBox and the program update's choose box
// UpdateChooseBox that a routine waits on. The stages reach
// them only through the installed instance; this class is the one the
// running host uses, and tests install a subclass in its place. Main
// thread only.
#pragma once

#include "platform/engine/Routine.h"
#include "platform/engine/SceneObject.h"
#include "update/UpdateMessageBox.h"
#include "util/ReturnTuple.h"

#include <memory>
#include <string>

class UpdateDialogs
{
public:
    using MessageBoxType = UpdateMessageBox::MessageBoxType;
    using MessageBoxResult = UpdateMessageBox::MessageBoxResult;
    using MessageBoxAnswer = ReturnTuple<MessageBoxResult>;

    virtual ~UpdateDialogs() = default;

    // Loads the object template, instantiates it under parent (none: at the
    // top) without keeping world positions and prepares it as a dialog
    // (KTUpdateUIManager::InitDialog); it is not one of the manager's
    // dialogs. Null after the error "failed to load dialog from resources:
    // {0}" when the template is missing or not an object template.
    virtual Ostrel::SceneObject* InstantiateDialog(const std::string& templateName,
                                                   Ostrel::SceneObject* parent);
    // Sets the text component on the child at childPath of obj; a missing
    // child or text throws as KTOstrelHelper::RequireChildComponent does.
    virtual void SetChildText(Ostrel::SceneObject& obj, const std::string& childPath,
                              const std::string& text);

    // A manager dialog of templateName with a UIPanelUpdate on it; null
    // when the template is missing.
    virtual Ostrel::SceneObject* CreateUpdatePanel(const std::string& templateName);
    // The status text of the panel's UIPanelUpdate (none: nothing).
    virtual void SetPanelStatus(Ostrel::SceneObject& panel, const std::string& text);
    // The progress slider and the progress text of the panel's
    // UIPanelUpdate (none: nothing).
    virtual void SetPanelProgress(Ostrel::SceneObject& panel, float progress, const std::string& text);
    // KTUpdateUIManager::DestroyInstance: every manager dialog goes, the
    // update panel among them.
    virtual void DestroyAllDialogs();

    // UpdateMessageBox::Pop: the routine ends when the box closes, with the
    // answer in result (None until then). A None box never ends.
    virtual Ostrel::Routine Pop(std::string message, MessageBoxType type,
                                std::shared_ptr<MessageBoxAnswer> result);

    // UpdateChooseBox::ChooseWhetherUpdate: value_0 true when the user
    // takes the update.
    virtual Ostrel::Routine ChooseWhetherUpdate(std::string title, std::string content,
                                                std::shared_ptr<ReturnTuple<bool, bool>> result,
                                                bool canSkipUpdate);

    // The installed dialogs, or an instance of this class.
    static UpdateDialogs& Get();
    // Replaces them; null puts this class back.
    static void Install(std::shared_ptr<UpdateDialogs> dialogs);

private:
    static inline std::shared_ptr<UpdateDialogs> s_dialogs;
};
