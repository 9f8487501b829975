// The UI root's objects.
#include "ui/GUIRoot.h"

#include "platform/engine/Scene.h"
#include "platform/engine/Transform.h"
#include "util/StopGameCleaner.h"

void GUIRoot::Init()
{
    static const bool s_registered = StopGameCleaner::Register(&GUIRoot::ClearStaticState);
    (void)s_registered;
    if (m_oguiRootObj)
        return;
    Ostrel::SceneObject* root = Ostrel::SceneObject::Create("OGUIRoot");
    Ostrel::Scenes::DontDestroyOnLoad(root);
    Ostrel::SceneObject* canvas = Ostrel::SceneObject::Create("Canvas", Ostrel::TransformKind::RectLayout);
    canvas->GetTransform()->SetParent(root->GetTransform());
    m_oguiRootObj = canvas;
    Ostrel::SceneObject* camera = Ostrel::SceneObject::Create("Camera");
    camera->GetTransform()->SetParent(root->GetTransform());
    m_oguiCameraObj = camera;
    Ostrel::SceneObject* eventSystem = Ostrel::SceneObject::Find("/EventSystem");
    if (eventSystem == nullptr)
        eventSystem = Ostrel::SceneObject::Create("EventSystem");
    Ostrel::Scenes::DontDestroyOnLoad(eventSystem);
    m_oguiEventSystem = eventSystem;
}

void GUIRoot::ClearStaticState()
{
    if (Ostrel::SceneObject* canvas = m_oguiRootObj.Get())
        Ostrel::Object::Destroy(canvas->GetTransform()->Root()->GetSceneObject());
    if (Ostrel::SceneObject* eventSystem = m_oguiEventSystem.Get())
        Ostrel::Object::Destroy(eventSystem);
    m_oguiRootObj = {};
    m_oguiCameraObj = {};
    m_oguiEventSystem = {};
}
