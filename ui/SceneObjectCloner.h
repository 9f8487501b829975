// SceneObjectCloner: keeps ItemCount copies of a template child shown under
// the template's parent. The children present before the first resize are
// set aside once (hidden, never used as items); later items are clones named
// "item_N". Surplus items are kept for reuse and hidden through the
// item-visibility toggler (UIHelper installs a canvas-group one) or by
// deactivation, unless destroying them is asked for. Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/SceneObject.h"

#include <vector>

class SceneObjectCloner : public Ostrel::Behaviour
{
public:
    using ItemVisibleToggler = void (*)(Ostrel::SceneObject* item, bool visible);

    SceneObjectCloner() : m_isDestroyDisappearedItems(DefaultIsDestroyDisappearedItems) {}

    static inline bool DefaultIsDestroyDisappearedItems = false;

    int ItemCount() const { return m_itemCount; }
    // Resizes when the count differs or before the first resize.
    void SetItemCount(int count);
    // The count a template gives, before the first resize (at start).
    void SetInitialItemCount(int count) { m_itemCount = count; }
    bool IsDestroyDisappearedItems() const { return m_isDestroyDisappearedItems; }
    void SetIsDestroyDisappearedItems(bool value) { m_isDestroyDisappearedItems = value; }
    Ostrel::SceneObject* Template() const { return m_Template.Get(); }
    void SetTemplate(Ostrel::SceneObject* item) { m_Template = item; }
    void SetItemVisibleToggler(ItemVisibleToggler toggler) { m_itemVisibleToggler = toggler; }

    void Resize();
    // The shown item at index; null, with an error logged, outside the count.
    Ostrel::SceneObject* GetItem(int index) const;

protected:
    void Start() override { Resize(); }

private:
    int m_itemCount = 0;
    bool m_isDestroyDisappearedItems;
    ItemVisibleToggler m_itemVisibleToggler = nullptr;
    Ostrel::Handle<Ostrel::SceneObject> m_Template;
    // The children set aside at the first resize; -1 before it.
    int m_resizeHiddenItems = -1;
    std::vector<Ostrel::Handle<Ostrel::SceneObject>> m_Children;
};

KT_HOST_TYPE(SceneObjectCloner);
