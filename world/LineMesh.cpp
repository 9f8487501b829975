// The line ribbon: its curve points, the segment objects and the quads of
// each curve.
#include "world/LineMesh.h"

#include "platform/engine/MeshFilter.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Transform.h"
#include "util/KTUtilityForLua.h"
#include "world/BezierUtility.h"

#include <algorithm>
#include <stdexcept>
#include <string>

using Ostrel::Vector3;

namespace
{

// Degrees of bend per quad.
constexpr float kDegreesPerQuad = 5.0f;

} // namespace

void LineMesh::SetCurvePointCount(int curvePointCount)
{
    if (curvePointCount < 2)
        return;
    // Points that remain keep their width, which matters to SetBezierPointList because it sets
    // none.
    curvePoints.resize(static_cast<std::size_t>(curvePointCount));
}

void LineMesh::SetBezierPointList(const std::vector<Vector3>& pointList)
{
    const auto count = static_cast<int>(pointList.size());
    // Counts of 4, 7 and 10 pass. A count of 5 leaves a remainder of 1 and keeps the present
    // curve.
    if (count < 4 || (count - 1) % 3 != 0)
        return;
    const int curves = (count - 1) / 3;
    SetCurvePointCount(curves + 1);
    const auto at = [&pointList](int index) { return pointList[static_cast<std::size_t>(index)]; };
    // Runs from the end because the bend of curve i needs the incoming offset of point i + 1,
    // which this pass has then already written.
    for (int i = curves; i >= 0; --i)
    {
        CurveInfo& point = curvePoints[static_cast<std::size_t>(i)];
        // With 7 points the positions are 0, 3 and 6, and the controls between them are 1, 2, 4
        // and 5. The first point's incoming offset and the last point's outgoing one are left as
        // they were; RepaintMesh reads neither.
        point.position = at(3 * i);
        if (i > 0)
            point.previousCurveOffset = at(3 * i - 1) - point.position;
        if (i < curves)
        {
            point.nextCurveOffset = at(3 * i + 1) - point.position;
            // The incoming offset points backwards along the curve, so it is negated; a straight
            // curve then has a bend of 0.
            const float bend = KTUtilityForLua::Vector3Angle(
                point.nextCurveOffset, -curvePoints[static_cast<std::size_t>(i + 1)].previousCurveOffset);
            // A bend of 4 degrees gives 1 quad and 90 degrees give 19. The added 1 keeps the count
            // valid for AddSegmentMesh.
            point.divideCount = 1 + static_cast<int>(bend / kDegreesPerQuad);
        }
    }
}

std::vector<Ostrel::SceneObject*> LineMesh::SegmentObjects() const
{
    std::vector<Ostrel::SceneObject*> objects;
    for (const auto& segment : m_segmentObjects)
        objects.push_back(segment.Get());
    return objects;
}

Ostrel::Mesh* LineMesh::SegmentMesh(int index) const
{
    // An index out of range throws std::out_of_range, and so does a negative one, which the cast
    // turns into a huge number.
    return m_segmentMeshes.at(static_cast<std::size_t>(index)).Get();
}

// Brings the child objects to exactly count segments. Objects and meshes sit in two parallel
// vectors, so every removal or addition must touch both at the same index.
void LineMesh::MatchSegmentObjects(int count)
{
    // A segment object destroyed from outside is made again.
    for (std::size_t k = m_segmentObjects.size(); k-- > 0;)
    {
        if (m_segmentObjects[k].Get() == nullptr)
        {
            // The mesh does not go away with its scene object and is destroyed separately. Walking
            // backwards keeps the indices still to be visited valid after the erase.
            Ostrel::DestroyImmediate(m_segmentMeshes[k].Get(), true);
            m_segmentObjects.erase(m_segmentObjects.begin() + static_cast<std::ptrdiff_t>(k));
            m_segmentMeshes.erase(m_segmentMeshes.begin() + static_cast<std::ptrdiff_t>(k));
        }
    }
    // Collected first and destroyed afterwards, because destroying during the walk would shift the
    // child indices. Any child that is not a segment is removed, so nothing else can be parented
    // here and survive a repaint.
    std::vector<Ostrel::SceneObject*> strangers;
    Ostrel::Transform* own = GetTransform();
    for (int c = 0; c < own->ChildCount(); ++c)
    {
        Ostrel::SceneObject* child = own->GetChild(c)->GetSceneObject();
        const bool isSegment = std::any_of(m_segmentObjects.begin(), m_segmentObjects.end(),
                                           [child](const auto& segment) { return segment.Get() == child; });
        if (!isSegment)
            strangers.push_back(child);
    }
    for (Ostrel::SceneObject* stranger : strangers)
        Ostrel::Object::DestroyImmediate(stranger);
    while (static_cast<int>(m_segmentObjects.size()) > count)
    {
        Ostrel::Object::DestroyImmediate(m_segmentObjects.back().Get());
        Ostrel::DestroyImmediate(m_segmentMeshes.back().Get(), true);
        m_segmentObjects.pop_back();
        m_segmentMeshes.pop_back();
    }
    while (static_cast<int>(m_segmentObjects.size()) < count)
    {
        const std::string name = "segment_" + std::to_string(m_segmentObjects.size());
        Ostrel::SceneObject* segment = Ostrel::SceneObject::Create(name);
        segment->SetHideFlags(Ostrel::HideFlags::DontSave);
        Ostrel::Transform* placement = segment->GetTransform();
        // With no offset or turn of its own, the segment takes the curve points as positions in
        // this component's local space.
        placement->SetParent(own, false);
        placement->SetLocalPosition(Vector3::Zero());
        placement->SetLocalRotation(Ostrel::Quaternion::Identity());
        Ostrel::Mesh* mesh = Ostrel::Mesh::Create(name);
        segment->AddComponent<Ostrel::MeshFilter>()->SetSharedMesh(mesh);
        segment->AddComponent<Ostrel::MeshRenderer>()->SetSharedMaterial(m_material.Get());
        m_segmentObjects.emplace_back(segment);
        m_segmentMeshes.emplace_back(mesh);
    }
}

void LineMesh::RepaintMesh()
{
    if (curvePoints.empty())
        throw std::out_of_range("LineMesh.RepaintMesh: no curve point");
    m_editing = true;
    try
    {
        // A single point gives 0 curves, which removes all segments.
        const int curves = static_cast<int>(curvePoints.size()) - 1;
        MatchSegmentObjects(curves);
        // Reset once per repaint and not per curve, so that u runs on and each curve starts at the
        // last edge of the one before.
        m_uOffset = 0.0f;
        m_prevEdgeLeft = m_prevEdgeRight = Vector3::Zero();
        for (int g = 0; g < curves; ++g)
        {
            const auto index = static_cast<std::size_t>(g);
            // Set on every repaint, since a kept segment may still have an earlier material.
            m_segmentObjects[index]->GetComponent<Ostrel::MeshRenderer>()->SetSharedMaterial(
                m_material.Get());
            Ostrel::Mesh& mesh = *m_segmentMeshes[index].Get();
            mesh.Clear();
            // The buffers are shared by all curves and must be empty here, because DrawQuad counts
            // its indices from the current vertex count.
            m_vertices.clear();
            m_triangles.clear();
            m_uvs.clear();
            m_normals.clear();
            const CurveInfo& start = curvePoints[index];
            const CurveInfo& end = curvePoints[index + 1];
            AddSegmentMesh(start.position, start.position + start.nextCurveOffset,
                           end.position + end.previousCurveOffset, end.position, start.width, end.width,
                           start.divideCount);
            mesh.SetVertices(m_vertices);
            // DrawTriangle adds vertices without uvs. The sizes then differ and the mesh gets no
            // uvs.
            if (m_uvs.size() == m_vertices.size())
                mesh.SetUv(m_uvs);
            mesh.SetNormals(m_normals);
            mesh.SetTriangles(m_triangles);
        }
    }
    catch (...)
    {
        // Without this, a throw such as the one for a divide count of 0 would leave the vertex
        // operations open outside a repaint.
        m_editing = false;
        throw;
    }
    m_editing = false;
}

void LineMesh::CheckEditing() const
{
    if (!m_editing)
        throw std::logic_error("Function making a vertex is only used in RepaintMesh().");
}

void LineMesh::AddSegmentMesh(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3,
                              float startWidth, float endWidth, int divide)
{
    CheckEditing();
    if (divide < 1)
        throw std::invalid_argument("divide number is invalid. divide : " + std::to_string(divide));
    const float m = static_cast<float>(divide);
    for (int i = 0; i < divide; ++i)
    {
        const float t0 = static_cast<float>(i) / m;
        const float t1 = static_cast<float>(i + 1) / m;
        const Vector3 p = BezierUtility::Bezier::GetPoint(p0, p1, p2, p3, t0);
        const Vector3 q = BezierUtility::Bezier::GetPoint(p0, p1, p2, p3, t1);
        // Widths go linearly with the curve parameter: from 1 to 3, halfway gives 2, times the
        // modifier.
        const float w0 = (startWidth + (endWidth - startWidth) * t0) * m_widthModifier;
        const float w1 = (startWidth + (endWidth - startWidth) * t1) * m_widthModifier;
        const float uStart = m_uOffset;
        // Advances by the straight length of the quad, not the arc: a length of 2 with m_uvLength
        // 4 adds 0.5.
        m_uOffset += Vector3::Distance(p, q) / m_uvLength;
        const Vector3 n = BezierUtility::Bezier::GetXZOthogonalVector(p, q);
        Vector3 a = m_prevEdgeRight;
        Vector3 b = m_prevEdgeLeft;
        // Both edges at zero mean that this is the first quad of the repaint. Every later quad
        // starts from the stored corners, which leaves no gap where the direction changes.
        if (a == Vector3::Zero() && b == Vector3::Zero())
        {
            a = p - n * (w0 / 2.0f);
            b = p + n * (w0 / 2.0f);
        }
        m_prevEdgeLeft = q + n * (w1 / 2.0f);
        m_prevEdgeRight = q - n * (w1 / 2.0f);
        DrawQuad(a, b, m_prevEdgeLeft, m_prevEdgeRight, uStart, m_uOffset);
    }
}

void LineMesh::DrawQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, float uStart,
                        float uEnd)
{
    CheckEditing();
    const auto first = static_cast<int>(m_vertices.size());
    m_vertices.insert(m_vertices.end(), {a, b, c, d});
    m_uvs.insert(m_uvs.end(), {{uStart, 0.0f}, {uStart, 1.0f}, {uEnd, 1.0f}, {uEnd, 0.0f}});
    // Two triangles share the diagonal from a to c. With 4 vertices already present the indices
    // are 4, 5, 6 and 4, 6, 7.
    m_triangles.insert(m_triangles.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    // One normal for all corners gives flat shading; it is not scaled to length 1. For a (1,0,0),
    // b (0,0,0) and c (0,0,1) it is (0,1,0), so swapping the corner order would flip it.
    const Vector3 normal = Vector3::Cross(a - b, b - c);
    m_normals.insert(m_normals.end(), 4, normal);
}

// Uses the same winding and normal rule as DrawQuad but leaves m_uvs alone.
void LineMesh::DrawTriangle(const Vector3& a, const Vector3& b, const Vector3& c)
{
    CheckEditing();
    const auto first = static_cast<int>(m_vertices.size());
    m_vertices.insert(m_vertices.end(), {a, b, c});
    m_triangles.insert(m_triangles.end(), {first, first + 1, first + 2});
    const Vector3 normal = Vector3::Cross(a - b, b - c);
    m_normals.insert(m_normals.end(), 3, normal);
}
