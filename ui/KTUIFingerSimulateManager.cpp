// The simulated fingers: the overlay, the markers' life and the per-frame
// publication of their touches.
#include "ui/KTUIFingerSimulateManager.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasScaler.h"
#include "platform/canvas/Graphic.h"
#include "platform/canvas/GraphicRaycaster.h"
#include "platform/canvas/RectLayoutUtility.h"
#include "platform/canvas/Selectable.h"
#include "platform/canvas/Text.h"
#include "platform/canvas/Toggle.h"
#include "platform/engine/Assets.h"
#include "platform/engine/EventData.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Transform.h"
#include "resources/ResourceManager.h"
#include "ui/InputEx.h"
#include "util/KTOstrelHelper.h"
#include "util/StopGameCleaner.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// Shows on-screen markers that stand in for fingers and turns their state into a list of touches
// for InputEx. The manager holds the overlay and a map from scene object id to marker. A marker
// records its position, its on/off state and one pending change, which the manager's per-frame
// pass reads. Closing takes several steps: the marker flags itself, that pass starts its
// countdown, the marker's own Update releases it, and the manager drops it, along with the overlay
// once no marker is left. The initializer below hands the static reset to StopGameCleaner.
[[maybe_unused]] const bool s_resetRegistered =
    StopGameCleaner::Register(&KTUIFingerSimulateManager::ClearStaticState);

// A null from the lookup becomes an exception here, so Start can use the returned reference
// unchecked.
template <class T> T& RequireChild(const Ostrel::SceneObject& marker, const char* childName)
{
    T* component = KTOstrelHelper::FindChildComponent<T>(marker, childName);
    if (component == nullptr)
    {
        throw std::runtime_error(std::string("The finger marker has no child \"") + childName +
                                 "\" with its component");
    }
    return *component;
}

} // namespace

// ---- KTUIFingerSimulate ----

void KTUIFingerSimulate::Start()
{
    Ostrel::SceneObject& marker = *GetSceneObject();
    // Null when the transform is not a rectangle one; OnDrag then leaves the marker where it is.
    m_uiRctTransform = dynamic_cast<Ostrel::RectLayoutTransform*>(GetTransform());
    isEnabled = false;
    isToDelete = false;
    changedOnOff = FingerOnOffChange::NONE_CHANGE;
    timeToDeleteOnUpdate = -1;
    marker.SetTag("FingerSimulator");
    Ostrel::UI::Toggle& toggle = RequireChild<Ostrel::UI::Toggle>(marker, "ToggleEnable");
    Ostrel::UI::Button& button = RequireChild<Ostrel::UI::Button>(marker, "Button");
    // The listeners hold a handle instead of this, so an event arriving after the component is
    // gone finds null and does nothing.
    const Ostrel::Handle<KTUIFingerSimulate> self(this);
    toggle.OnValueChanged().AddListener(
        [self](bool isOn)
        {
            if (KTUIFingerSimulate* finger = self.Get())
            {
                finger->OnChoosedStateChange(isOn);
            }
        });
    button.OnClick().AddListener(
        [self]()
        {
            if (KTUIFingerSimulate* finger = self.Get())
            {
                finger->OnClose();
            }
        });
    // Gives position a value before any drag, since a marker switched on without being moved is
    // published from it.
    TakePosition();
}

// The countdown is -1 while idle. Once set to 1, the first update lowers it to 0 and the second
// releases the marker.
void KTUIFingerSimulate::Update()
{
    if (timeToDeleteOnUpdate == 0)
    {
        Release();
    }
    else if (timeToDeleteOnUpdate > 0)
    {
        --timeToDeleteOnUpdate;
    }
}

void KTUIFingerSimulate::OnDrag(Ostrel::Events::PointerEventData& eventData)
{
    const Ostrel::RectLayoutTransform* rect = m_uiRctTransform.Get();
    Ostrel::Vector3 world;
    if (rect != nullptr && Ostrel::RectLayoutUtility::ScreenPointToWorldPointInRectangle(
                               *rect, eventData.Position(), eventData.PressEventCamera(), world))
    {
        GetTransform()->SetPosition(world);
    }
    TakePosition();
}

void KTUIFingerSimulate::OnChoosedStateChange(bool isOn)
{
    isEnabled = isOn;
    // Left pending for UpdateSimuTouches, which turns it into a Began or Ended touch.
    changedOnOff = isOn ? FingerOnOffChange::CHANGE_TO_ENABLE : FingerOnOffChange::CHANGE_TO_DISABLE;
    // Unlike the toggle and the button in Start, a missing label is tolerated.
    if (Ostrel::UI::Text* state =
            KTOstrelHelper::FindChildComponent<Ostrel::UI::Text>(*GetSceneObject(), "State"))
    {
        state->SetText(isOn ? "ON" : "OFF");
    }
}

// Only flags the marker: UpdateSimuTouches publishes its Ended touch and starts the countdown that
// leads to Release.
void KTUIFingerSimulate::OnClose()
{
    isToDelete = true;
    changedOnOff = FingerOnOffChange::CHANGE_TO_DISABLE;
}

void KTUIFingerSimulate::Release()
{
    const int id = ID();
    GetSceneObject()->SetActive(false);
    if (KTUIFingerSimulateManager* manager = KTUIFingerSimulateManager::Instance())
    {
        manager->OnDeleteFinger(id);
    }
}

void KTUIFingerSimulate::ReleaseOnNextUpdate()
{
    // UpdateSimuTouches calls this on every pass while the marker is closing. Without the test
    // each call would put the countdown back to 1 and it would not reach 0.
    if (timeToDeleteOnUpdate < 0)
    {
        timeToDeleteOnUpdate = 1;
    }
}

void KTUIFingerSimulate::TakePosition()
{
    const Ostrel::Vector3 world = GetTransform()->Position();
    // The depth is dropped; x and y are what UpdateSimuTouches publishes as the touch position.
    position = {world.x, world.y};
}

// ---- KTUIFingerSimulateManager ----

KTUIFingerSimulateManager* KTUIFingerSimulateManager::Instance()
{
    // The handle yields null once the manager is gone, so the host is then searched again, and a
    // manager already on it is adopted before a new one is added.
    KTUIFingerSimulateManager* manager = m_instance.Get();
    if (manager == nullptr)
    {
        Ostrel::SceneObject* host = s_hostObject ? s_hostObject() : nullptr;
        if (host == nullptr)
        {
            return nullptr;
        }
        manager = host->GetComponent<KTUIFingerSimulateManager>();
        if (manager == nullptr)
        {
            manager = host->AddComponent<KTUIFingerSimulateManager>();
        }
        m_instance = manager;
    }
    if (!manager->IsCanvasExists())
    {
        manager->InitCanvas();
    }
    return manager;
}

// Overwrites m_canvas without destroying what it held, so callers check IsCanvasExists first.
void KTUIFingerSimulateManager::InitCanvas()
{
    Ostrel::SceneObject* canvas = Ostrel::SceneObject::Create("Canvas", Ostrel::TransformKind::RectLayout);
    canvas->SetLayer(Ostrel::LayerMask::NameToLayer("UI"));
    canvas->AddComponent<Ostrel::Canvas>()->SetRenderMode(Ostrel::RenderMode::ScreenSpaceOverlay);
    canvas->AddComponent<Ostrel::UI::CanvasScaler>();
    canvas->AddComponent<Ostrel::UI::GraphicRaycaster>();
    m_canvas = canvas;
}

bool KTUIFingerSimulateManager::NewFinger(float posX, float posY)
{
    bool finished = false;
    const auto* original =
        dynamic_cast<const Ostrel::ObjectTemplate*>(ResourceManager::LoadResource(kTemplatePath, finished));
    // Null covers both a failed load and a resource that is not an object template. Throwing here
    // comes before the overlay, the marker or the map is touched.
    if (original == nullptr)
    {
        throw std::runtime_error(std::string("Failed to load the finger marker ") + kTemplatePath);
    }
    if (!IsCanvasExists())
    {
        InitCanvas();
    }
    Ostrel::SceneObject* marker = Ostrel::Instantiate(original);
    marker->AddComponent<KTUIFingerSimulate>();
    marker->GetTransform()->SetParent(m_canvas.Get()->GetTransform());
    // Set after the parent, so the given point is the final position whatever parenting does to
    // the transform.
    marker->GetTransform()->SetPosition({posX, posY, 0.0f});
    // The key is the same instance id that KTUIFingerSimulate::ID returns, which is how Release
    // finds this entry.
    m_dicFingers[marker->GetInstanceId()] = FingerSimulate{marker};
    return true;
}

// An unknown id destroys no marker, but the overlay is still removed if the map is empty.
void KTUIFingerSimulateManager::OnDeleteFinger(int id)
{
    const auto found = m_dicFingers.find(id);
    if (found != m_dicFingers.end())
    {
        Ostrel::Object::Destroy(found->second.uiFinger.Get());
        m_dicFingers.erase(found);
    }
    DeleteSelfCanvasIfEmpty();
}

void KTUIFingerSimulateManager::DeleteSelfCanvasIfEmpty()
{
    if (m_dicFingers.empty() && IsCanvasExists())
    {
        Ostrel::Object::Destroy(m_canvas.Get());
        m_canvas = {};
        InputEx::SetSimuTouches(std::nullopt);
    }
}

void KTUIFingerSimulateManager::Update()
{
    UpdateSimuTouches();
}

// Reading a pending change consumes it. A marker switched on gives Began on one call and Moved on
// the next; switched off, it gives Ended once and is then skipped. A script calling this besides
// the per-frame Update therefore advances the phases too.
void KTUIFingerSimulateManager::UpdateSimuTouches()
{
    using Ostrel::TouchPhase;
    std::vector<SimuTouch> touches;
    for (const auto& [id, record] : m_dicFingers)
    {
        Ostrel::SceneObject* object = record.uiFinger.Get();
        KTUIFingerSimulate* finger = object != nullptr ? object->GetComponent<KTUIFingerSimulate>() : nullptr;
        // Skips markers whose object or component is gone and those that are off with nothing left
        // to report.
        if (finger == nullptr ||
            (!finger->isEnabled && finger->changedOnOff == FingerOnOffChange::NONE_CHANGE))
        {
            continue;
        }
        SimuTouch touch;
        touch.fingerId = finger->ID();
        touch.position = finger->position;
        touch.tapCount = 1;
        if (finger->changedOnOff == FingerOnOffChange::CHANGE_TO_DISABLE)
        {
            touch.phase = TouchPhase::Ended;
            // A closing marker keeps its pending disable, so it passes the skip test above and is
            // reported as Ended until it is released.
            if (!finger->isToDelete)
            {
                finger->changedOnOff = FingerOnOffChange::NONE_CHANGE;
            }
        }
        else if (finger->isToDelete)
        {
            // Reached when the toggle was switched on after closing, replacing the pending
            // disable; the closing still wins.
            touch.phase = TouchPhase::Ended;
        }
        else if (finger->changedOnOff == FingerOnOffChange::CHANGE_TO_ENABLE)
        {
            touch.phase = TouchPhase::Began;
            finger->changedOnOff = FingerOnOffChange::NONE_CHANGE;
        }
        else
        {
            touch.phase = TouchPhase::Moved;
        }
        if (finger->isToDelete)
        {
            finger->ReleaseOnNextUpdate();
        }
        touches.push_back(touch);
    }
    InputEx::SetSimuTouches(std::move(touches));
}

// The canvas is reached through the manager, so it is destroyed first. The host hook is kept,
// which lets Instance build a new manager afterwards.
void KTUIFingerSimulateManager::ClearStaticState()
{
    if (KTUIFingerSimulateManager* manager = m_instance.Get())
    {
        if (Ostrel::SceneObject* canvas = manager->m_canvas.Get())
        {
            Ostrel::Object::DestroyImmediate(canvas);
        }
        Ostrel::Object::DestroyImmediate(manager);
    }
    m_instance = {};
}

// Instance is bound without a setter, so scripts get the manager through the same create-on-demand
// path as C++ code.
KT_BIND_CLASS(KTUIFingerSimulateManager, Ostrel::Behaviour, "KTUIFingerSimulateManager", true,
              LuaBind::Property<&KTUIFingerSimulateManager::Instance, nullptr>("Instance"),
              LuaBind::Method<&KTUIFingerSimulateManager::NewFinger>("NewFinger"),
              LuaBind::Method<&KTUIFingerSimulateManager::OnDeleteFinger>("OnDeleteFinger"),
              LuaBind::Method<&KTUIFingerSimulateManager::UpdateSimuTouches>("UpdateSimuTouches"),
              LuaBind::Method<&KTUIFingerSimulateManager::IsCanvasExists>("IsCanvasExists"),
              LuaBind::StaticMethod<&KTUIFingerSimulateManager::ClearStaticState>("ClearStaticState"));
