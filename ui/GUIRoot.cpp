// The UI root's objects and components.
#include "ui/GUIRoot.h"

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/HostObject.h"
#include "luabridge/LuaBind.h"

#include "platform/canvas/CanvasScaler.h"
#include "platform/canvas/UIPackage.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Transform.h"
#include "ui/HudTemplates.h"
#include "ui/LayoutHelperTemplates.h"
#include "ui/ModelViewCamera.h"
#include "ui/ModelViewEnhance.h"
#include "ui/RendererView.h"
#include "ui/ScrollListTemplates.h"
#include "ui/SpriteList.h"
#include "ui/UIVideoPlayer.h"
#include "util/StopGameCleaner.h"

// Registers the UI template types, then builds the persistent tree with the canvas and its camera
// and makes sure an event system exists. The canvas handle decides whether a tree is built, and it
// is stored last. ClearStaticState() destroys the tree and empties the handles, after which the
// next call builds anew. Scripts reach the build, the release and the getters through the binding
// at the end.
void GUIRoot::OGUIPreCreate()
{
    // A function-local static, so the reset is registered once however often this method runs.
    static const bool s_registered = StopGameCleaner::Register(&GUIRoot::ClearStaticState);
    (void)s_registered;
    // The registrations stand before the early return, so they run on every call, even when the
    // root is already there.
    Ostrel::UI::UIVideoPlayer::RegisterTemplateType();
    Ostrel::UI::RendererView::RegisterTemplateType();
    Ostrel::UI::ModelViewCamera::RegisterTemplateType();
    Ostrel::UI::ModelViewEnhance::RegisterTemplateType();
    Ostrel::UI::UIPackage::Register();
    SpriteList::RegisterTemplateType();
    ScrollListTemplates::Register();
    LayoutHelperTemplates::Register();
    HudTemplates::Register();
    // The handle is empty on the first call and after Release() or ClearStaticState(); only then
    // does the building below run.
    if (m_oguiRoot)
        return;
    const int layer = Ostrel::LayerMask::NameToLayer("UI");
    Ostrel::SceneObject* root = Ostrel::SceneObject::Create("OGUIRoot");
    // Marking the top object is enough, as the canvas and the camera become its children.
    Ostrel::Scenes::DontDestroyOnLoad(root);
    root->SetLayer(layer);

    Ostrel::SceneObject* canvasObj = Ostrel::SceneObject::Create("Canvas", Ostrel::TransformKind::RectLayout);
    canvasObj->GetTransform()->SetParent(root->GetTransform());
    canvasObj->SetLayer(layer);
    m_oguiRootObj = canvasObj;

    Ostrel::SceneObject* cameraObj = Ostrel::SceneObject::Create("Camera");
    cameraObj->SetLayer(layer);
    m_oguiCameraObj = cameraObj;
    cameraObj->GetTransform()->SetParent(root->GetTransform());
    auto* camera = cameraObj->AddComponent<Ostrel::Camera>();
    camera->SetDepth(6.0f);
    camera->SetClearFlags(Ostrel::CameraClearFlags::SolidColor);
    camera->SetBackgroundColor(Ostrel::Color(0.0f, 0.0f, 0.0f, 1.0f));
    // The mask has one bit per layer: a layer index of 5 would give 1 << 5 = 32, and the camera
    // then draws that layer alone.
    camera->SetCullingMask(1 << layer);
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(100.0f);
    camera->SetNearClipPlane(-2.0f);
    camera->SetFarClipPlane(200.0f);
    camera->SetAllowHDR(false);
    camera->SetAllowMSAA(false);
    camera->SetUseOcclusionCulling(false);
    m_oguiCamera = camera;

    auto* canvas = canvasObj->AddComponent<Ostrel::Canvas>();
    canvas->SetRenderMode(Ostrel::RenderMode::ScreenSpaceCamera);
    // Needs the finished camera, which is why the camera object is set up before the canvas
    // component.
    canvas->SetWorldCamera(camera);
    canvas->SetAdditionalShaderChannels(Ostrel::AdditionalCanvasShaderChannels::None);
    auto* scaler = canvasObj->AddComponent<Ostrel::UI::CanvasScaler>();
    scaler->SetUiScaleMode(Ostrel::UI::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->SetScreenMatchMode(Ostrel::UI::CanvasScaler::ScreenMatchMode::Expand);
    scaler->SetReferenceResolution({1920.0f, 1080.0f});
    // Called after the mode, the match rule and the reference resolution are set, so that it works
    // with all three.
    scaler->Handle();

    // An event system object already in the scene is adopted and from here on survives scene
    // loads; only the components it lacks are added.
    Ostrel::SceneObject* eventObj = Ostrel::SceneObject::Find("/EventSystem");
    if (eventObj == nullptr)
        eventObj = Ostrel::SceneObject::Create("EventSystem");
    Ostrel::Scenes::DontDestroyOnLoad(eventObj);
    auto* eventSystem = eventObj->GetComponent<Ostrel::Events::EventSystem>();
    if (eventSystem == nullptr)
        eventSystem = eventObj->AddComponent<Ostrel::Events::EventSystem>();
    if (eventObj->GetComponent<Ostrel::Events::StandaloneInputModule>() == nullptr)
        eventObj->AddComponent<Ostrel::Events::StandaloneInputModule>();
    m_oguiEventSystem = eventSystem;

    // Stored at the very end, so a set handle means the whole build has run.
    m_oguiRoot = canvas;
}

void GUIRoot::ClearStaticState()
{
    // Starts from the canvas object and climbs to the top, so the camera goes too. It uses this
    // handle and not m_oguiRoot because Release() empties that one while the tree still stands. If
    // the object is gone, only the handles are cleared.
    if (Ostrel::SceneObject* canvas = m_oguiRootObj.Get())
        Ostrel::Object::Destroy(canvas->GetTransform()->Root()->GetSceneObject());
    m_oguiRoot = {};
    m_oguiRootObj = {};
    m_oguiCameraObj = {};
    m_oguiCamera = {};
    m_oguiEventSystem = {};
}

// ClearStaticState is left out of the table, so scripts can call Release but not the full reset.
KT_BIND_CLASS(GUIRoot, HostObject, "GUIRoot", true, LuaBind::StaticMethod<&GUIRoot::Init>("Init"),
              LuaBind::StaticMethod<&GUIRoot::OGUIPreCreate>("OGUIPreCreate"),
              LuaBind::StaticMethod<&GUIRoot::Release>("Release"),
              LuaBind::StaticMethod<&GUIRoot::GetOGUIRootObj>("GetOGUIRootObj"),
              LuaBind::StaticMethod<&GUIRoot::GetOGUIRoot>("GetOGUIRoot"),
              LuaBind::StaticMethod<&GUIRoot::GetOGUICameraObj>("GetOGUICameraObj"),
              LuaBind::StaticMethod<&GUIRoot::GetOGUICamera>("GetOGUICamera"),
              LuaBind::StaticMethod<&GUIRoot::GetOGUIEventSystem>("GetOGUIEventSystem"));
