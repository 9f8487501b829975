// The virtualised list: registration, the visibility pass and the caches.
#include "ui/ScrollRectController.h"

#include "luabridge/LuaBind.h"
#include "platform/canvas/LayoutRebuilder.h"
#include "platform/canvas/RectLayoutUtility.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Transform.h"
#include "ui/ScrollLayoutElement.h"

#include <algorithm>

using Ostrel::RectLayoutTransform;
using Ostrel::SceneObject;
using Ostrel::Transform;

// Gives content to the rows that meet the viewport and takes it back from the others. Init finds
// the scroll view and listens to it; a scroll runs UpdateScrollElementVisibility, which passes
// results through SetElementVisible to Show or Hide. The placeholder then calls back for content
// with RequestViewInstance or CacheViewInstance. Placeholders are recycled likewise by
// RequestScrollElement and CacheScrollElement, and both pools share CacheFor. A row's
// m_inVisibleSet mark and its entry in m_visibleScrollElementSet must change together. SetDestroy
// undoes Init, after which enabling or a cache request sets the list up again.
void ScrollRectController::OnEnable()
{
    Init();
}

void ScrollRectController::OnDestroy()
{
    SetDestroy();
    LuaOstrelEventHandler::OnDestroy();
}

void ScrollRectController::Init()
{
    // Both OnEnable and CacheFor come here, so Lua may request objects before the controller is
    // enabled.
    if (m_isInited)
        return;
    m_isInited = true;
    Ostrel::UI::ScrollRect* scroll = GetSceneObject()->GetComponent<Ostrel::UI::ScrollRect>();
    m_scrollRect = scroll;
    if (scroll != nullptr)
    {
        m_viewport = scroll->ViewRect();
        m_content = scroll->Content();
        m_scrollListener = scroll->OnValueChanged().AddListener(
            [this](const Ostrel::Vector2& /*position*/)
            {
                // ScrollToBottom sets the flag while it moves the list and runs the pass itself.
                if (!m_manualScrolling)
                    UpdateScrollElementVisibility();
            });
    }
    // The roots come after the viewport is known, because MakeRoot places them under it.
    if (m_scrollElementCacheRoot.Get() == nullptr)
        m_scrollElementCacheRoot = MakeRoot("scroll_element_cache");
    if (m_viewInstanceCacheRoot.Get() == nullptr)
        m_viewInstanceCacheRoot = MakeRoot("view_instance_cache");
}

Transform* ScrollRectController::MakeRoot(const char* name)
{
    SceneObject* root = SceneObject::Create(name, Ostrel::TransformKind::RectLayout);
    // An inactive root keeps whatever is parented below it inactive in the hierarchy.
    root->SetActive(false);
    Transform* t = root->GetTransform();
    Transform* parent = m_viewport.Get();
    // Without a viewport the root goes under the controller's own object.
    t->SetParent(parent != nullptr ? parent : GetTransform(), false);
    t->SetLocalScale(Ostrel::Vector3::One());
    t->SetLocalPosition(Ostrel::Vector3::Zero());
    return t;
}

void ScrollRectController::SetDestroy()
{
    if (!m_isInited)
        return;
    // Placeholders can outlive this teardown. A mark left set would make a later SetElementVisible
    // treat the row as already shown. Hide functions are not called here.
    for (ScrollLayoutElement* element : m_scrollElementList)
        element->m_inVisibleSet = false;
    m_visibleScrollElementSet.clear();
    m_scrollElementList.clear();
    m_scrollElementCachePool.clear();
    m_viewInstanceCachePool.clear();
    for (Ostrel::Handle<Transform>* root : {&m_scrollElementCacheRoot, &m_viewInstanceCacheRoot})
    {
        if (Transform* t = root->Get())
            Ostrel::Object::Destroy(t->GetSceneObject());
        *root = nullptr;
    }
    // The listener captures this controller, so it must not stay behind in a scroll view that
    // lives longer.
    if (Ostrel::UI::ScrollRect* scroll = m_scrollRect.Get())
        scroll->OnValueChanged().RemoveListener(m_scrollListener);
    m_scrollListener = 0;
    m_scrollRect = nullptr;
    m_viewport = nullptr;
    m_content = nullptr;
    m_isInited = false;
}

void ScrollRectController::Register(ScrollLayoutElement& element)
{
    // A row can arrive from both its OnEnable and RequestScrollElement; the search keeps it to one
    // entry.
    if (std::find(m_scrollElementList.begin(), m_scrollElementList.end(), &element) == m_scrollElementList.end())
        m_scrollElementList.push_back(&element);
}

void ScrollRectController::Unregister(ScrollLayoutElement& element)
{
    const auto found = std::find(m_scrollElementList.begin(), m_scrollElementList.end(), &element);
    if (found != m_scrollElementList.end())
        m_scrollElementList.erase(found);
    ForgetVisible(element);
}

void ScrollRectController::Show(ScrollLayoutElement& element)
{
    element.ShowLayoutElement();
    // Tested after the show function has run, since Lua may have changed the membership meanwhile.
    if (!element.m_inVisibleSet)
        m_visibleScrollElementSet.push_back(&element);
    element.m_inVisibleSet = true;
}

void ScrollRectController::Hide(ScrollLayoutElement& element)
{
    element.HideLayoutElement();
    ForgetVisible(element);
}

void ScrollRectController::ForgetVisible(ScrollLayoutElement& element)
{
    // The mark answers for hidden rows without searching the vector.
    if (!element.m_inVisibleSet)
        return;
    element.m_inVisibleSet = false;
    const auto found = std::find(m_visibleScrollElementSet.begin(), m_visibleScrollElementSet.end(), &element);
    if (found != m_visibleScrollElementSet.end())
        m_visibleScrollElementSet.erase(found);
}

void ScrollRectController::SetElementVisible(ScrollLayoutElement& element, bool isShow)
{
    // Acts on a change alone: a row already shown and asked to show again is left as it is, so
    // scrolling does not repeat its show function.
    if (isShow && !element.m_inVisibleSet)
        Show(element);
    else if (!isShow && element.m_inVisibleSet)
        Hide(element);
}

void ScrollRectController::UpdateScrollElementVisibility()
{
    const RectLayoutTransform* viewport = m_viewport.Get();
    // With no viewport the rectangle stays empty and the loop below hides the rows.
    const Ostrel::Rect view =
        viewport != nullptr ? Ostrel::RectLayoutUtility::ScreenRect(*viewport) : Ostrel::Rect();
    const float scale = viewport != nullptr ? Ostrel::RectLayoutUtility::ScreenScale(*viewport) : 0.0f;
    // Placeholders are mostly siblings: their parent's rectangle is found once.
    const Transform* lastParent = nullptr;
    Ostrel::Rect parentRect;
    // A show or hide callback may change the list: walk by index, over the
    // placeholders there were at the start.
    const std::size_t count = m_scrollElementList.size();
    // The first bound leaves out rows added during the pass, the second guards against removal.
    // With 10 rows at the start, 2 added still end the walk at 10, and 3 removed end it at 7.
    for (std::size_t i = 0; i < count && i < m_scrollElementList.size(); ++i)
    {
        ScrollLayoutElement* element = m_scrollElementList[i];
        bool show = false;
        // The cast is unchecked, so a registered row must have a RectLayoutTransform.
        const auto* rect = static_cast<const RectLayoutTransform*>(element->GetTransform());
        // An inactive row counts as out of view and gives its content back.
        if (viewport != nullptr && element->GetSceneObject()->ActiveInHierarchy())
        {
            const auto* parent = dynamic_cast<const RectLayoutTransform*>(rect->Parent());
            Ostrel::Rect screen;
            if (parent == nullptr)
                screen = Ostrel::RectLayoutUtility::ScreenRect(*rect);
            else
            {
                // For 50 rows in a run under one parent, the parent's rectangle is computed once.
                if (parent != lastParent)
                {
                    parentRect = Ostrel::RectLayoutUtility::ScreenRect(*parent);
                    lastParent = parent;
                }
                screen = Ostrel::RectLayoutUtility::ChildScreenRect(parentRect, *rect, scale);
            }
            show = screen.Overlaps(view);
        }
        SetElementVisible(*element, show);
    }
}

void ScrollRectController::ScrollToBottom()
{
    Ostrel::UI::ScrollRect* scroll = m_scrollRect.Get();
    if (scroll == nullptr)
    {
        Ostrel::EngineLog::LogWarning("Calling ScrollToBottom while scroll rect is null!");
        return;
    }
    m_manualScrolling = true;
    scroll->SetVerticalNormalizedPosition(0.0f);
    // Filling the bottom rows can change the content's height, so the layout is rebuilt and the
    // position set again. If content of 1000 in a viewport of 400 grows to 1200, the bottom moves
    // from offset 600 to 800.
    UpdateScrollElementVisibility();
    Ostrel::UI::LayoutRebuilder::ForceRebuildLayoutImmediate(m_content.Get());
    scroll->SetVerticalNormalizedPosition(0.0f);
    m_manualScrolling = false;
}

template <class Key>
ScrollElementCache* ScrollRectController::CacheFor(std::map<Key, Ostrel::Handle<ScrollElementCache>>& pool,
                                                   const Key& key, Ostrel::Handle<Transform>& root,
                                                   const char* rootName, const char* prefix,
                                                   SceneObject* templateObject)
{
    Init();
    const auto found = pool.find(key);
    // An entry whose cache was destroyed falls through and is replaced under the same key.
    if (found != pool.end())
    {
        if (ScrollElementCache* cache = found->second.Get())
            return cache;
    }
    if (root.Get() == nullptr)
        root = MakeRoot(rootName);
    // The number counts the other entries: the first cache gets 0, a new key beside three entries
    // gets 3, and replacing a dead entry among three gets 2. It serves the name alone; lookup goes
    // by key.
    SceneObject* obj = SceneObject::Create(prefix + std::to_string(pool.size() - (found != pool.end() ? 1 : 0)),
                                           Ostrel::TransformKind::RectLayout);
    auto* cache = obj->AddComponent<ScrollElementCache>();
    obj->SetActive(false);
    Transform* t = obj->GetTransform();
    t->SetParent(root.Get(), false);
    t->SetLocalPosition(Ostrel::Vector3::Zero());
    t->SetLocalScale(Ostrel::Vector3::One());
    t->SetRotation(Ostrel::Quaternion::Identity());
    // Set at creation and not updated when the cache is found again.
    cache->m_template = templateObject;
    cache->m_templateName = obj->Name();
    pool[key] = cache;
    return cache;
}

SceneObject* ScrollRectController::RequestViewInstance(SceneObject* templateObject)
{
    if (templateObject == nullptr)
        return nullptr;
    // Keyed by address, so two templates with the same name have separate caches.
    const SceneObject* key = templateObject;
    return CacheFor(m_viewInstanceCachePool, key, m_viewInstanceCacheRoot, "view_instance_cache",
                    "view_instance_cache_", templateObject)
        ->Take();
}

// Must be given the template used for the request, or the object lands among another template's
// copies.
void ScrollRectController::CacheViewInstance(SceneObject* obj, SceneObject* templateObject)
{
    if (obj == nullptr || templateObject == nullptr)
        return;
    const SceneObject* key = templateObject;
    CacheFor(m_viewInstanceCachePool, key, m_viewInstanceCacheRoot, "view_instance_cache", "view_instance_cache_",
             templateObject)
        ->GiveBack(obj);
}

ScrollLayoutElement* ScrollRectController::FindTemplate(const std::string& name) const
{
    for (ScrollLayoutElement* element : GetSceneObject()->GetComponentsInChildren<ScrollLayoutElement>(true))
    {
        // The first match wins, so template names should be unique below the controller. Copies
        // carry their cache's name and are not mistaken for the template.
        if (element->GetSceneObject()->Name() == name)
            return element;
    }
    return nullptr;
}

SceneObject* ScrollRectController::RequestScrollElement(const std::string& name)
{
    ScrollLayoutElement* found = FindTemplate(name);
    if (found == nullptr)
        return nullptr;
    SceneObject* obj = CacheFor(m_scrollElementCachePool, name, m_scrollElementCacheRoot, "scroll_element_cache",
                                "scroll_element_cache_", found->GetSceneObject())
                           ->Take();
    if (obj == nullptr)
        return nullptr;
    // A recycled placeholder was unregistered when it was given back, so it has to join the list
    // again.
    if (auto* element = obj->GetComponent<ScrollLayoutElement>())
        Register(*element);
    return obj;
}

void ScrollRectController::CacheScrollElement(SceneObject* obj, const std::string& name)
{
    ScrollLayoutElement* found = FindTemplate(name);
    if (found == nullptr || obj == nullptr)
        return;
    auto* element = obj->GetComponent<ScrollLayoutElement>();
    // Returns the content to its own cache first, so it does not travel into the pool inside the
    // placeholder.
    if (element != nullptr)
        element->HideLayoutElement();
    CacheFor(m_scrollElementCachePool, name, m_scrollElementCacheRoot, "scroll_element_cache",
             "scroll_element_cache_", found->GetSceneObject())
        ->GiveBack(obj);
    // HideLayoutElement leaves the visible mark alone; Unregister clears it.
    if (element != nullptr)
        Unregister(*element);
}

// Lua may call SetDestroy early; the call from OnDestroy then finds nothing to undo.
KT_BIND_CLASS(ScrollRectController, LuaOstrelEventHandler, "ScrollRectController", true,
              LuaBind::Method<&ScrollRectController::RequestScrollElement>("RequestScrollElement"),
              LuaBind::Method<&ScrollRectController::CacheScrollElement>("CacheScrollElement"),
              LuaBind::Method<&ScrollRectController::RequestViewInstance>("RequestViewInstance"),
              LuaBind::Method<&ScrollRectController::CacheViewInstance>("CacheViewInstance"),
              LuaBind::Method<&ScrollRectController::UpdateScrollElementVisibility>(
                  "UpdateScrollElementVisibility"),
              LuaBind::Method<&ScrollRectController::ScrollToBottom>("ScrollToBottom"),
              LuaBind::Method<&ScrollRectController::SetDestroy>("SetDestroy"));
