// ScrollLayoutElement: a placeholder row of a virtualised scroll list. While
// its controller shows it, it holds a row content taken from the
// controller's cache for its template and calls the Lua show function;
// hidden, it gives the content back, calls the Lua hide function and keeps
// the content's size as its layout element's preferred size, so the row
// keeps its place while empty. It registers with its controller when
// enabled and leaves it at its destruction, removing the Lua handlers of
// every component below it. A show or hide function that raises is logged
// and the list goes on. Main thread only.
#pragma once

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/HostType.h"
#include "luabridge/LuaRegistryRef.h"
#include "platform/canvas/UIBehaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/SceneObject.h"

#include <memory>

class ScrollRectController;

class ScrollLayoutElement : public Ostrel::Events::UIBehaviour
{
public:
    ScrollLayoutElement() = default;

    void SetOnShowFunction(std::shared_ptr<LuaRegistryRef> func);
    void SetOnHideFunction(std::shared_ptr<LuaRegistryRef> func);
    void ShowLayoutElement();
    void HideLayoutElement();
    // The row content shown, or null.
    Ostrel::SceneObject* GetViewInstance() const { return m_viewObject.Get(); }
    // Asks the controller to show or hide this placeholder.
    void SetVisible(bool isShow);
    // Whether the two screen rectangles share an interior.
    bool IsRectTransformOverlaps(const Ostrel::RectLayoutTransform& rectTransform) const;

    std::unique_ptr<Ostrel::Component> CloneFor(const Ostrel::CloneMap& map) const override;

    Ostrel::Handle<Ostrel::SceneObject> m_template;
    Ostrel::Handle<ScrollRectController> m_scrollRectController;
    Ostrel::Handle<Ostrel::RectLayoutTransform> m_viewport;
    Ostrel::Handle<Ostrel::RectLayoutTransform> m_rectTransform;
    Ostrel::Handle<Ostrel::SceneObject> m_viewObject;
    std::shared_ptr<LuaRegistryRef> m_onShowCallbackRef;
    std::shared_ptr<LuaRegistryRef> m_onHideCallbackRef;

protected:
    void OnEnable() override;
    void OnDestroy() override;

private:
    friend class ScrollRectController;

    void CallLua(const std::shared_ptr<LuaRegistryRef>& ref) const;
    static void Release(std::shared_ptr<LuaRegistryRef>& ref);

    // Kept by the controller: in its visible set.
    bool m_inVisibleSet = false;
};

KT_HOST_TYPE(ScrollLayoutElement);
