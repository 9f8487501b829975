// Clicks on colliders for scripts, and the Lua descriptions of the collider
// click classes.
#include "ui/ColliderClickComponent.h"

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"

// Turns the click calls of a collider into script events: OnClick and OnClickEx each raise their
// own event and neither calls the other, so a listener hears only the kind it registered for. The
// bindings expose both the events and the click methods, which lets a script raise a click itself.
void ColliderClickComponent::OnClick()
{
    m_OnClick.Invoke();
}

void ColliderClickComponent::OnClickEx(InputType clickType)
{
    // The event carries a plain int, so listeners receive the enumerator's numeric value.
    m_OnClickEx.Invoke(static_cast<int>(clickType));
}

void ColliderClickComponent::OnDestroy()
{
    m_impl->OnDestroy();
}

namespace
{

Ostrel::Events::PersistentEventBase* ColliderOnClick(ColliderClickComponent& component)
{
    return &component.OnClickEvent();
}
Ostrel::Events::PersistentEventBase* ColliderOnClickEx(ColliderClickComponent& component)
{
    return &component.OnClickExEvent();
}

} // namespace

KT_HOST_TYPE_INFO(AbstractColliderComponent, Ostrel::Behaviour, "AbstractColliderComponent", false);
KT_BIND_CLASS(ColliderClickComponent, AbstractColliderComponent, "ColliderClickComponent", true,
              LuaBind::Property<&ColliderOnClick, nullptr>("onClick"),
              LuaBind::Property<&ColliderOnClickEx, nullptr>("onClickEx"),
              LuaBind::Method<&ColliderClickComponent::OnClick>("OnClick"),
              LuaBind::Method<&ColliderClickComponent::OnClickEx>("OnClickEx"));
