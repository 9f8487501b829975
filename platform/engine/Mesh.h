// Mesh: an asset of vertex positions with optional per-vertex uvs (channel
// 0), 32-bit colours and normals, and one or more sub-meshes of triangles
// (three vertex indices each, wound clockwise as seen from the front), with
// settable bounds. Mesh colliders and mesh filters share one; nothing is
// drawn. The dynamic mark and the uploads are recorded for the tests.
#pragma once

#include "platform/engine/Assets.h"
#include "platform/engine/Bounds.h"
#include "platform/engine/Color32.h"
#include "platform/engine/Vector2.h"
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
    // Keeps the triangles only when they still name existing vertices, and
    // the uvs, colours and normals only when their count still matches.
    void SetVertices(std::vector<Vector3> vertices);
    int VertexCount() const { return static_cast<int>(m_vertices.size()); }

    // Per-vertex data: empty, or one entry per vertex. Setting a list of
    // another non-zero length throws std::invalid_argument.
    const std::vector<Vector2>& Uv() const { return m_uv; }
    void SetUv(std::vector<Vector2> uv);
    const std::vector<Color32>& Colors32() const { return m_colors; }
    void SetColors32(std::vector<Color32> colors);
    const std::vector<Vector3>& Normals() const { return m_normals; }
    void SetNormals(std::vector<Vector3> normals);

    // Every sub-mesh's triangles, one after the other.
    const std::vector<int>& Triangles() const { return m_triangles; }
    // Makes the list the only sub-mesh. Throws std::invalid_argument for a
    // count that is not a multiple of 3 or an index outside the vertices;
    // recalculates the bounds.
    void SetTriangles(std::vector<int> triangles);
    // Sets one sub-mesh's triangles (checked as above); the sub-mesh count
    // grows to take subMesh. A negative subMesh throws std::out_of_range.
    void SetTriangles(std::vector<int> triangles, int subMesh);
    // One sub-mesh's triangles; throws std::out_of_range outside the count.
    const std::vector<int>& GetTriangles(int subMesh) const;
    int SubMeshCount() const { return static_cast<int>(m_subMeshes.size()); }
    int TriangleCount() const { return static_cast<int>(m_triangles.size() / 3); }

    // Drops the vertices, their data and the triangles (one empty sub-mesh
    // stays); the bounds become empty; the dynamic mark stays.
    void Clear();

    // Marks the mesh as rewritten often.
    void MarkDynamic() { m_dynamic = true; }
    bool IsDynamic() const { return m_dynamic; }
    // Hands the data to the (absent) graphics device. With
    // markNoLongerReadable the data is dropped and later reads are empty.
    void UploadMeshData(bool markNoLongerReadable);
    bool IsReadable() const { return m_readable; }
    // How many uploads this mesh had.
    int UploadCount() const { return m_uploadCount; }

    const Bounds& GetBounds() const { return m_bounds; }
    void SetBounds(const Bounds& bounds) { m_bounds = bounds; }
    // The box of the vertices that the triangles use; empty at the origin
    // without triangles.
    void RecalculateBounds();

private:
    void JoinSubMeshes();

    std::vector<Vector3> m_vertices;
    std::vector<Vector2> m_uv;
    std::vector<Color32> m_colors;
    std::vector<Vector3> m_normals;
    std::vector<std::vector<int>> m_subMeshes{1};
    std::vector<int> m_triangles;
    Bounds m_bounds;
    bool m_dynamic = false;
    bool m_readable = true;
    int m_uploadCount = 0;
};

} // namespace Ostrel
