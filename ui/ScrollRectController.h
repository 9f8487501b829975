// ScrollRectController: the virtualised list beside a scroll view. It keeps
// the registered placeholders (ScrollLayoutElement), tests each against the
// viewport whenever the list scrolls and shows or hides the ones whose
// visibility changed; row contents and placeholders are recycled through
// per-template caches (ScrollElementCache) under two inactive roots below
// the viewport. Lua requests placeholders by template name and gives them
// back. Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "luabridge/LuaOstrelEventHandler.h"
#include "platform/canvas/ScrollRect.h"
#include "platform/engine/Handle.h"
#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/SceneObject.h"
#include "ui/ScrollElementCache.h"

#include <map>
#include <string>
#include <vector>

class ScrollLayoutElement;

class ScrollRectController : public LuaOstrelEventHandler
{
public:
    ScrollRectController() = default;

    // A placeholder made from the template named name (registered with
    // this controller), or null for an unknown name.
    Ostrel::SceneObject* RequestScrollElement(const std::string& name);
    void CacheScrollElement(Ostrel::SceneObject* obj, const std::string& name);
    Ostrel::SceneObject* RequestViewInstance(Ostrel::SceneObject* templateObject);
    void CacheViewInstance(Ostrel::SceneObject* obj, Ostrel::SceneObject* templateObject);
    void UpdateScrollElementVisibility();
    void ScrollToBottom();
    void SetDestroy();

    // Used by the placeholders.
    void Register(ScrollLayoutElement& element);
    void Unregister(ScrollLayoutElement& element);
    void SetElementVisible(ScrollLayoutElement& element, bool isShow);
    Ostrel::RectLayoutTransform* Viewport() const { return m_viewport.Get(); }
    Ostrel::UI::ScrollRect* GetScrollRect() const { return m_scrollRect.Get(); }
    bool IsInited() const { return m_isInited; }
    int RegisteredCount() const { return static_cast<int>(m_scrollElementList.size()); }
    int VisibleCount() const { return static_cast<int>(m_visibleScrollElementSet.size()); }

    std::vector<ScrollLayoutElement*> m_scrollElementList;
    std::map<std::string, Ostrel::Handle<ScrollElementCache>> m_scrollElementCachePool;
    Ostrel::Handle<Ostrel::Transform> m_scrollElementCacheRoot;
    // The placeholders shown; each also carries a mark of membership, so the
    // pass asks no lookup.
    std::vector<ScrollLayoutElement*> m_visibleScrollElementSet;
    std::map<const Ostrel::SceneObject*, Ostrel::Handle<ScrollElementCache>> m_viewInstanceCachePool;
    Ostrel::Handle<Ostrel::Transform> m_viewInstanceCacheRoot;
    Ostrel::Handle<Ostrel::UI::ScrollRect> m_scrollRect;
    Ostrel::Handle<Ostrel::RectLayoutTransform> m_viewport;
    Ostrel::Handle<Ostrel::RectLayoutTransform> m_content;
    bool m_manualScrolling = false;
    bool m_isInited = false;

protected:
    void OnEnable() override;
    void OnDestroy() override;

private:
    void Init();
    Ostrel::Transform* MakeRoot(const char* name);
    // The cache of key in pool, made under root when missing or destroyed.
    template <class Key>
    ScrollElementCache* CacheFor(std::map<Key, Ostrel::Handle<ScrollElementCache>>& pool, const Key& key,
                                 Ostrel::Handle<Ostrel::Transform>& root, const char* rootName,
                                 const char* prefix, Ostrel::SceneObject* templateObject);
    ScrollLayoutElement* FindTemplate(const std::string& name) const;
    void Show(ScrollLayoutElement& element);
    void Hide(ScrollLayoutElement& element);
    void ForgetVisible(ScrollLayoutElement& element);

    Ostrel::Events::PersistentEventBase::ListenerId m_scrollListener = 0;
};

KT_HOST_TYPE(ScrollRectController);
