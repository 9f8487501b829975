// Following a world point with a UI element.
#include "world/HUDFollowTarget.h"

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Screen.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/Vector4.h"
#include "ui/UIHelper.h"
#include "util/StopGameCleaner.h"

#include <algorithm>
#include <cmath>

namespace
{

// Projects a world point with the game camera and puts a UI element at the matching place for its
// canvas. Awake finds the canvases and Start needs the target already set; after that LateUpdate
// calls RefreshRecord first, because placing, scaling and sorting read the shared record, and
// parks the element at kInvisiblePos when its point is out of view. The registration hands
// ClearStaticState to StopGameCleaner.
[[maybe_unused]] const bool s_resetRegistered = StopGameCleaner::Register(&HUDFollowTarget::ClearStaticState);

} // namespace

void HUDFollowTarget::ClearStaticState()
{
    // These values repeat the header's initialisers, so a new default has to be entered in both
    // places. The fresh record's frame of -1 makes the next RefreshRecord fill it again.
    gameCamera = nullptr;
    cullDistance = 0.0f;
    cullZDepth = 6.0f;
    enableSortingOrder = true;
    deactivateWhenInvisible = true;
    normalSizeDistance = 6.0f;
    maxSize = 10.0f;
    minSize = 0.1f;
    s_record = FollowFrameRecord{};
}

void HUDFollowTarget::Awake()
{
    m_canvas = GetSceneObject()->GetComponentInChildren<Ostrel::Canvas>(true);
    Ostrel::Transform* parent = GetTransform()->Parent();
    Ostrel::Canvas* above =
        parent != nullptr ? parent->GetSceneObject()->GetComponentInParent<Ostrel::Canvas>(true) : nullptr;
    m_rootCanvas = above != nullptr ? above->RootCanvas() : nullptr;
}

void HUDFollowTarget::Start()
{
    if (enableSortingOrder)
    {
        if (Ostrel::Canvas* canvas = m_canvas.Get())
            canvas->SetOverrideSorting(true);
    }
    if (target.Get() == nullptr)
    {
        Ostrel::EngineLog::LogError("Expected to have 'target' set to a valid transform");
        SetEnabled(false);
        return;
    }
    m_hadTarget = true;
    // Parked until LateUpdate first places it, so that it does not show at its initial spot.
    if (m_rootCanvas.Get() != nullptr)
        GetTransform()->SetPosition(kInvisiblePos);
}

bool HUDFollowTarget::visible() const
{
    return deactivateWhenInvisible ? GetSceneObject()->ActiveSelf() : m_visible;
}

void HUDFollowTarget::set_visible(bool value)
{
    // With the flag set, hiding deactivates the whole object and leaves m_visible alone. Otherwise
    // the component is disabled and the element must be parked, as nothing would move it away
    // afterwards.
    if (deactivateWhenInvisible)
    {
        GetSceneObject()->SetActive(value);
        return;
    }
    m_visible = value;
    SetEnabled(value);
    if (!value)
        GetTransform()->SetPosition(kInvisiblePos);
}

void HUDFollowTarget::RefreshRecord()
{
    const int frame = Ostrel::Time::FrameCount();
    // The first component to get here in a frame fills the record, using its own root canvas;
    // later ones reuse it, so a camera set after that counts from the next frame.
    if (s_record.frame == frame)
        return;
    s_record.frame = frame;
    Ostrel::Camera* game = gameCamera.Get();
    if (game != nullptr)
    {
        s_record.gameViewProjection = game->ProjectionMatrix() * game->WorldToCameraMatrix();
        s_record.gamePosition = game->GetTransform()->Position();
    }
    Ostrel::Canvas* root = m_rootCanvas.Get();
    s_record.planeDistance = root != nullptr ? root->PlaneDistance() : 100.0f;
    Ostrel::Camera* ui = root != nullptr ? root->WorldCamera() : nullptr;
    s_record.uiCamera = ui;
    s_record.uiOrthographic = ui != nullptr && ui->Orthographic();
    if (s_record.uiOrthographic)
    {
        s_record.uiViewProjection = ui->ProjectionMatrix() * ui->WorldToCameraMatrix();
        s_record.screenSize = {static_cast<float>(Ostrel::Screen::Width()),
                               static_cast<float>(Ostrel::Screen::Height())};
        s_record.rootScale = root->GetTransform()->LocalScale();
    }
    s_record.separate = ui != nullptr && ui != game;
    s_record.correction = s_record.separate ? Ostrel::Matrix4x4::Identity()
                                            : Ostrel::UI::UIHelper::MakeScreenSpaceCanvasCorrectionMatrix(root);
}

void HUDFollowTarget::LateUpdate()
{
    RefreshRecord();
    Ostrel::Transform* t = target.Get();
    if (t == nullptr)
    {
        // m_hadTarget limits the warning and the hiding to once per lost target; a target set to
        // null takes the same path.
        if (m_hadTarget)
        {
            Ostrel::EngineLog::LogWarning("HUDFollowTarget target destroyed");
            target = nullptr;
            m_hadTarget = false;
            set_visible(false);
        }
        return;
    }
    m_hadTarget = true;
    if (gameCamera.Get() == nullptr)
        return;
    const Ostrel::Vector3 world = t->Position() + offset;
    const Ostrel::Vector4 clip = s_record.gameViewProjection * Ostrel::Vector4{world.x, world.y, world.z, 1.0f};
    const float w = clip.w;
    const float xw = clip.x / w;
    const float yw = clip.y / w;
    Ostrel::Transform* own = GetTransform();
    // The view's edges lie at -1 and 1, so a point at 1.1 still shows and one at 1.3 is parked.
    // Points behind a perspective camera have a negative w, and a zero w gives infinities or NaN
    // above, which fail these tests as well.
    if (std::fabs(yw) < 1.2f && std::fabs(xw) < 1.2f && visible() && w > 0.0f)
    {
        const float b = s_record.uiOrthographic ? 1.0f : s_record.planeDistance / w;
        float size = scale;
        // With the default limits and scale 1, w 12 gives 6 / 12 = 0.5, while w 100 gives 0.06 and
        // is raised to 0.1. Dividing by b then fits the size to the canvas plane: at plane
        // distance 100, 0.5 / (100 / 12) is 0.06.
        if (perspective)
            size = std::min(std::max(normalSizeDistance / w * scale, minSize), maxSize);
        Ostrel::Camera* ui = s_record.uiCamera.Get();
        if (s_record.separate && s_record.uiOrthographic)
        {
            const Ostrel::Matrix4x4& m = s_record.uiViewProjection;
            // Undoes the orthographic projection axis by axis, 0.5 / 0.1 giving 5. Only z takes
            // the translation out, so x and y rely on an unrotated UI camera centred on the
            // origin.
            own->SetPosition({xw / m(0, 0), yw / m(1, 1), (clip.z / w - m(2, 3)) / m(2, 2)});
        }
        else if (s_record.separate && ui != nullptr)
            own->SetPosition(ui->ViewportToWorldPoint({xw * 0.5f + 0.5f, yw * 0.5f + 0.5f, w}));
        else
            own->SetPosition(s_record.correction.MultiplyPoint3x4(world));
        own->SetLocalScale({size / b, size / b, 1.0f});
        if (enableSortingOrder)
        {
            if (Ostrel::Canvas* canvas = m_canvas.Get())
                {
                // Far elements stop at the back; the cast stays in range.
                const int depth = static_cast<int>(std::min(w * 100.0f, 64000.0f));
                // Nearer means higher: w 10 gives 31000 and w 20 gives 30000. From about w 320 on,
                // elements share order 2.
                canvas->SetSortingOrder(std::clamp(32000 - depth, 2, 32000));
            }
        }
    }
    else
        own->SetPosition(kInvisiblePos);
}

KT_BIND_CLASS(HUDFollowTarget, Ostrel::Behaviour, "HUDFollowTarget", true,
              LuaBind::Property<&HUDFollowTarget::visible, &HUDFollowTarget::set_visible>("visible"),
              LuaBind::Field<&HUDFollowTarget::target>("target"), LuaBind::Field<&HUDFollowTarget::scale>("scale"),
              LuaBind::Field<&HUDFollowTarget::perspective>("perspective"),
              LuaBind::Field<&HUDFollowTarget::offset>("offset"),
              LuaBind::Property<&HUDFollowTarget::GameCamera, &HUDFollowTarget::SetGameCamera>("gameCamera"),
              LuaBind::Field<&HUDFollowTarget::cullDistance>("cullDistance"),
              LuaBind::Field<&HUDFollowTarget::cullZDepth>("cullZDepth"),
              LuaBind::Field<&HUDFollowTarget::enableSortingOrder>("enableSortingOrder"),
              LuaBind::Field<&HUDFollowTarget::deactivateWhenInvisible>("deactivateWhenInvisible"),
              LuaBind::Field<&HUDFollowTarget::normalSizeDistance>("normalSizeDistance"),
              LuaBind::Field<&HUDFollowTarget::maxSize>("maxSize"), LuaBind::Field<&HUDFollowTarget::minSize>("minSize"),
              LuaBind::StaticMethod<&HUDFollowTarget::ClearStaticState>("ClearStaticState"));
