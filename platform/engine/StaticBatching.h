// StaticBatching: the engine's combining of static meshes under a root
// object. Nothing is drawn, so nothing is merged: each call is recorded with
// its objects and root (handles, so a destroyed one reads null), for the
// tests and diagnostics to read back; an engine reset forgets them.
// Combine of a root alone gathers the objects itself: every static object
// with a mesh renderer in the root's tree. Main thread only.
#pragma once

#include "platform/engine/Handle.h"
#include "platform/engine/SceneObject.h"

#include <vector>

namespace Ostrel
{

class StaticBatching
{
public:
    struct Call
    {
        std::vector<Handle<SceneObject>> objects;
        Handle<SceneObject> root;
    };

    static void Combine(const std::vector<SceneObject*>& objects, SceneObject* root);
    // ---- Combining a whole tree ----
    // Records the static objects with a mesh renderer in root's tree (root
    // included, inactive ones too, in tree order) under root; nothing for a
    // null root.
    static void Combine(SceneObject* root);
    static const std::vector<Call>& Calls();
    static void Reset();
};

} // namespace Ostrel
