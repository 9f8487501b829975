// The installed update dialogs and their stand-in.
#include "update/UpdateDialogs.h"

#include "platform/engine/EngineLog.h"
#include "platform/engine/Transform.h"
#include "ui/GUIRoot.h"

#include <limits>

namespace
{

Ostrel::SceneObject* MakeDialogObject(const std::string& templateName, Ostrel::SceneObject* parent)
{
    const std::size_t slash = templateName.rfind('/');
    const std::string name = slash == std::string::npos ? templateName : templateName.substr(slash + 1);
    Ostrel::SceneObject* dialog = Ostrel::SceneObject::Create(name, Ostrel::TransformKind::RectLayout);
    if (parent != nullptr)
        dialog->GetTransform()->SetParent(parent->GetTransform(), false);
    return dialog;
}

} // namespace

std::string UpdateDialogs::GetString(const std::string& origin) const
{
    return origin;
}

Ostrel::SceneObject* UpdateDialogs::InstantiateDialog(const std::string& templateName,
                                                      Ostrel::SceneObject* parent)
{
    return MakeDialogObject(templateName, parent);
}

void UpdateDialogs::SetChildText(Ostrel::SceneObject& /*obj*/, const std::string& /*childPath*/,
                                 const std::string& /*text*/)
{
}

Ostrel::SceneObject* UpdateDialogs::CreateUpdatePanel(const std::string& templateName)
{
    Ostrel::SceneObject* panel = MakeDialogObject(templateName, GUIRoot::GetOGUIRootObj());
    m_dialogs.emplace_back(panel);
    return panel;
}

void UpdateDialogs::SetPanelStatus(Ostrel::SceneObject& /*panel*/, const std::string& /*text*/) {}

void UpdateDialogs::DestroyAllDialogs()
{
    for (const Ostrel::Handle<Ostrel::SceneObject>& dialog : m_dialogs)
    {
        if (Ostrel::SceneObject* obj = dialog.Get())
            Ostrel::Object::Destroy(obj);
    }
    m_dialogs.clear();
}

Ostrel::Routine UpdateDialogs::Pop(std::string message, MessageBoxType type,
                                   std::shared_ptr<MessageBoxAnswer> result)
{
    Ostrel::EngineLog::LogWarning("[update] message box " + std::to_string(static_cast<int>(type)) + ": " +
                                  message);
    MessageBoxResult answer = MessageBoxResult::None;
    switch (type)
    {
    case MessageBoxType::None:
        // Nothing can answer it.
        for (;;)
            co_yield Ostrel::WaitSeconds{std::numeric_limits<float>::max()};
    case MessageBoxType::OK:
    case MessageBoxType::OK_CANCEL:
        answer = MessageBoxResult::OK;
        break;
    case MessageBoxType::YES_NO:
        answer = MessageBoxResult::YES;
        break;
    }
    if (result)
        result->value_0 = answer;
}

UpdateDialogs& UpdateDialogs::Get()
{
    static UpdateDialogs s_standIn;
    return s_dialogs ? *s_dialogs : s_standIn;
}

void UpdateDialogs::Install(std::shared_ptr<UpdateDialogs> dialogs)
{
    s_dialogs = std::move(dialogs);
}
