// The main camera rig and its static references.
#include "anim/MainCamRoot.h"

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/canvas/Physics2DRaycaster.h"
#include "platform/engine/Transform.h"
#include "util/StopGameCleaner.h"

using namespace Ostrel;

namespace
{

// Keeps one camera rig for the whole process and hands it out through static calls. The three
// handles sit in a single static record: Init fills them together, the getters read them back, and
// ClearStaticState, registered with StopGameCleaner, resets them at once. Only the root handle
// decides whether Init builds again, so a live camera under a lost root does not stop a new rig
// from being made.
struct RigState
{
    Handle<SceneObject> m_maincamRootObj;
    Handle<SceneObject> m_mainCameraObj;
    Handle<Camera> m_mainCamera;
};

RigState& State()
{
    // Built on first use, so a call made during another file's static initialisation still finds a
    // constructed record.
    static RigState s_state;
    return s_state;
}

constexpr int kUiLayer = 5;
constexpr float kCameraZ = -10.0f;
constexpr float kOrthographicSize = 5.4f;
constexpr float kFarClipPlane = 50.0f;

// The variable exists only for its initialiser, which runs the registration at program start,
// before any rig is built.
[[maybe_unused]] const bool s_resetRegistered = StopGameCleaner::Register(&MainCamRoot::ClearStaticState);

} // namespace

void MainCamRoot::Init()
{
    RigState& state = State();
    if (state.m_maincamRootObj.Get() != nullptr)
        return;
    SceneObject* root = SceneObject::Create("MainCameraRoot");
    SceneObject* cameraObj = SceneObject::Create("Camera");
    cameraObj->GetTransform()->SetPosition(Vector3(0.0f, 0.0f, kCameraZ));
    cameraObj->GetTransform()->SetParent(root->GetTransform(), true);
    auto* camera = cameraObj->AddComponent<Camera>();
    camera->SetClearFlags(CameraClearFlags::Skybox);
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(kOrthographicSize);
    camera->SetFarClipPlane(kFarClipPlane);
    // 1 << 5 is 32, and its complement sets every bit except bit 5, which leaves that one layer
    // undrawn.
    camera->SetCullingMask(~(1 << kUiLayer));
    cameraObj->AddComponent<Events::Physics2DRaycaster>();
    state.m_maincamRootObj = root;
    state.m_mainCameraObj = cameraObj;
    state.m_mainCamera = camera;
}

void MainCamRoot::Release()
{
    State().m_maincamRootObj = nullptr;
}

SceneObject* MainCamRoot::GetMainCameraObj()
{
    return State().m_mainCameraObj.Get();
}

Camera* MainCamRoot::GetmainCamera()
{
    return State().m_mainCamera.Get();
}

void MainCamRoot::ClearStaticState()
{
    State() = RigState{};
}

KT_BIND_CLASS(MainCamRoot, HostObject, "MainCamRoot", true, LuaBind::StaticMethod<&MainCamRoot::Init>("Init"),
              LuaBind::StaticMethod<&MainCamRoot::Release>("Release"),
              LuaBind::StaticMethod<&MainCamRoot::GetMainCameraObj>("GetMainCameraObj"),
              LuaBind::StaticMethod<&MainCamRoot::GetmainCamera>("GetmainCamera"),
              LuaBind::StaticMethod<&MainCamRoot::ClearStaticState>("ClearStaticState"));
