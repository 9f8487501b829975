// ScrollElementCache: a pool of inactive copies of one template, kept as the
// children of the cache's own scene object. Taking gives the first cached
// child as it is (still inactive and parented under the cache) or a new
// clone of the template named with the cache's clone name; giving back
// deactivates the object, renames it after the cache and parents it under
// the cache. Main thread only.
#pragma once

#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/SceneObject.h"

#include <string>

class ScrollElementCache : public Ostrel::Behaviour
{
public:
    ScrollElementCache() = default;

    // Null when the template is gone.
    Ostrel::SceneObject* Take();
    // Ignored for null.
    void GiveBack(Ostrel::SceneObject* obj);

    Ostrel::Handle<Ostrel::SceneObject> m_template;
    std::string m_templateName;
    Ostrel::Handle<Ostrel::SceneObject> m_placeholder;
};
