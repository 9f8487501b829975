// NestedPrefab: a component that instantiates an object template as a child
// of its scene object when it is created, so that templates can contain
// other templates. While the game runs the template is let go once its
// instance is made. A template that contains itself, directly or through
// the templates it nests, is refused where it would repeat: each component
// knows the chain of templates it was built inside (the one that made it
// and those around that), and a template already in its chain is not
// instantiated again; an error names it and the rest of the tree stands.
// Main thread only.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/Assets.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/SceneObject.h"

#include <vector>

namespace OstrelAssist
{

class NestedPrefab : public Ostrel::Behaviour
{
public:
    NestedPrefab();

    // Null when none is set or it was let go.
    Ostrel::ObjectTemplate* Prefab() const;
    void SetPrefab(Ostrel::ObjectTemplate* prefab);
    // The instance made, or null.
    Ostrel::SceneObject* PrefabInstance() const { return m_prefabInstance.Get(); }

    // Does nothing while a live instance is held or without a template;
    // otherwise instantiates it under this object (local placement), names
    // the instance after the template in lower case and, while the game
    // runs, lets the template go.
    void Generate();
    // Destroys the instance at once and forgets it.
    void Clear();
    // Generates every NestedPrefab under sceneObject (inactive ones too),
    // then those inside each instance made, to any depth. Throws
    // ArgumentNullException for a null or destroyed sceneObject.
    static void RecursiveGenerate(Ostrel::SceneObject* sceneObject);

    // The template that this component is part of, set from the template's
    // settings: a nested template equal to it (or to one around it) is
    // refused.
    void SetOwnerTemplate(const Ostrel::ObjectTemplate* owner);

protected:
    void Awake() override { Generate(); }

private:
    Ostrel::AssetRef prefab;
    Ostrel::Handle<Ostrel::SceneObject> m_prefabInstance;
    // Instance ids of the templates this component was built inside.
    std::vector<int> m_templateChain;
};

} // namespace OstrelAssist

KT_HOST_TYPE(OstrelAssist::NestedPrefab);
