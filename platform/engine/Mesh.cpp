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

} // namespace

Mesh* Mesh::Create(std::string name)
{
    return AssetStore::Instance().Adopt(std::make_unique<Mesh>(std::move(name)));
}

void Mesh::SetVertices(std::vector<Vector3> vertices)
{
    m_vertices = std::move(vertices);
    if (!IndicesFit(m_triangles, m_vertices.size()))
        m_triangles.clear();
}

void Mesh::SetTriangles(std::vector<int> triangles)
{
    if (triangles.size() % 3 != 0)
        throw std::invalid_argument("Mesh triangles: the index count must be a multiple of 3");
    if (!IndicesFit(triangles, m_vertices.size()))
        throw std::invalid_argument("Mesh triangles: an index is outside the vertices");
    m_triangles = std::move(triangles);
    RecalculateBounds();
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
