// The placeholder rows of a virtualised list: showing, hiding, their Lua
// callbacks and their copies.
#include "ui/ScrollLayoutElement.h"

#include "luabridge/LuaBind.h"
#include "luabridge/LuaException.h"
#include "luabridge/LuaOstrelEventHandlerImpl.h"
#include "luabridge/LuaState.h"
#include "platform/canvas/LayoutElement.h"
#include "platform/canvas/RectLayoutUtility.h"
#include "platform/engine/Transform.h"
#include "ui/ScrollRectController.h"


using Ostrel::RectLayoutTransform;
using Ostrel::SceneObject;

// Fills a placeholder row with borrowed content and empties it again. The controller's visibility
// pass, or SetVisible by way of the controller, leads to ShowLayoutElement and HideLayoutElement,
// which take content from the controller's cache and return it. The row's LayoutElement works in
// opposition to the content: disabled once content is in, enabled after it leaves. Calling the
// show and hide methods directly bypasses the controller's record of visible rows. The Lua
// functions are held by shared pointers, but their registry references are given up through
// Release.
void ScrollLayoutElement::OnEnable()
{
    ScrollRectController* controller = m_scrollRectController.Get();
    if (controller == nullptr)
        return;
    m_viewport = controller->Viewport();
    m_rectTransform = dynamic_cast<RectLayoutTransform*>(GetTransform());
    controller->Register(*this);
}

void ScrollLayoutElement::OnDestroy()
{
    // The controller keeps raw pointers to its rows, so a row must leave before it dies or the
    // next visibility pass would read freed memory. The controller itself may already be gone.
    if (ScrollRectController* controller = m_scrollRectController.Get())
        controller->Unregister(*this);
    LuaOstrelEventHandlerImpl::RemoveAllHandlersInChildren(*GetSceneObject());
    Release(m_onShowCallbackRef);
    Release(m_onHideCallbackRef);
    UIBehaviour::OnDestroy();
}

void ScrollLayoutElement::Release(std::shared_ptr<LuaRegistryRef>& ref)
{
    if (ref != nullptr)
    {
        // Without a current Lua state there is no registry to clear, and just the pointer is
        // dropped.
        if (lua_State* L = wLua::Current())
            ref->Unref(L);
    }
    ref = nullptr;
}

void ScrollLayoutElement::SetOnShowFunction(std::shared_ptr<LuaRegistryRef> func)
{
    Release(m_onShowCallbackRef);
    m_onShowCallbackRef = std::move(func);
}

void ScrollLayoutElement::SetOnHideFunction(std::shared_ptr<LuaRegistryRef> func)
{
    Release(m_onHideCallbackRef);
    m_onHideCallbackRef = std::move(func);
}

void ScrollLayoutElement::CallLua(const std::shared_ptr<LuaRegistryRef>& ref) const
{
    // A row with no function set, or with a nil one, is a normal case and stays silent.
    if (ref == nullptr || !ref->hasNonNilRef())
        return;
    lua_State* L = wLua::Current();
    if (L == nullptr)
        return;
    // Keeps the reference while the callback may replace it.
    const std::shared_ptr<LuaRegistryRef> held = ref;
    held->PushValue(L);
    // The logged call: an error is logged and the list goes on.
    LuaState::Call(L, 0, 0);
}

void ScrollLayoutElement::ShowLayoutElement()
{
    ScrollRectController* controller = m_scrollRectController.Get();
    // Content is requested when the row has none, so a repeated show does not take a second object
    // from the cache.
    if (m_viewObject.Get() == nullptr && controller != nullptr)
    {
        SceneObject* view = controller->RequestViewInstance(m_template.Get());
        if (view != nullptr)
        {
            Ostrel::Transform* t = view->GetTransform();
            // Moving the content under the row also takes it out of the cache's children, which
            // Take itself does not do.
            t->SetParent(GetTransform(), false);
            t->SetLocalPosition(Ostrel::Vector3::Zero());
            t->SetLocalScale(Ostrel::Vector3::One());
            if (auto* rect = dynamic_cast<RectLayoutTransform*>(t))
            {
                rect->SetAnchorMin({0.5f, 0.5f});
                rect->SetAnchorMax({0.5f, 0.5f});
                rect->SetAnchoredPosition(Ostrel::Vector2::Zero());
            }
            if (auto* layout = GetSceneObject()->GetComponent<Ostrel::UI::LayoutElement>())
                layout->SetEnabled(false);
            // Stored before the show function runs, so GetViewInstance already returns the content
            // there.
            m_viewObject = view;
            view->SetActive(true);
        }
    }
    // Stands outside the condition: the function also runs when content was already present or
    // none could be obtained.
    CallLua(m_onShowCallbackRef);
}

void ScrollLayoutElement::HideLayoutElement()
{
    SceneObject* view = m_viewObject.Get();
    // A row without content skips the hide function too.
    if (view == nullptr)
        return;
    // Runs while the content is still attached, so Lua can reach it through GetViewInstance.
    CallLua(m_onHideCallbackRef);
    // The callback may have taken the content away.
    view = m_viewObject.Get();
    if (view == nullptr)
        return;
    auto* layout = GetSceneObject()->GetComponent<Ostrel::UI::LayoutElement>();
    if (const auto* rect = dynamic_cast<const RectLayoutTransform*>(view->GetTransform());
        layout != nullptr && rect != nullptr)
    {
        // Measured before the content goes back to the cache. Content of 300 by 80 leaves an empty
        // row that asks for 300 by 80.
        const Ostrel::Rect size = rect->GetRect();
        layout->SetPreferredWidth(size.width);
        layout->SetPreferredHeight(size.height);
    }
    if (ScrollRectController* controller = m_scrollRectController.Get())
        controller->CacheViewInstance(view, m_template.Get());
    m_viewObject = nullptr;
    if (layout != nullptr)
        layout->SetEnabled(true);
}

void ScrollLayoutElement::SetVisible(bool isShow)
{
    if (ScrollRectController* controller = m_scrollRectController.Get())
        controller->SetElementVisible(*this, isShow);
}

bool ScrollLayoutElement::IsRectTransformOverlaps(const RectLayoutTransform& rectTransform) const
{
    const auto* own = dynamic_cast<const RectLayoutTransform*>(GetTransform());
    return own != nullptr && Ostrel::RectLayoutUtility::ScreenRect(*own).Overlaps(
                                 Ostrel::RectLayoutUtility::ScreenRect(rectTransform));
}

std::unique_ptr<Ostrel::Component> ScrollLayoutElement::CloneFor(const Ostrel::CloneMap& map) const
{
    auto copy = std::make_unique<ScrollLayoutElement>();
    // The template is looked up in the clone map, while the controller and viewport handles are
    // copied unchanged. Content, Lua functions and the visible mark are not copied, so the copy
    // starts empty and hidden.
    if (SceneObject* original = m_template.Get())
        copy->m_template = map.Find(original->GetTransform())->GetSceneObject();
    copy->m_scrollRectController = m_scrollRectController;
    copy->m_viewport = m_viewport;
    return copy;
}

namespace
{

bool OverlapsFromLua(ScrollLayoutElement& element, Ostrel::RectLayoutTransform* rectTransform)
{
    // The element itself is argument 1 of the Lua call, so the rectangle is reported as argument
    // 2.
    if (rectTransform == nullptr)
        throw LuaArgError(2, "Ostrel.RectLayoutTransform", LuaArgError::Kind::ExpectedType);
    return element.IsRectTransformOverlaps(*rectTransform);
}

} // namespace

KT_BIND_CLASS(ScrollLayoutElement, Ostrel::Events::UIBehaviour, "Ostrel.UI.ScrollLayoutElement", true,
              LuaBind::Method<&ScrollLayoutElement::SetOnShowFunction>("SetOnShowFunction"),
              LuaBind::Method<&ScrollLayoutElement::SetOnHideFunction>("SetOnHideFunction"),
              LuaBind::Method<&ScrollLayoutElement::ShowLayoutElement>("ShowLayoutElement"),
              LuaBind::Method<&ScrollLayoutElement::HideLayoutElement>("HideLayoutElement"),
              LuaBind::Method<&ScrollLayoutElement::GetViewInstance>("GetViewInstance"),
              LuaBind::Method<&ScrollLayoutElement::SetVisible>("SetVisible"),
              LuaBind::Extension<&OverlapsFromLua>("IsRectTransformOverlaps"));
