// The cloner's resize and item lookup.
#include "ui/SceneObjectCloner.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/engine/Application.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Transform.h"

#include <string>

using namespace Ostrel;

// Stores the count and lets Resize do the work. An equal count returns early only once a first
// resize has run, so a component whose count already matches still gets its items built.
void SceneObjectCloner::SetItemCount(int count)
{
    if (count == m_itemCount && m_resizeHiddenItems >= 0)
        return;
    m_itemCount = count;
    Resize();
}

void SceneObjectCloner::Resize()
{
    // Emptied before any early return, so without a template GetItem finds no items rather than
    // those of the previous resize.
    m_Children.clear();
    Transform* own = GetTransform();
    if (m_resizeHiddenItems < 0)
    {
        SceneObject* item = m_Template.Get();
        for (int i = 0; i < own->ChildCount(); ++i)
        {
            SceneObject* child = own->GetChild(i)->GetSceneObject();
            if (child != item)
                child->SetName("_hidden");
            child->SetActive(false);
        }
        // Taken once and used from then on as the index of the first item, so the children set
        // aside must stay in front of the clones.
        m_resizeHiddenItems = own->ChildCount();
    }
    SceneObject* item = m_Template.Get();
    if (item == nullptr)
    {
        // The first-resize mark is already set here. After assigning a Template, call Resize:
        // SetItemCount with an unchanged count returns early.
        EngineLog::LogError("SceneObjectCloner '" + Name() + "' can not resize with no Template");
        return;
    }
    item->SetActive(false);
    Transform* parent = item->GetTransform()->Parent();
    if (parent == nullptr)
        parent = own;
    const int hidden = m_resizeHiddenItems;
    // With 1 child set aside and a count of 3, clones are added until the parent has 4 children.
    // Surplus items of an earlier resize count too and are reused.
    while (parent->ChildCount() - hidden < m_itemCount)
    {
        SceneObject* clone = Instantiate(item, parent, false);
        if (clone == nullptr)
            break;
        // The clone is already among the children, so names start at item_1 while GetItem indexes
        // start at 0.
        clone->SetName("item_" + std::to_string(parent->ChildCount() - hidden));
        clone->GetTransform()->SetLocalPosition(item->GetTransform()->LocalPosition());
        clone->GetTransform()->SetLocalScale(item->GetTransform()->LocalScale());
    }
    // The second bound matters when cloning broke off early: fewer items than asked for are then
    // listed.
    for (int i = 0; i < m_itemCount && hidden + i < parent->ChildCount(); ++i)
    {
        SceneObject* child = parent->GetChild(hidden + i)->GetSceneObject();
        // Needed even with a toggler, since the item may have been deactivated by a resize that
        // ran before one was installed.
        child->SetActive(true);
        if (m_itemVisibleToggler != nullptr)
            m_itemVisibleToggler(child, true);
        m_Children.emplace_back(child);
    }
    // Runs backwards because detaching a child shifts the indexes of those after it. With 1 set
    // aside, a count of 2 and 5 children, it handles 4 and then 3.
    for (int i = parent->ChildCount() - 1; i >= hidden + m_itemCount; --i)
    {
        SceneObject* child = parent->GetChild(i)->GetSceneObject();
        if (!Application::IsPlaying())
        {
            child->GetTransform()->SetParent(nullptr);
            Object::DestroyImmediate(child);
        }
        else if (m_isDestroyDisappearedItems)
        {
            child->SetActive(false);
            // Detached first, so the next Resize does not count this child, whenever its
            // destruction takes place.
            child->GetTransform()->SetParent(nullptr);
            Object::Destroy(child);
        }
        else if (m_itemVisibleToggler != nullptr)
            m_itemVisibleToggler(child, false);
        else
            child->SetActive(false);
    }
}

SceneObject* SceneObjectCloner::GetItem(int index) const
{
    const int count = static_cast<int>(m_Children.size());
    if (index < 0 || index >= count)
    {
        // A negative index gets this message too, and an empty list reports a max of -1.
        EngineLog::LogError("Item index too large, max: " + std::to_string(count - 1) +
                            ", got: " + std::to_string(index));
        return nullptr;
    }
    return m_Children[static_cast<std::size_t>(index)].Get();
}

KT_BIND_CLASS(
    SceneObjectCloner, Ostrel::Behaviour, "SceneObjectCloner", true,
    LuaBind::Property<&SceneObjectCloner::ItemCount, &SceneObjectCloner::SetItemCount>("ItemCount"),
    LuaBind::Property<&SceneObjectCloner::IsDestroyDisappearedItems,
                      &SceneObjectCloner::SetIsDestroyDisappearedItems>("IsDestroyDisappearedItems"),
    LuaBind::Field<&SceneObjectCloner::DefaultIsDestroyDisappearedItems>("DefaultIsDestroyDisappearedItems"),
    LuaBind::Property<&SceneObjectCloner::Template, &SceneObjectCloner::SetTemplate>("Template"),
    LuaBind::Method<&SceneObjectCloner::Resize>("Resize"),
    LuaBind::Method<&SceneObjectCloner::GetItem>("GetItem"));
