// KTFenceingMesh: turns a closed polygon of points into a vertical fence
// band (from 1 below to 2 above each point, u = 0.2 x the running
// horizontal length) written into a scene object's mesh.
#pragma once

#include "platform/engine/SceneObject.h"
#include "platform/engine/Vector3.h"

#include <vector>

class KTFenceingMesh
{
public:
    // Writes the band into the mesh of go's mesh filter (cleared first);
    // nothing with fewer than two points, or without a filter holding a mesh.
    static void CreateMesh(Ostrel::SceneObject* go, const std::vector<Ostrel::Vector3>& pts);
};
