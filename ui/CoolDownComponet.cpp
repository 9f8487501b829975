// The cool-down overlay and its description.
#include "ui/CoolDownComponet.h"

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/engine/SceneObject.h"

#include <utility>

namespace
{

// Keeps one process-wide hook that reads cool-down slots, and each component works on its own copy
// of it. Start and OnEnable take the copy and look up the image, then Refresh redraws from the
// slot, as it does in every Update. A hook installed or removed later reaches a component only
// when it next takes a copy.
CoolDownComponet::TimeManager& Hook()
{
    static CoolDownComponet::TimeManager s_hook;
    return s_hook;
}

} // namespace

void CoolDownComponet::SetTimeManagerHook(TimeManager hook)
{
    Hook() = std::move(hook);
}

void CoolDownComponet::TakeTimeManager()
{
    m_timeMgr = Hook();
    m_image = GetSceneObject()->GetComponent<Ostrel::UI::Image>();
}

void CoolDownComponet::Start()
{
    TakeTimeManager();
    Refresh();
}

void CoolDownComponet::OnEnable()
{
    TakeTimeManager();
    Refresh();
}

void CoolDownComponet::Update()
{
    Refresh();
}

void CoolDownComponet::Refresh()
{
    if (!m_timeMgr)
        return;
    Ostrel::UI::Image* image = m_image.Get();
    if (image != nullptr)
    {
        image->SetType(Ostrel::UI::Image::Type::Filled);
        image->SetFillMethod(Ostrel::UI::Image::FillMethod::Radial360);
    }
    const std::optional<CoolDownData> item = m_timeMgr(CDIndex);
    // A slot without data counts as ready for the grey graphic, but leaves the image's fill as it
    // was.
    const bool ready = !item || item->CurTime <= 0.0f;
    if (item && image != nullptr)
    {
        // With 3 of 12 seconds left, forward fills 3 / 12 = 0.25 and backward (12 - 3) / 12 =
        // 0.75.
        if (IsForward)
            image->SetFillAmount(ready ? 0.0f : item->CurTime / item->MaxTime);
        else
            image->SetFillAmount(ready ? 1.0f : (item->MaxTime - item->CurTime) / item->MaxTime);
    }
    if (Ostrel::UI::Graphic* gray = GrayGraphic.Get())
    {
        const float g = ready ? 1.0f : kCoolingGray;
        gray->SetColor({g, g, g, 1.0f});
    }
}

KT_BIND_CLASS(CoolDownComponet, Ostrel::Behaviour, "CoolDownComponet", false,
              LuaBind::Field<&CoolDownComponet::CDIndex>("CDIndex"),
              LuaBind::Field<&CoolDownComponet::IsForward>("IsForward"),
              LuaBind::Field<&CoolDownComponet::GrayGraphic>("GrayGraphic"));
