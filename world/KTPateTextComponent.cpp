// Borrowing, placing and handing back the floating texts of a world object.
#include "world/KTPateTextComponent.h"

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "luabridge/LuaException.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "ui/UIHelper.h"
#include "util/StopGameCleaner.h"

#include <algorithm>
#include <cmath>

namespace
{

// Nothing reads this variable. Its initializer runs during static initialization and hands
// ClearStaticState to StopGameCleaner.
[[maybe_unused]] const bool s_resetRegistered =
    StopGameCleaner::Register(&KTPateTextComponent::ClearStaticState);

} // namespace

void KTPateTextComponent::SetGameCamera(Ostrel::Camera* camera)
{
    gameCamera = camera;
    // Camera and transform are stored as a pair, so null clears both, and LateUpdate then parks
    // the texts out of sight.
    gameCameraTrans = camera != nullptr ? camera->GetTransform() : nullptr;
}

void KTPateTextComponent::SetHudRoot(Ostrel::Transform* root)
{
    hudRoot = root;
    // The canvas is looked up once here and kept for RefreshUiCamera. Moving the root under
    // another canvas later has no effect until the root is set again.
    hudRootCanvas = root != nullptr ? root->GetSceneObject()->GetComponentInParent<Ostrel::Canvas>(true) : nullptr;
}

void KTPateTextComponent::SetHudTextString2(const HUDTextItem& item)
{
    // A new item also releases texts that were held, since they share one text object. To hold a
    // text in place, call HoldOnCurPos after adding it.
    m_useFixedPos = false;
    if (m_hudText.Get() == nullptr)
        Borrow();
    if (HUDText2* text = m_hudText.Get())
        text->Add(item);
}

void KTPateTextComponent::HoldOnCurPos()
{
    m_useFixedPos = true;
    // Only the anchor is frozen. LateUpdate still adds the offset and still takes the height limit
    // from the object's current distance to the camera.
    m_fixedPos = GetTransform()->Position();
}

// Tries three sources in turn: the objects handed back, newest first, then a child of the cache
// root, then a new object. Whichever is found is parked out of sight until LateUpdate places it.
void KTPateTextComponent::Borrow()
{
    // The root is made on the first borrow, and again on the first one after ClearStaticState. It
    // stays inactive and outlives scene changes.
    if (s_cacheRoot.Get() == nullptr)
    {
        Ostrel::SceneObject* root = Ostrel::SceneObject::Create("HudTextCache");
        root->SetActive(false);
        Ostrel::Scenes::DontDestroyOnLoad(root);
        s_cacheRoot = root;
        HUDText2::CreateCache();
    }
    Ostrel::SceneObject* obj = nullptr;
    // An object can be destroyed while it waits here, which leaves an empty handle. Such entries
    // are dropped: with a live A below a dead B, B is popped and skipped, then A is used.
    while (obj == nullptr && !s_released.empty())
    {
        obj = s_released.back().Get();
        s_released.pop_back();
    }
    Ostrel::Transform* cache = s_cacheRoot.Get()->GetTransform();
    // Moving the child to the UI root also takes it out of the cache, so the next borrower cannot
    // pick the same one.
    if (obj == nullptr && cache->ChildCount() > 0)
    {
        obj = cache->GetChild(0)->GetSceneObject();
        obj->GetTransform()->SetParent(hudRoot.Get(), false);
    }
    if (obj == nullptr)
    {
        obj = Ostrel::SceneObject::Create("HUDText2", Ostrel::TransformKind::RectLayout);
        Ostrel::Transform* t = obj->GetTransform();
        t->SetParent(hudRoot.Get(), false);
        t->SetLocalPosition(Ostrel::Vector3::Zero());
        t->SetLocalRotation(Ostrel::Quaternion::Identity());
        t->SetLocalScale(Ostrel::Vector3::One());
        if (Ostrel::Transform* root = hudRoot.Get())
            obj->SetLayer(root->GetSceneObject()->Layer());
        obj->AddComponent<HUDText2>();
    }
    HUDText2* text = obj->GetComponent<HUDText2>();
    if (text == nullptr)
        text = obj->AddComponent<HUDText2>();
    Ostrel::Canvas* canvas = obj->GetComponent<Ostrel::Canvas>();
    // Only a host is given a canvas of its own. HandBack removes it again, so a reused object does
    // not carry the last holder's sorting along.
    if (isHost && canvas == nullptr)
        canvas = obj->AddComponent<Ostrel::Canvas>();
    obj->GetTransform()->SetPosition(kInvisiblePos);
    if (canvas != nullptr)
    {
        const int order = isHost ? hostSortingOrder : nonhostSortingOrder;
        // Order 0 means no sorting of its own, so the override is switched off. With an order of 5
        // the override is on and 5 applies.
        canvas->SetOverrideSorting(order != 0);
        canvas->SetSortingOrder(order);
    }
    obj->SetActive(true);
    m_hudTextObj = obj;
    m_hudTextTrans = obj->GetTransform();
    m_hudText = text;
}

// The object stays active and under its parent, merely emptied and moved far away. The three
// handles are cleared even if the object is already gone, so the next item borrows afresh.
void KTPateTextComponent::HandBack()
{
    Ostrel::SceneObject* obj = m_hudTextObj.Get();
    if (obj != nullptr)
    {
        if (HUDText2* text = m_hudText.Get())
            text->Clear();
        obj->GetTransform()->SetPosition(kInvisiblePos);
        // Destroyed at once, so that a Borrow later in the same frame does not find the old
        // canvas.
        if (Ostrel::Canvas* canvas = obj->GetComponent<Ostrel::Canvas>())
            Ostrel::Object::DestroyImmediate(canvas);
        s_released.emplace_back(obj);
    }
    m_hudTextObj = nullptr;
    m_hudTextTrans = nullptr;
    m_hudText = nullptr;
}

void KTPateTextComponent::RefreshUiCamera()
{
    const int frame = Ostrel::Time::FrameCount();
    // All components share s_ui, so the first one to place a visible text in a frame fills it and
    // the rest reuse it. A camera or root changed after that counts from the next frame.
    if (s_ui.frame == frame)
        return;
    s_ui.frame = frame;
    Ostrel::Canvas* canvas = hudRootCanvas.Get();
    Ostrel::Camera* ui = canvas != nullptr ? canvas->WorldCamera() : nullptr;
    s_ui.camera = ui;
    s_ui.orthographic = ui != nullptr && ui->Orthographic();
    s_ui.separate = ui != nullptr && ui != gameCamera.Get();
    Ostrel::Canvas* root = canvas != nullptr ? canvas->RootCanvas() : nullptr;
    s_ui.planeDistance = root != nullptr ? root->PlaneDistance() : 100.0f;
    // The correction matrix is used only when the UI has no camera apart from the game camera;
    // otherwise LateUpdate goes through the viewport.
    s_ui.correction = s_ui.separate ? Ostrel::Matrix4x4::Identity()
                                    : Ostrel::UI::UIHelper::MakeScreenSpaceCanvasCorrectionMatrix(canvas);
}

void KTPateTextComponent::LateUpdate()
{
    HUDText2* text = m_hudText.Get();
    Ostrel::Transform* textTrans = m_hudTextTrans.Get();
    if (text == nullptr || textTrans == nullptr)
        return;
    // A host keeps its text object while nothing shows; the others give theirs back for reuse.
    if (!text->isVisible())
    {
        if (!isHost)
            HandBack();
        return;
    }
    Ostrel::Camera* camera = gameCamera.Get();
    if (camera == nullptr)
    {
        textTrans->SetPosition(kInvisiblePos);
        return;
    }
    const Ostrel::Vector3 own = GetTransform()->Position();
    const Ostrel::Vector3 cam = camera->GetTransform()->Position();
    // The distance is measured on the ground plane, so the camera's height does not change the
    // limit.
    const float dx = cam.x - own.x;
    const float dz = cam.z - own.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    // The limit falls in proportion below maxHeightDistance. With the defaults 3, 1 and 10, a
    // distance of 5 gives 1.5, a distance of 2 gives 0.6 raised to 1, and 10 or more gives 3. A
    // maxHeightDistance of 0 never reaches the division.
    const float limit = d < maxHeightDistance ? std::max(d * maxHeight / maxHeightDistance, minHeight) : maxHeight;
    Ostrel::Vector3 offset = m_delatPos;
    // At a limit of 1.5, the default offset height of 2 is cut to 1.5.
    offset.y = std::min(std::max(offset.y, minHeight), limit);
    const Ostrel::Vector3 anchor = m_useFixedPos ? m_fixedPos : own;
    const Ostrel::Vector3 world = anchor + offset;
    const Ostrel::Vector3 vp = camera->WorldToViewportPoint(world);
    // The margin of 0.1 keeps a text whose anchor is just past the screen edge. The depth test
    // rejects points behind the camera, which can still have x and y in range.
    if (vp.x > -0.1f && vp.x < 1.1f && vp.y > -0.1f && vp.y < 1.1f && vp.z > 0.0f)
    {
        RefreshUiCamera();
        // Under perspective the scale grows with depth and so cancels the shrinking: depth 20 with
        // a plane distance of 100 gives 0.2.
        const float c = s_ui.orthographic ? 1.0f : vp.z / s_ui.planeDistance;
        textTrans->SetLocalScale({c, c, 1.0f});
        Ostrel::Camera* ui = s_ui.camera.Get();
        if (s_ui.separate && ui != nullptr)
            textTrans->SetPosition(ui->ViewportToWorldPoint(vp));
        else
            textTrans->SetPosition(s_ui.correction.MultiplyPoint3x4(world));
    }
    else
        textTrans->SetPosition(kInvisiblePos);
}

void KTPateTextComponent::OnDisable(Ostrel::DisableReason /*reason*/)
{
    // Either handle can be empty alone, for example when only the HUDText2 was destroyed, and the
    // object must still go back.
    if (m_hudText.Get() != nullptr || m_hudTextObj.Get() != nullptr)
        HandBack();
}

void KTPateTextComponent::ClearCache()
{
    if (Ostrel::SceneObject* root = s_cacheRoot.Get())
    {
        Ostrel::Transform* t = root->GetTransform();
        while (t->ChildCount() > 0)
        {
            Ostrel::SceneObject* child = t->GetChild(0)->GetSceneObject();
            // The loop runs until no child is left, so each is detached first; a destruction that
            // takes effect later would not lower the count. Objects on loan are not touched.
            child->GetTransform()->SetParent(nullptr, false);
            Ostrel::Object::Destroy(child);
        }
    }
    for (const auto& released : s_released)
        Ostrel::Object::Destroy(released.Get());
    s_released.clear();
}

void KTPateTextComponent::ClearStaticState()
{
    if (Ostrel::SceneObject* root = s_cacheRoot.Get())
        Ostrel::Object::DestroyImmediate(root);
    s_cacheRoot = nullptr;
    s_released.clear();
    SetGameCamera(nullptr);
    SetHudRoot(nullptr);
    maxHeight = 3.0f;
    // The fresh record has frame -1, which makes the next RefreshUiCamera compute everything
    // again.
    s_ui = PateUiCameraRecord{};
}

namespace
{

void SetHudTextFromLua(KTPateTextComponent& pate, const std::shared_ptr<HUDTextItem>& item)
{
    // Checked before the dereference below, so a nil from a script becomes a Lua argument error.
    if (item == nullptr)
        throw LuaArgError(2, "HUDTextItem expected, got nil");
    pate.SetHudTextString2(*item);
}

} // namespace

// The camera, root, height and sorting entries are static, so a script that sets one through any
// component changes it for all.
KT_BIND_CLASS(KTPateTextComponent, Ostrel::Behaviour, "KTPateTextComponent", true,
              LuaBind::Extension<&SetHudTextFromLua>("SetHudTextString2"),
              LuaBind::Method<&KTPateTextComponent::HoldOnCurPos>("HoldOnCurPos"),
              LuaBind::Property<&KTPateTextComponent::delatPos, &KTPateTextComponent::set_delatPos>("delatPos"),
              LuaBind::Field<&KTPateTextComponent::objRadius>("objRadius"),
              LuaBind::Field<&KTPateTextComponent::isHost>("isHost"),
              LuaBind::Property<&KTPateTextComponent::GameCamera, &KTPateTextComponent::SetGameCamera>("gameCamera"),
              LuaBind::Property<&KTPateTextComponent::HudRoot, &KTPateTextComponent::SetHudRoot>("hudRoot"),
              LuaBind::Field<&KTPateTextComponent::maxHeight>("maxHeight"),
              LuaBind::Field<&KTPateTextComponent::minHeight>("minHeight"),
              LuaBind::Field<&KTPateTextComponent::maxHeightDistance>("maxHeightDistance"),
              LuaBind::Field<&KTPateTextComponent::hostSortingOrder>("hostSortingOrder"),
              LuaBind::Field<&KTPateTextComponent::nonhostSortingOrder>("nonhostSortingOrder"),
              LuaBind::StaticMethod<&KTPateTextComponent::ClearCache>("ClearCache"),
              LuaBind::StaticMethod<&KTPateTextComponent::ClearStaticState>("ClearStaticState"));
