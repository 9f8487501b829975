// The update's dialogs.
#include "update/KTUpdateUIManager.h"

#include "platform/canvas/GraphicRaycaster.h"
#include "platform/canvas/Selectable.h"
#include "platform/engine/Assets.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Transform.h"
#include "ui/CanvasSortingOrderHelper.h"
#include "ui/GUIRoot.h"
#include "util/DialogReport.h"
#include "util/KTOstrelHelper.h"
#include "util/StopGameCleaner.h"

#include <algorithm>

// Makes dialogs from engine templates and takes them down together. CreateDialog passes through
// InstantiateDialog, which loads and instantiates the template, and InitDialog, which prepares its
// input and sorting; only then does the dialog join the set that Destroy empties. A caller that
// uses InstantiateDialog directly has to destroy the dialog itself. The first Instance call
// registers DestroyInstance as a reset, and an Instance call after that reset makes a fresh
// manager.
KTUpdateUIManager& KTUpdateUIManager::Instance()
{
    static const bool s_registered = StopGameCleaner::Register(&KTUpdateUIManager::DestroyInstance);
    (void)s_registered;
    if (!m_instance)
        m_instance = std::make_unique<KTUpdateUIManager>();
    return *m_instance;
}

Ostrel::SceneObject* KTUpdateUIManager::CreateDialog(const std::string& templateName)
{
    Ostrel::SceneObject* dialog = InstantiateDialog(templateName, GUIRoot::GetOGUIRootObj());
    if (dialog != nullptr)
        m_dialogSet.emplace_back(dialog);
    return dialog;
}

Ostrel::SceneObject* KTUpdateUIManager::InstantiateDialog(const std::string& templateName,
                                                          Ostrel::SceneObject* parent)
{
    // The cast gives null both for a missing resource and for one of another kind, so a single
    // check covers both.
    auto* original = dynamic_cast<Ostrel::ObjectTemplate*>(Ostrel::Resources::Load(templateName));
    if (original == nullptr)
    {
        Ostrel::EngineLog::LogError("failed to load dialog from resources: " + templateName);
        return nullptr;
    }
    Ostrel::SceneObject* dialog =
        Ostrel::Instantiate(original, parent != nullptr ? parent->GetTransform() : nullptr, false);
    // A template whose settings name what is not there makes nothing; the
    // engine has logged why.
    if (dialog == nullptr)
        return nullptr;
    InitDialog(*dialog);
    return dialog;
}

void KTUpdateUIManager::InitDialog(Ostrel::SceneObject& dialog)
{
    if (dialog.GetComponent<Ostrel::UI::GraphicRaycaster>() == nullptr)
        dialog.AddComponent<Ostrel::UI::GraphicRaycaster>();
    Ostrel::UI::CanvasSortingOrderHelper::SetCanvasSortingOrderEx(dialog, 0, 10000, 32767);
}

void KTUpdateUIManager::DestroyDialog(Ostrel::Object* dialog)
{
    // A component is resolved to the object that owns it. A null argument fails both casts and
    // ends at the check below.
    Ostrel::SceneObject* obj = dynamic_cast<Ostrel::SceneObject*>(dialog);
    if (auto* component = dynamic_cast<Ostrel::Component*>(dialog))
        obj = component->GetSceneObject();
    if (obj == nullptr)
        return;
    // The same pass drops handles whose object is already gone, so dead entries do not pile up. A
    // dialog outside the set is still destroyed below.
    std::erase_if(m_dialogSet,
                  [obj](const auto& held) { return held.Get() == nullptr || held.Get() == obj; });
    Ostrel::Object::Destroy(obj);
}

void KTUpdateUIManager::Destroy()
{
    // The handles are moved out first, so a call back into this manager during the destruction
    // cannot change the list being walked.
    const std::vector<Ostrel::Handle<Ostrel::SceneObject>> dialogs = std::move(m_dialogSet);
    m_dialogSet.clear();
    for (const auto& held : dialogs)
        Ostrel::Object::Destroy(held.Get());
}

void KTUpdateUIManager::DestroyInstance()
{
    if (m_instance)
        m_instance->Destroy();
    m_instance.reset();
}

void KTUpdateUIManager::ReportDialog(Ostrel::SceneObject& dialog, std::string title, std::string text,
                                     std::vector<DialogButton> buttons, std::function<bool()> stillOpen)
{
    // The callbacks can outlive the dialog, so they hold a handle and ask it again on each call
    // instead of keeping the reference.
    const Ostrel::Handle<Ostrel::SceneObject> held(&dialog);
    auto isOpen = [held, stillOpen = std::move(stillOpen)]
    {
        const Ostrel::SceneObject* open = held.Get();
        return open != nullptr && !open->IsMarkedForDestroy() && (!stillOpen || stillOpen());
    };
    DialogReport::Dialog report;
    report.title = std::move(title);
    report.text = std::move(text);
    for (const DialogButton& button : buttons)
        report.buttons.push_back(button.name);
    report.press = [held, isOpen, buttons = std::move(buttons)](const std::string& name)
    {
        const auto found = std::find_if(buttons.begin(), buttons.end(),
                                        [&name](const DialogButton& button) { return button.name == name; });
        // isOpen also proves that the handle is not null, which the dereference below relies on.
        if (found == buttons.end() || !isOpen())
            return false;
        auto* button = KTOstrelHelper::FindChildComponent<Ostrel::UI::Button>(*held.Get(), found->path);
        if (button == nullptr)
            return false;
        button->Press();
        return true;
    };
    // Moved only here, because the press callback above needed its own intact copy.
    report.isOpen = std::move(isOpen);
    DialogReport::Opened(std::move(report));
}
