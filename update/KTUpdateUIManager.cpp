// The update's dialogs.
#include "update/KTUpdateUIManager.h"

#include "platform/canvas/GraphicRaycaster.h"
#include "platform/engine/Assets.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Transform.h"
#include "ui/CanvasSortingOrderHelper.h"
#include "ui/GUIRoot.h"
#include "util/StopGameCleaner.h"

#include <algorithm>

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
    auto* original = dynamic_cast<Ostrel::ObjectTemplate*>(Ostrel::Resources::Load(templateName));
    if (original == nullptr)
    {
        Ostrel::EngineLog::LogError("failed to load dialog from resources: " + templateName);
        return nullptr;
    }
    Ostrel::SceneObject* dialog =
        Ostrel::Instantiate(original, parent != nullptr ? parent->GetTransform() : nullptr, false);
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
    Ostrel::SceneObject* obj = dynamic_cast<Ostrel::SceneObject*>(dialog);
    if (auto* component = dynamic_cast<Ostrel::Component*>(dialog))
        obj = component->GetSceneObject();
    if (obj == nullptr)
        return;
    std::erase_if(m_dialogSet,
                  [obj](const auto& held) { return held.Get() == nullptr || held.Get() == obj; });
    Ostrel::Object::Destroy(obj);
}

void KTUpdateUIManager::Destroy()
{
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
