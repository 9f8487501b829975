// UpdateDialogs: the update's own dialogs and its text table as the update
// stages use them: the text table "launcher/stringtable", the dialog
// manager (templates made under the UI root and prepared to take touches),
// the update panel with its status line and the message box that a routine
// waits on. The stages reach them only through the installed instance; the
// base class is the stand-in used while nothing else is installed: it makes
// bare scene objects in place of the templates, shows no text, writes every
// message box to the log as a warning and answers it with its first button
// (OK or YES) without a click; a box without buttons stays. Main thread
// only.
#pragma once

#include "platform/engine/Handle.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SceneObject.h"
#include "util/ReturnTuple.h"

#include <memory>
#include <string>
#include <vector>

class UpdateDialogs
{
public:
    enum class MessageBoxType
    {
        None = 0, // no buttons: the box is never answered
        OK = 1,
        YES_NO = 2,
        OK_CANCEL = 3,
    };

    enum class MessageBoxResult
    {
        None = 0,
        OK = 1,
        YES = 2,
        NO = 3,
        CANCEL = 4,
    };

    using MessageBoxAnswer = ReturnTuple<MessageBoxResult>;

    virtual ~UpdateDialogs() = default;

    // The translation of origin in the update text table, or origin itself.
    virtual std::string GetString(const std::string& origin) const;

    // Loads the object template, instantiates it under parent (none: at the
    // top) without keeping world positions and prepares it as a dialog (a
    // ray caster, its canvases sorted above the game's); it is not one of
    // the manager's dialogs. Null when the template is missing.
    virtual Ostrel::SceneObject* InstantiateDialog(const std::string& templateName,
                                                   Ostrel::SceneObject* parent);
    // Sets the text component on the child at childPath of obj; a missing
    // child or text throws as a required child does.
    virtual void SetChildText(Ostrel::SceneObject& obj, const std::string& childPath,
                              const std::string& text);

    // A manager dialog of templateName with the update panel component on
    // it; null when the template is missing.
    virtual Ostrel::SceneObject* CreateUpdatePanel(const std::string& templateName);
    // The panel's status text.
    virtual void SetPanelStatus(Ostrel::SceneObject& panel, const std::string& text);
    // Destroys every dialog of the manager, the update panel among them, and
    // forgets the manager.
    virtual void DestroyAllDialogs();

    // Shows a message box; the routine ends when it is answered, with the
    // answer in result (None until then). A None box never ends.
    virtual Ostrel::Routine Pop(std::string message, MessageBoxType type,
                                std::shared_ptr<MessageBoxAnswer> result);

    // The installed dialogs, or the stand-in of this class.
    static UpdateDialogs& Get();
    // Replaces them; null puts the stand-in back.
    static void Install(std::shared_ptr<UpdateDialogs> dialogs);

private:
    static inline std::shared_ptr<UpdateDialogs> s_dialogs;
    // The stand-in's manager dialogs.
    std::vector<Ostrel::Handle<Ostrel::SceneObject>> m_dialogs;
};
