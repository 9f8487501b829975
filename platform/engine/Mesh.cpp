// Mesh data, its checks and its bounds.
#include "platform/engine/Mesh.h"

#include "platform/engine/AssetStore.h"

#include <functional>
#include <memory>
#include <stdexcept>

namespace Ostrel
{

namespace
{

// Setters check the incoming list against the current vertex count before they write, so a
// rejected call leaves the mesh unchanged; vertices therefore go in first, then per-vertex data
// and triangles. The sub-mesh lists are the source, and m_triangles is their concatenation,
// rebuilt by JoinSubMeshes whenever one changes. The triangle setters then refit the bounds from
// that joined list, while SetVertices leaves the bounds as they are.
bool IndicesFit(std::span<const int> triangles, std::size_t vertexCount)
{
    for (const int index : triangles)
    {
        if (index < 0 || static_cast<std::size_t>(index) >= vertexCount)
            return false;
    }
    return true;
}

void CheckTriangles(std::span<const int> triangles, std::size_t vertexCount)
{
    if (triangles.size() % 3 != 0)
        throw std::invalid_argument("Mesh triangles: the index count must be a multiple of 3");
    if (!IndicesFit(triangles, vertexCount))
        throw std::invalid_argument("Mesh triangles: an index is outside the vertices");
}

// target = values, also when values lies inside target (a mesh's own list
// handed back to it), which assign alone may not be given.
template <typename T> void CopyInto(std::vector<T>& target, std::span<const T> values)
{
    // std::less orders pointers into unrelated arrays consistently, which a plain < does not
    // promise.
    const std::less<const T*> before;
    if (!values.empty() && !before(values.data(), target.data()) &&
        before(values.data(), target.data() + target.size()))
    {
        // With a target of six entries and values covering its last three, assign would overwrite
        // its own source, so the values go through a separate vector first.
        std::vector<T> copy(values.begin(), values.end());
        target = std::move(copy);
        return;
    }
    target.assign(values.begin(), values.end());
}

// Zero is accepted as "no data" and empties the list: with 4 vertices, counts 0 and 4 pass and 3
// throws.
void CheckPerVertex(std::size_t count, std::size_t vertexCount, const char* what)
{
    if (count != 0 && count != vertexCount)
        throw std::invalid_argument(std::string("Mesh ") + what + ": the count must match the vertices");
}

template <typename T>
void SetPerVertex(std::vector<T>& target, std::span<const T> values, std::size_t vertexCount,
                  const char* what)
{
    CheckPerVertex(values.size(), vertexCount, what);
    CopyInto(target, values);
}

template <typename T> void DropMismatched(std::vector<T>& values, std::size_t vertexCount)
{
    if (values.size() != vertexCount)
        values.clear();
}

} // namespace

Mesh* Mesh::Create(std::string name)
{
    return AssetStore::Instance().Adopt(std::make_unique<Mesh>(std::move(name)));
}

void Mesh::SetVertices(std::span<const Vector3> vertices)
{
    CopyInto(m_vertices, vertices);
    // The new vertices are already stored here, so each list is measured against the new count.
    DropMismatched(m_uv, m_vertices.size());
    DropMismatched(m_colors, m_vertices.size());
    DropMismatched(m_normals, m_vertices.size());
    bool dropped = false;
    for (std::vector<int>& subMesh : m_subMeshes)
    {
        if (!IndicesFit(subMesh, m_vertices.size()))
        {
            // The sub-mesh is emptied whole but keeps its slot, so the numbers of the others do
            // not shift. Going from 8 vertices to 4, a list that uses index 5 is cleared and one
            // that uses only 0 to 3 stays.
            subMesh.clear();
            dropped = true;
        }
    }
    if (dropped)
        JoinSubMeshes();
}

void Mesh::SetUv(std::span<const Vector2> uv)
{
    SetPerVertex(m_uv, uv, m_vertices.size(), "uvs");
}

void Mesh::SetColors(std::span<const Color> colors)
{
    SetPerVertex(m_colors, colors, m_vertices.size(), "colours");
}

std::vector<Color32> Mesh::Colors32() const
{
    std::vector<Color32> colors;
    colors.reserve(m_colors.size());
    for (const Color& color : m_colors)
        colors.push_back(Color32::FromColor(color));
    return colors;
}

void Mesh::SetColors32(std::span<const Color32> colors)
{
    CheckPerVertex(colors.size(), m_vertices.size(), "colours");
    m_colors.resize(colors.size());
    for (std::size_t i = 0; i < colors.size(); ++i)
        m_colors[i] = colors[i].ToColor();
}

void Mesh::SetNormals(std::span<const Vector3> normals)
{
    SetPerVertex(m_normals, normals, m_vertices.size(), "normals");
}

void Mesh::SetTriangles(std::span<const int> triangles)
{
    CheckTriangles(triangles, m_vertices.size());
    // Copied before the other sub-meshes go: the list may be one of them.
    CopyInto(m_subMeshes[0], triangles);
    // m_subMeshes holds at least one list at all times, which is why entry 0 can be written
    // without a check.
    m_subMeshes.resize(1);
    JoinSubMeshes();
    RecalculateBounds();
}

void Mesh::SetTriangles(std::span<const int> triangles, int subMesh)
{
    if (subMesh < 0)
        throw std::out_of_range("Mesh triangles: negative sub-mesh index");
    CheckTriangles(triangles, m_vertices.size());
    // Growing the outer vector moves the inner ones, and a moved vector keeps its buffer, so a
    // list taken from another sub-mesh is still readable below.
    if (static_cast<std::size_t>(subMesh) >= m_subMeshes.size())
        m_subMeshes.resize(static_cast<std::size_t>(subMesh) + 1);
    CopyInto(m_subMeshes[static_cast<std::size_t>(subMesh)], triangles);
    JoinSubMeshes();
    RecalculateBounds();
}

const std::vector<int>& Mesh::GetTriangles(int subMesh) const
{
    if (subMesh < 0 || static_cast<std::size_t>(subMesh) >= m_subMeshes.size())
        throw std::out_of_range("Mesh triangles: sub-mesh index outside the count");
    return m_subMeshes[static_cast<std::size_t>(subMesh)];
}

void Mesh::Clear()
{
    m_vertices.clear();
    m_uv.clear();
    m_colors.clear();
    m_normals.clear();
    m_subMeshes.assign(1, {});
    m_triangles.clear();
    m_bounds = Bounds();
}

// Every call counts as an upload, whether or not the data is dropped. Unlike Clear, dropping the
// data keeps the bounds.
void Mesh::UploadMeshData(bool markNoLongerReadable)
{
    ++m_uploadCount;
    if (!markNoLongerReadable)
        return;
    m_readable = false;
    m_vertices.clear();
    m_uv.clear();
    m_colors.clear();
    m_normals.clear();
    m_subMeshes.assign(1, {});
    m_triangles.clear();
}

void Mesh::JoinSubMeshes()
{
    if (m_subMeshes.size() == 1)
    {
        m_triangles = m_subMeshes[0];
        return;
    }
    // Sub-meshes of 6 and 3 indices give 9 joined ones, in sub-mesh order, so TriangleCount reads
    // 3.
    m_triangles.clear();
    for (const std::vector<int>& subMesh : m_subMeshes)
        m_triangles.insert(m_triangles.end(), subMesh.begin(), subMesh.end());
}

void Mesh::RecalculateBounds()
{
    if (m_triangles.empty())
    {
        m_bounds = Bounds();
        return;
    }
    // The box starts at a vertex in use, not at the origin, which would otherwise be included
    // wrongly. The lookups are unchecked: they rely on CheckTriangles and on SetVertices dropping
    // lists that no longer fit.
    const Vector3& first = m_vertices[static_cast<std::size_t>(m_triangles.front())];
    m_bounds = Bounds(first, Vector3::Zero());
    for (const int index : m_triangles)
        m_bounds.Encapsulate(m_vertices[static_cast<std::size_t>(index)]);
}

} // namespace Ostrel
