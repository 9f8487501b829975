// ShowMipmap: a debugging aid on a camera that renders the scene with an
// inspection shader for the tag "RenderType": the mip-level view, the baked
// lightmaps (showLightmap) or a picture's p-map (showPMap, with pCharTexture
// as the global texture "_PTex"). The shaders are found by name in the
// shader table when missing; without the mip-level shader nothing is set.
// Disabling it takes the replacement off its camera. With syncSceneCamerPos
// the object follows the camera named "SceneCamera". Main thread only.
#pragma once

#include "platform/canvas/Camera.h"
#include "platform/engine/Assets.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/RenderGlobals.h"

class ShowMipmap : public Ostrel::Behaviour
{
public:
    ShowMipmap() = default;

    const Ostrel::Shader* shader = nullptr;
    const Ostrel::Shader* lightmapShader = nullptr;
    const Ostrel::Shader* pMapShader = nullptr;
    Ostrel::Handle<Ostrel::Camera> cam;
    bool showLightmap = false;
    bool lastShowPMap = false;
    bool showPMap = false;
    bool lastShowLightmap = false;
    Ostrel::Handle<Ostrel::Texture2D> pCharTexture;
    bool syncSceneCamerPos = false;

    // The camera named "SceneCamera", searched among every camera while none
    // is known (the last one found wins); null when there is none.
    Ostrel::Camera* SceneCamera();

    // Puts the inspection shader that the switches choose on the camera.
    void SetReplacementShader();

protected:
    void OnEnable() override { SetReplacementShader(); }
    void OnDisable(Ostrel::DisableReason reason) override;
    void Update() override;

private:
    Ostrel::Handle<Ostrel::Camera> _sceneCamera;
};
