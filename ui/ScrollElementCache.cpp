// The pools of a virtualised scroll list.
#include "ui/ScrollElementCache.h"

#include "platform/engine/Transform.h"

using Ostrel::SceneObject;

// Uses the scene hierarchy itself as the free list: an object taken stays child 0 until the caller
// moves it to another parent, so that must happen before the next Take, which would otherwise
// return the same object.
SceneObject* ScrollElementCache::Take()
{
    Ostrel::Transform* own = GetTransform();
    if (own->ChildCount() > 0)
        return own->GetChild(0)->GetSceneObject();
    SceneObject* original = m_template.Get();
    if (original == nullptr)
        return nullptr;
    SceneObject* clone = Ostrel::Instantiate(original, nullptr, false);
    if (clone != nullptr)
        clone->SetName(m_templateName);
    return clone;
}

void ScrollElementCache::GiveBack(SceneObject* obj)
{
    if (obj == nullptr)
        return;
    obj->SetActive(false);
    obj->SetName(GetSceneObject()->Name());
    obj->GetTransform()->SetParent(GetTransform(), false);
}
