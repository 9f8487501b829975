// MainPostCamera: after the main camera has rendered, a second camera renders
// the same view twice: first the CullMask layers with the replacement shader
// postShader, clearing nothing and without occlusion culling, then the
// PostCullMask layers normally. The second camera is enabled only for
// those renders. Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/canvas/Camera.h"

class MainPostCamera : public Ostrel::Behaviour
{
public:
    const Ostrel::Shader* postShader = nullptr;
    int PostCullMask = 0;
    int CullMask = 0;
    Ostrel::Handle<Ostrel::Camera> postCam;

    Ostrel::Camera* cam() const { return m_cam.Get(); }

protected:
    void Awake() override;
    void OnPostRender() override;

private:
    Ostrel::Handle<Ostrel::Camera> m_cam;
    bool m_rendering = false;
};

KT_HOST_TYPE(MainPostCamera);
