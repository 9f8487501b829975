// The start-up's client update, offline.
#include "update/GameUpdateManager.h"

#include "platform/engine/EngineLog.h"
#include "platform/engine/Transform.h"
#include "ui/GUIRoot.h"
#include "util/StopGameCleaner.h"

GameUpdateManager& GameUpdateManager::Instance()
{
    static const bool s_registered = StopGameCleaner::Register(&GameUpdateManager::ClearStaticState);
    (void)s_registered;
    if (!m_instance)
        m_instance = std::make_unique<GameUpdateManager>();
    return *m_instance;
}

void GameUpdateManager::CreateBackgroundDialog()
{
    Ostrel::SceneObject* dialog =
        Ostrel::SceneObject::Create("UI_Update_Background", Ostrel::TransformKind::RectLayout);
    if (Ostrel::SceneObject* root = GUIRoot::GetOGUIRootObj())
        dialog->GetTransform()->SetParent(root->GetTransform(), false);
    m_gameUpdatebackgroundDialog = dialog;
}

void GameUpdateManager::DestroyBackgroundDialog()
{
    if (Ostrel::SceneObject* dialog = m_gameUpdatebackgroundDialog.Get())
        Ostrel::Object::Destroy(dialog);
    m_gameUpdatebackgroundDialog = {};
}

Ostrel::Routine GameUpdateManager::UpdateRoutine()
{
    Ostrel::EngineLog::Log("GameUpdateManager: no update server, the game runs offline");
    co_return;
}

void GameUpdateManager::ClearStaticState()
{
    if (m_instance)
        m_instance->DestroyBackgroundDialog();
    m_instance.reset();
    s_confirmWirelessAnswer.store(-1);
}
