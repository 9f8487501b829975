// Mesh: an asset of vertex positions and triangles (three vertex indices
// each, wound clockwise as seen from the front) with settable bounds. Mesh
// colliders and mesh filters share one; nothing is drawn.
#pragma once

#include "platform/engine/Assets.h"
#include "platform/engine/Bounds.h"
#include "platform/engine/Vector3.h"

#include <string>
#include <vector>

namespace Ostrel
{

class Mesh : public Asset
{
public:
    explicit Mesh(std::string name = {}) : Asset(AssetKind::Mesh, std::move(name)) {}
    // A new empty mesh owned by the engine.
    static Mesh* Create(std::string name = {});

    const std::vector<Vector3>& Vertices() const { return m_vertices; }
    // Keeps the triangles only when they still name existing vertices.
    void SetVertices(std::vector<Vector3> vertices);
    const std::vector<int>& Triangles() const { return m_triangles; }
    // Throws std::invalid_argument for a count that is not a multiple of 3
    // or an index outside the vertices; recalculates the bounds.
    void SetTriangles(std::vector<int> triangles);
    int TriangleCount() const { return static_cast<int>(m_triangles.size() / 3); }

    const Bounds& GetBounds() const { return m_bounds; }
    void SetBounds(const Bounds& bounds) { m_bounds = bounds; }
    // The box of the vertices that the triangles use; empty at the origin
    // without triangles.
    void RecalculateBounds();

private:
    std::vector<Vector3> m_vertices;
    std::vector<int> m_triangles;
    Bounds m_bounds;
};

} // namespace Ostrel
