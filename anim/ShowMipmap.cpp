// The inspection shaders of the debugging camera and its following of the
// scene camera.
#include "anim/ShowMipmap.h"

#include "platform/engine/Object.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"

using namespace Ostrel;

namespace
{

// Replaces a camera's shading with one of three inspection views. Enabling applies the view chosen
// by the switches; after that Update compares the switches with their last copies and calls
// SetReplacementShader only on a difference. When following is on, Update also copies the scene
// camera's position and rotation to this object.
constexpr const char* kMipmapShader = "Hidden/JVT/Tools/ShowMipmap";
constexpr const char* kLightmapShader = "Hidden/JVT/Tools/ShowLightmap";
constexpr const char* kPMapShader = "Hidden/JVT/Tools/ShowPmap";
constexpr const char* kReplacementTag = "RenderType";

} // namespace

Camera* ShowMipmap::SceneCamera()
{
    // While no camera has that name, each call repeats the whole search, which with following on
    // means once a frame.
    if (_sceneCamera.Get() == nullptr)
    {
        for (Camera* camera : Object::FindAllObjectsOfType<Camera>())
        {
            const SceneObject* object = camera->GetSceneObject();
            if (object != nullptr && object->Name() == "SceneCamera")
                _sceneCamera = camera;
        }
    }
    return _sceneCamera.Get();
}

void ShowMipmap::SetReplacementShader()
{
    if (shader == nullptr)
        shader = Shader::Find(kMipmapShader);
    if (lightmapShader == nullptr)
        lightmapShader = Shader::Find(kLightmapShader);
    if (pMapShader == nullptr)
        pMapShader = Shader::Find(kPMapShader);
    if (cam.Get() == nullptr)
        cam = GetSceneObject()->GetComponent<Camera>();
    // The mip-level shader is required even when another view is chosen; without it the camera
    // keeps what it had.
    if (shader == nullptr)
        return;
    // Clearing the switch itself falls back to the mip-level view.
    if (lightmapShader == nullptr)
        showLightmap = false;
    const Shader* chosen = shader;
    // The p-map wins when both switches are on.
    if (showPMap)
    {
        Shader::SetGlobalTexture("_PTex", pCharTexture.Get());
        chosen = pMapShader;
    }
    else if (showLightmap)
        chosen = lightmapShader;
    if (Camera* camera = cam.Get())
        camera->SetReplacementShader(chosen, kReplacementTag);
}

void ShowMipmap::OnDisable(DisableReason /*reason*/)
{
    if (Camera* camera = cam.Get())
        camera->ResetReplacementShader();
}

void ShowMipmap::Update()
{
    if (showLightmap != lastShowLightmap || showPMap != lastShowPMap)
    {
        SetReplacementShader();
        // Copied after the call, because the call may clear showLightmap; a copy taken before it
        // would differ on the next frame and set the shader again.
        lastShowLightmap = showLightmap;
        lastShowPMap = showPMap;
    }
    if (!syncSceneCamerPos)
        return;
    if (const Camera* scene = SceneCamera())
    {
        Transform* own = GetTransform();
        own->SetPosition(scene->GetTransform()->Position());
        own->SetRotation(scene->GetTransform()->Rotation());
    }
}
