// Mesh data, its checks and its bounds.
#include "platform/engine/Mesh.h"

#include "platform/engine/AssetStore.h"

#include <memory>
#include <stdexcept>

namespace Ostrel
{

namespace
{

bool IndicesFit(const std::vector<int>& triangles, std::size_t vertexCount)
{
    for (const int index : triangles)
    {
        if (index < 0 || static_cast<std::size_t>(index) >= vertexCount)
            return false;
    }
    return true;
}

void CheckTriangles(const std::vector<int>& triangles, std::size_t vertexCount)
{
    if (triangles.size() % 3 != 0)
        throw std::invalid_argument("Mesh triangles: the index count must be a multiple of 3");
    if (!IndicesFit(triangles, vertexCount))
        throw std::invalid_argument("Mesh triangles: an index is outside the vertices");
}

template <typename T>
void SetPerVertex(std::vector<T>& target, std::vector<T> values, std::size_t vertexCount, const char* what)
{
    if (!values.empty() && values.size() != vertexCount)
        throw std::invalid_argument(std::string("Mesh ") + what + ": the count must match the vertices");
    target = std::move(values);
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

void Mesh::SetVertices(std::vector<Vector3> vertices)
{
    m_vertices = std::move(vertices);
    DropMismatched(m_uv, m_vertices.size());
    DropMismatched(m_colors, m_vertices.size());
    DropMismatched(m_normals, m_vertices.size());
    bool dropped = false;
    for (std::vector<int>& subMesh : m_subMeshes)
    {
        if (!IndicesFit(subMesh, m_vertices.size()))
        {
            subMesh.clear();
            dropped = true;
        }
    }
    if (dropped)
        JoinSubMeshes();
}

void Mesh::SetUv(std::vector<Vector2> uv)
{
    SetPerVertex(m_uv, std::move(uv), m_vertices.size(), "uvs");
}

void Mesh::SetColors32(std::vector<Color32> colors)
{
    SetPerVertex(m_colors, std::move(colors), m_vertices.size(), "colours");
}

void Mesh::SetNormals(std::vector<Vector3> normals)
{
    SetPerVertex(m_normals, std::move(normals), m_vertices.size(), "normals");
}

void Mesh::SetTriangles(std::vector<int> triangles)
{
    CheckTriangles(triangles, m_vertices.size());
    m_subMeshes.assign(1, {});
    m_subMeshes[0] = std::move(triangles);
    JoinSubMeshes();
    RecalculateBounds();
}

void Mesh::SetTriangles(std::vector<int> triangles, int subMesh)
{
    if (subMesh < 0)
        throw std::out_of_range("Mesh triangles: negative sub-mesh index");
    CheckTriangles(triangles, m_vertices.size());
    if (static_cast<std::size_t>(subMesh) >= m_subMeshes.size())
        m_subMeshes.resize(static_cast<std::size_t>(subMesh) + 1);
    m_subMeshes[static_cast<std::size_t>(subMesh)] = std::move(triangles);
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
    const Vector3& first = m_vertices[static_cast<std::size_t>(m_triangles.front())];
    m_bounds = Bounds(first, Vector3::Zero());
    for (const int index : m_triangles)
        m_bounds.Encapsulate(m_vertices[static_cast<std::size_t>(index)]);
}

} // namespace Ostrel
