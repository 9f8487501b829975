// The second camera pass after the main camera, and its Lua description.
#include "anim/MainPostCamera.h"

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/engine/SceneObject.h"

void MainPostCamera::Awake()
{
    m_cam = GetSceneObject()->GetComponent<Ostrel::Camera>();
}

void MainPostCamera::OnPostRender()
{
    Ostrel::Camera* main = m_cam.Get();
    Ostrel::Camera* post = postCam.Get();
    // The second camera's own renders come back here when it shares the
    // object: never render from inside them.
    if (main == nullptr || post == nullptr || post == main || m_rendering || main->CullingMask() == 0)
        return;
    m_rendering = true;
    post->SetEnabled(true);
    post->CopyFrom(*main);
    post->SetCullingMask(CullMask);
    post->SetClearFlags(Ostrel::CameraClearFlags::Nothing);
    post->SetUseOcclusionCulling(false);
    post->RenderWithShader(postShader, "");
    post->SetCullingMask(PostCullMask);
    post->SetUseOcclusionCulling(main->UseOcclusionCulling());
    post->Render();
    post->SetEnabled(false);
    m_rendering = false;
}

KT_BIND_CLASS(MainPostCamera, Ostrel::Behaviour, "MainPostCamera", true,
              LuaBind::Field<&MainPostCamera::PostCullMask>("PostCullMask"),
              LuaBind::Field<&MainPostCamera::CullMask>("CullMask"),
              LuaBind::Field<&MainPostCamera::postCam>("postCam"),
              LuaBind::Property<&MainPostCamera::cam, nullptr>("cam"));
