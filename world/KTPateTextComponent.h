// KTPateTextComponent: the floating texts over one world object. While
// texts float it borrows a HUDText2 object from a shared cache, places it
// over the object's head after all frame updates (sunk towards the head
// near the camera, scaled for the UI camera) and hands it back when its
// texts are gone. The cameras, the UI root and the height limits are
// shared settings.
#pragma once

#include "luabridge/HostType.h"
#include "platform/canvas/Camera.h"
#include "platform/canvas/Canvas.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Matrix4x4.h"
#include "platform/engine/Vector3.h"
#include "world/HUDText2.h"

#include <vector>

// The UI camera as one frame of the placement sees it.
struct PateUiCameraRecord
{
    int frame = -1;
    Ostrel::Handle<Ostrel::Camera> camera;
    bool orthographic = false;
    bool separate = false;
    float planeDistance = 100.0f;
    Ostrel::Matrix4x4 correction = Ostrel::Matrix4x4::Identity();
};

class KTPateTextComponent : public Ostrel::Behaviour
{
public:
    // Stops holding a fixed position, borrows a text object when it has
    // none and adds the item to it.
    void SetHudTextString2(const HUDTextItem& item);
    // From now on the texts stay over the object's current world position.
    void HoldOnCurPos();

    HUDText2* HudText() const { return m_hudText.Get(); }
    const Ostrel::Vector3& delatPos() const { return m_delatPos; }
    void set_delatPos(const Ostrel::Vector3& pos) { m_delatPos = pos; }

    float objRadius = 0.0f;
    bool isHost = false;

    static Ostrel::Camera* GameCamera() { return gameCamera.Get(); }
    static void SetGameCamera(Ostrel::Camera* camera);
    static Ostrel::Transform* HudRoot() { return hudRoot.Get(); }
    static void SetHudRoot(Ostrel::Transform* root);
    static inline float maxHeight = 3.0f;
    static inline float minHeight = 1.0f;
    static inline float maxHeightDistance = 10.0f;
    static inline int hostSortingOrder = 0;
    static inline int nonhostSortingOrder = 0;
    static constexpr Ostrel::Vector3 kInvisiblePos{-100000.0f, -100000.0f, -100000.0f};

    // The text objects handed back and waiting for a holder.
    static int ReleasedCount() { return static_cast<int>(s_released.size()); }
    static void ClearCache();
    static void ClearStaticState();

protected:
    void LateUpdate() override;
    void OnDisable(Ostrel::DisableReason reason) override;

private:
    void Borrow();
    void HandBack();
    static void RefreshUiCamera();

    Ostrel::Handle<Ostrel::SceneObject> m_hudTextObj;
    Ostrel::Handle<Ostrel::Transform> m_hudTextTrans;
    Ostrel::Handle<HUDText2> m_hudText;
    Ostrel::Vector3 m_delatPos{0.0f, 2.0f, 0.0f};
    Ostrel::Vector3 m_fixedPos;
    bool m_useFixedPos = false;

    static inline Ostrel::Handle<Ostrel::Camera> gameCamera;
    static inline Ostrel::Handle<Ostrel::Transform> gameCameraTrans;
    static inline Ostrel::Handle<Ostrel::Transform> hudRoot;
    static inline Ostrel::Handle<Ostrel::Canvas> hudRootCanvas;
    static inline std::vector<Ostrel::Handle<Ostrel::SceneObject>> s_released;
    static inline Ostrel::Handle<Ostrel::SceneObject> s_cacheRoot;

    static inline PateUiCameraRecord s_ui;
};

KT_HOST_TYPE(KTPateTextComponent);
