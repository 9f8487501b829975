// Canvas: the root of a UI hierarchy or a nested part of one. It keeps its
// render mode, the camera that films it, the extra shader channels, the
// scale factor (set by its scaler) and its sorting: a nested canvas sorts
// with its parent unless it overrides the sorting. ForceUpdateCanvases
// rebuilds the dirty graphics at once (CanvasUpdateRegistry) and is counted.
// Main thread only.
#pragma once

#include "platform/canvas/Camera.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"

namespace Ostrel
{

enum class RenderMode
{
    ScreenSpaceOverlay = 0,
    ScreenSpaceCamera = 1,
    WorldSpace = 2,
};

// Flags of the extra vertex channels a canvas hands to its shaders.
enum class AdditionalCanvasShaderChannels
{
    None = 0,
    TexCoord1 = 1,
    TexCoord2 = 2,
    TexCoord3 = 4,
    Normal = 8,
    Tangent = 16,
};

class Canvas : public Behaviour
{
public:
    Canvas() = default;

    RenderMode GetRenderMode() const { return m_renderMode; }
    void SetRenderMode(RenderMode mode) { m_renderMode = mode; }
    Camera* WorldCamera() const { return m_worldCamera.Get(); }
    void SetWorldCamera(Camera* camera) { m_worldCamera = camera; }
    AdditionalCanvasShaderChannels GetAdditionalShaderChannels() const { return m_shaderChannels; }
    void SetAdditionalShaderChannels(AdditionalCanvasShaderChannels channels) { m_shaderChannels = channels; }
    // How far in front of its camera a screen-space-camera canvas lies.
    float PlaneDistance() const { return m_planeDistance; }
    void SetPlaneDistance(float distance) { m_planeDistance = distance; }
    float ScaleFactor() const { return m_scaleFactor; }
    // Values at or below 0 are ignored.
    void SetScaleFactor(float factor);

    bool OverrideSorting() const { return m_overrideSorting; }
    void SetOverrideSorting(bool value) { m_overrideSorting = value; }
    int SortingOrder() const { return m_sortingOrder; }
    void SetSortingOrder(int order) { m_sortingOrder = order; }
    // The sorting layer it draws in (0: the default layer).
    int SortingLayerID() const { return m_sortingLayerID; }
    void SetSortingLayerID(int id) { m_sortingLayerID = id; }
    // The order it is drawn with: its own when it is a root canvas or
    // overrides the sorting, else that of the canvas above it.
    int EffectiveSortingOrder() const;

    // No enabled canvas above it.
    bool IsRootCanvas() const;
    Canvas* RootCanvas();

    // A root canvas drawn over the screen (overlay, or screen-space camera
    // without a camera) lies over it: its rectangle is the screen in canvas
    // units (pixels over the scale factor), centred on the screen's centre,
    // scaled by the scale factor, so that its world units are pixels. Done
    // when it is enabled, when the scale factor changes and each frame
    // before the event system's update.
    void PlaceOverScreen();
    int ExecutionOrder() const override { return -2000; }

    static void ForceUpdateCanvases();
    static int ForceUpdateCount() { return s_forceUpdateCount; }

protected:
    // Each tells the behaviours here and below that the canvas hierarchy
    // changed.
    void OnEnable() override;
    void OnDisable(DisableReason reason) override;
    void OnTransformParentChanged() override;
    void Update() override { PlaceOverScreen(); }

private:
    // The nearest enabled canvas on an ancestor, or null.
    Canvas* ParentCanvas() const;

    RenderMode m_renderMode = RenderMode::ScreenSpaceOverlay;
    Handle<Camera> m_worldCamera;
    AdditionalCanvasShaderChannels m_shaderChannels = AdditionalCanvasShaderChannels::None;
    float m_scaleFactor = 1.0f;
    float m_planeDistance = 100.0f;
    bool m_overrideSorting = false;
    int m_sortingOrder = 0;
    int m_sortingLayerID = 0;
    static inline int s_forceUpdateCount = 0;
};

} // namespace Ostrel
