// The back-button forwarder and its description.
#include "ui/KTReturnComponent.h"

#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/engine/MessageDelivery.h"
#include "platform/engine/Transform.h"
#include "ui/GUIRoot.h"

// Finds a target object by its type and names and forwards a click to it as the message "Press".
// FindTargetObj stores what Search finds in TargetObj, and InvokeClick reads only that field, so
// the lookup has to come first unless the target was set directly.
Ostrel::SceneObject* KTReturnComponent::Search(Ostrel::SceneObject* obj, const std::string& name)
{
    if (obj == nullptr)
        return nullptr;
    if (name == ".")
        return obj;
    Ostrel::Transform* transform = obj->GetTransform();
    if (name == "..")
    {
        Ostrel::Transform* parent = transform->Parent();
        return parent != nullptr ? parent->GetSceneObject() : nullptr;
    }
    // Depth first: a child's whole subtree is searched before its next sibling. If the first child
    // holds a deeper "B" and the second child is itself "B", the deeper one is found. The start
    // object's own name is not compared.
    for (int i = 0; i < transform->ChildCount(); ++i)
    {
        Ostrel::SceneObject* child = transform->GetChild(i)->GetSceneObject();
        if (child->Name() == name)
            return child;
        if (Ostrel::SceneObject* found = Search(child, name))
            return found;
    }
    return nullptr;
}

void KTReturnComponent::FindTargetObj()
{
    // A target that still resolves is kept, so repeated calls are cheap and a target set by a
    // script wins over the names.
    if (TargetObj.Get() != nullptr)
        return;
    switch (nType)
    {
    case TargetType::Self:
        TargetObj = GetSceneObject();
        break;
    case TargetType::Child:
        if (!TargetObjName.empty())
            TargetObj = Search(GetSceneObject(), TargetObjName);
        break;
    case TargetType::Other:
    {
        Ostrel::SceneObject* root = GUIRoot::GetOGUIRootObj();
        if (TargetPanelName.empty() || root == nullptr)
            break;
        // The panel is searched first and the target only below it, so equal names in other panels
        // do not interfere. If the panel is not found, TargetObj stays as it was.
        Ostrel::SceneObject* panel = Search(root, TargetPanelName);
        if (panel != nullptr && !TargetObjName.empty())
            TargetObj = Search(panel, TargetObjName);
        break;
    }
    }
}

void KTReturnComponent::InvokeClick()
{
    // Without a resolved target the click does nothing; no lookup is tried here.
    if (Ostrel::SceneObject* target = TargetObj.Get())
        Ostrel::MessageDelivery::SendMessage(*target, "Press");
}

KT_BIND_CLASS(KTReturnComponent, Ostrel::Behaviour, "KTReturnComponent", true,
              LuaBind::Field<&KTReturnComponent::nType>("nType"),
              LuaBind::Field<&KTReturnComponent::TargetObj>("TargetObj"),
              LuaBind::Field<&KTReturnComponent::TargetPanelName>("TargetPanelName"),
              LuaBind::Field<&KTReturnComponent::TargetObjName>("TargetObjName"),
              LuaBind::Field<&KTReturnComponent::nPriority>("nPriority"),
              LuaBind::Method<&KTReturnComponent::FindTargetObj>("FindTargetObj"),
              LuaBind::Method<&KTReturnComponent::InvokeClick>("InvokeClick"));
