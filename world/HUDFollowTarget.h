// HUDFollowTarget: keeps a UI element over a world transform after all
// frame updates, sized by its distance and drawn nearer elements on top.
// The game camera and the size limits are shared settings; the cameras'
// matrices are taken once per frame.
#pragma once

#include "luabridge/HostType.h"
#include "platform/canvas/Camera.h"
#include "platform/canvas/Canvas.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Matrix4x4.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"

// What one frame of following takes from the cameras.
struct FollowFrameRecord
{
    int frame = -1;
    Ostrel::Matrix4x4 gameViewProjection = Ostrel::Matrix4x4::Identity();
    Ostrel::Vector3 gamePosition;
    float planeDistance = 100.0f;
    Ostrel::Handle<Ostrel::Camera> uiCamera;
    bool uiOrthographic = false;
    Ostrel::Matrix4x4 uiViewProjection = Ostrel::Matrix4x4::Identity();
    Ostrel::Vector2 screenSize;
    Ostrel::Vector3 rootScale{1.0f, 1.0f, 1.0f};
    bool separate = false;
    Ostrel::Matrix4x4 correction = Ostrel::Matrix4x4::Identity();
};

class HUDFollowTarget : public Ostrel::Behaviour
{
public:
    bool visible() const;
    void set_visible(bool value);

    Ostrel::Handle<Ostrel::Transform> target;
    float scale = 1.0f;
    bool perspective = true;
    Ostrel::Vector3 offset;

    static Ostrel::Camera* GameCamera() { return gameCamera.Get(); }
    static void SetGameCamera(Ostrel::Camera* camera) { gameCamera = camera; }
    static inline float cullDistance = 0.0f;
    static inline float cullZDepth = 6.0f;
    static inline bool enableSortingOrder = true;
    static inline bool deactivateWhenInvisible = true;
    static inline float normalSizeDistance = 6.0f;
    static inline float maxSize = 10.0f;
    static inline float minSize = 0.1f;
    static constexpr Ostrel::Vector3 kInvisiblePos{-100000.0f, -100000.0f, -100000.0f};

    static void ClearStaticState();

protected:
    void Awake() override;
    void Start() override;
    void LateUpdate() override;

private:
    void RefreshRecord();

    Ostrel::Handle<Ostrel::Canvas> m_canvas;
    Ostrel::Handle<Ostrel::Canvas> m_rootCanvas;
    bool m_visible = true;
    bool m_hadTarget = false;

    static inline Ostrel::Handle<Ostrel::Camera> gameCamera;
    static inline FollowFrameRecord s_record;
};

KT_HOST_TYPE(HUDFollowTarget);
