// The two marker components that steer static batching (set in the stored
// object templates, never at run time): OverrideMeshBounds replaces the
// bounds of its mesh filters' meshes with a world-space box before batching
// (while bOverrideBounds is set), NoBatchingComponent keeps its object out.
// RegisterTemplateComponents makes both known to object templates:
//   "OverrideMeshBounds"   bOverrideBounds, meshFilters (paths of nodes of
//                          the template with a mesh filter, joined by ","),
//                          boundsInWorld (centre and half-size, six
//                          numbers joined by ",")
//   "NoBatchingComponent"  no settings
#pragma once

#include "platform/engine/Bounds.h"
#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/MeshFilter.h"

#include <optional>
#include <vector>

class OverrideMeshBounds : public Ostrel::Component
{
public:
    OverrideMeshBounds() = default;

    bool bOverrideBounds = true;
    // None, or the filters (an entry may be gone) whose meshes get the box.
    std::optional<std::vector<Ostrel::Handle<Ostrel::MeshFilter>>> meshFilters;
    Ostrel::Bounds boundsInWorld;
};

class NoBatchingComponent : public Ostrel::Component
{
public:
    NoBatchingComponent() = default;
};

// Called once at start-up, before templates are instantiated; again is
// harmless.
void RegisterBatchingTemplateComponents();
