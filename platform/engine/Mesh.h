// Mesh: an asset of vertex positions with optional per-vertex uvs (channel
// 0), colours (kept as floats, also set and read as bytes) and normals, and
// one or more sub-meshes of triangles (three vertex indices each, wound
// clockwise as seen from the front), with settable bounds. Every setter
// copies the data it is handed into the mesh's own storage, reusing its
// capacity, so a caller may pass the same buffer again and again. Mesh
// colliders and mesh filters share one; nothing is drawn. The dynamic mark
// and the uploads are recorded for the tests.
#pragma once

#include "platform/engine/Assets.h"
#include "platform/engine/Bounds.h"
#include "platform/engine/Color.h"
#include "platform/engine/Color32.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"

#include <initializer_list>
#include <span>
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
    void SetVertices(std::span<const Vector3> vertices);
    void SetVertices(std::initializer_list<Vector3> vertices) { SetVertices(Span(vertices)); }
    int VertexCount() const { return static_cast<int>(m_vertices.size()); }

    // Per-vertex data: empty, or one entry per vertex. Setting a list of
    // another non-zero length throws std::invalid_argument and changes
    // nothing.
    const std::vector<Vector2>& Uv() const { return m_uv; }
    void SetUv(std::span<const Vector2> uv);
    void SetUv(std::initializer_list<Vector2> uv) { SetUv(Span(uv)); }
    // The colours as set; byte colours read back exactly (k / 255).
    const std::vector<Color>& Colors() const { return m_colors; }
    void SetColors(std::span<const Color> colors);
    void SetColors(std::initializer_list<Color> colors) { SetColors(Span(colors)); }
    // The colours as bytes (each channel clamped, times 255, rounded).
    std::vector<Color32> Colors32() const;
    void SetColors32(std::span<const Color32> colors);
    void SetColors32(std::initializer_list<Color32> colors) { SetColors32(Span(colors)); }
    const std::vector<Vector3>& Normals() const { return m_normals; }
    void SetNormals(std::span<const Vector3> normals);
    void SetNormals(std::initializer_list<Vector3> normals) { SetNormals(Span(normals)); }

    // Every sub-mesh's triangles, one after the other.
    const std::vector<int>& Triangles() const { return m_triangles; }
    // Makes the list the only sub-mesh. Throws std::invalid_argument for a
    // count that is not a multiple of 3 or an index outside the vertices,
    // leaving the mesh as it was; recalculates the bounds.
    void SetTriangles(std::span<const int> triangles);
    void SetTriangles(std::initializer_list<int> triangles) { SetTriangles(Span(triangles)); }
    // Sets one sub-mesh's triangles (checked as above); the sub-mesh count
    // grows to take subMesh. A negative subMesh throws std::out_of_range.
    void SetTriangles(std::span<const int> triangles, int subMesh);
    void SetTriangles(std::initializer_list<int> triangles, int subMesh)
    {
        SetTriangles(Span(triangles), subMesh);
    }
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
    template <class T> static std::span<const T> Span(std::initializer_list<T> list)
    {
        return {list.begin(), list.size()};
    }
    void JoinSubMeshes();

    std::vector<Vector3> m_vertices;
    std::vector<Vector2> m_uv;
    std::vector<Color> m_colors;
    std::vector<Vector3> m_normals;
    std::vector<std::vector<int>> m_subMeshes{1};
    std::vector<int> m_triangles;
    Bounds m_bounds;
    bool m_dynamic = false;
    bool m_readable = true;
    int m_uploadCount = 0;
};

} // namespace Ostrel
