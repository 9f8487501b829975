// Debug texts about engine objects.
#include "host/OstrelDebugHelper.h"

#include "luabridge/LuaBind.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Transform.h"

#include <vector>

std::string OstrelDebugHelper::FormatSceneObjectPath(const Ostrel::Handle<Ostrel::SceneObject>& obj)
{
    const Ostrel::SceneObject& target = *obj;
    std::vector<const Ostrel::Transform*> chain;
    for (const Ostrel::Transform* t = target.GetTransform(); t != nullptr; t = t->Parent())
        chain.push_back(t);

    std::string path;
    if (Ostrel::Scenes::SceneCount() > 1)
    {
        if (const Ostrel::Scene* scene = target.GetScene())
            path += scene->Name();
        path += "::";
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        if (it != chain.rbegin())
            path += '/';
        path += (*it)->GetSceneObject()->Name();
    }
    return path;
}

namespace
{

// The binder reads an object argument as a pointer (nil or destroyed: null).
std::string FormatSceneObjectPathForLua(Ostrel::SceneObject* obj)
{
    return OstrelDebugHelper::FormatSceneObjectPath(obj);
}

} // namespace

KT_BIND_CLASS(OstrelDebugHelper, HostObject, "OstrelDebugHelper", true,
              LuaBind::StaticMethod<&FormatSceneObjectPathForLua>("FormatSceneObjectPath"));
