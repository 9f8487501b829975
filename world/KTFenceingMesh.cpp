// The fence band of a closed polygon.
#include "world/KTFenceingMesh.h"

#include "platform/engine/Mesh.h"
#include "platform/engine/MeshFilter.h"

#include <cmath>

using Ostrel::Vector2;
using Ostrel::Vector3;

namespace
{

constexpr float kBelow = 1.0f;
constexpr float kAbove = 2.0f;
constexpr float kUPerLength = 0.2f;

} // namespace

void KTFenceingMesh::CreateMesh(Ostrel::SceneObject* go, const std::vector<Vector3>& pts)
{
    const auto n = static_cast<int>(pts.size());
    if (go == nullptr || n < 2)
        return;
    Ostrel::MeshFilter* filter = go->GetComponent<Ostrel::MeshFilter>();
    Ostrel::Mesh* mesh = filter != nullptr ? filter->SharedMesh() : nullptr;
    if (mesh == nullptr)
        return;
    std::vector<Vector3> vertices;
    std::vector<Vector2> uvs;
    std::vector<int> triangles;
    vertices.reserve(2 * pts.size());
    uvs.reserve(2 * pts.size());
    triangles.reserve(6 * pts.size());
    float length = 0.0f;
    for (int j = 0; j < n; ++j)
    {
        const Vector3& p = pts[static_cast<std::size_t>(j)];
        if (j > 0)
        {
            const Vector3& q = pts[static_cast<std::size_t>(j - 1)];
            const float dx = p.x - q.x;
            const float dz = p.z - q.z;
            // Height is left out, so a steep side does not stretch u. After 10 horizontal units u
            // is 0.2 x 10 = 2.
            length += std::sqrt(dx * dx + dz * dz);
        }
        // Each point adds its bottom vertex at index 2j and its top at 2j + 1. The uvs follow the
        // same order and the triangle indices rely on it.
        vertices.emplace_back(p.x, p.y - kBelow, p.z);
        vertices.emplace_back(p.x, p.y + kAbove, p.z);
        const float u = kUPerLength * length;
        uvs.emplace_back(u, 0.0f);
        uvs.emplace_back(u, 1.0f);
        // Joins the previous pair to this one with two triangles: j = 1 gives (0, 1, 2) and (1, 3,
        // 2), both wound the same way.
        if (j > 0)
            triangles.insert(triangles.end(), {2 * j - 2, 2 * j - 1, 2 * j, 2 * j - 1, 2 * j + 1, 2 * j});
    }
    // The closing side returns to vertices 0 and 1 instead of adding a pair; four points give (6,
    // 7, 0) and (7, 1, 0).
    triangles.insert(triangles.end(), {2 * n - 2, 2 * n - 1, 0, 2 * n - 1, 1, 0});
    mesh->Clear();
    mesh->SetVertices(std::move(vertices));
    mesh->SetUv(std::move(uvs));
    mesh->SetTriangles(std::move(triangles));
}
