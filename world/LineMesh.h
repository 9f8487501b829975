// LineMesh: the component that builds a flat ribbon along a chain of cubic
// Bezier curves, one mesh per curve on its own child scene object
// ("segment_0", ...), with the width varying along the chain and u running
// along its length; the ribbon stays closed from one curve to the next.
// The vertex-making operations run only inside RepaintMesh. Main thread only.
#pragma once

#include "platform/engine/Assets.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"

#include <vector>

// One point of the chain and the curve that starts at it.
struct CurveInfo
{
    Ostrel::Vector3 position;
    // The outgoing control point, relative to position.
    Ostrel::Vector3 nextCurveOffset;
    // The incoming control point, relative to position.
    Ostrel::Vector3 previousCurveOffset;
    // Quads on the curve that starts here.
    int divideCount = 2;
    float width = 1.0f;
};

class LineMesh : public Ostrel::Behaviour
{
public:
    LineMesh() = default;

    // Below 2 nothing; otherwise default points are appended (at the
    // origin) or points removed from the end until the count matches.
    void SetCurvePointCount(int curvePointCount);
    // Points in the chained layout position, control, control, position ...
    // (3k + 1 points for k >= 1 curves); any other count does nothing. Each
    // curve gets one quad per 5 degrees of bend, plus one.
    void SetBezierPointList(const std::vector<Ostrel::Vector3>& pointList);
    // Rebuilds the segment objects and their meshes; std::out_of_range
    // without a curve point.
    void RepaintMesh();

    // The vertex-making operations: std::logic_error outside RepaintMesh.
    // A divide count below 1 is std::invalid_argument.
    void AddSegmentMesh(const Ostrel::Vector3& p0, const Ostrel::Vector3& p1, const Ostrel::Vector3& p2,
                        const Ostrel::Vector3& p3, float startWidth, float endWidth, int divide);
    void DrawQuad(const Ostrel::Vector3& a, const Ostrel::Vector3& b, const Ostrel::Vector3& c,
                  const Ostrel::Vector3& d, float uStart, float uEnd);
    void DrawTriangle(const Ostrel::Vector3& a, const Ostrel::Vector3& b, const Ostrel::Vector3& c);

    // The segment objects, one per curve, in order.
    std::vector<Ostrel::SceneObject*> SegmentObjects() const;
    Ostrel::Mesh* SegmentMesh(int index) const;

    Ostrel::Handle<Ostrel::Material> m_material;
    // World length per unit of u.
    float m_uvLength = 1.0f;
    // Factor on all widths.
    float m_widthModifier = 1.0f;
    std::vector<CurveInfo> curvePoints;

private:
    void CheckEditing() const;
    void MatchSegmentObjects(int count);

    std::vector<Ostrel::Vector3> m_vertices;
    std::vector<int> m_triangles;
    std::vector<Ostrel::Vector2> m_uvs;
    std::vector<Ostrel::Vector3> m_normals;
    std::vector<Ostrel::Handle<Ostrel::SceneObject>> m_segmentObjects;
    std::vector<Ostrel::Handle<Ostrel::Mesh>> m_segmentMeshes;
    bool m_editing = false;
    // The running u and the end corners of the last quad (both zero before
    // the first one).
    float m_uOffset = 0.0f;
    Ostrel::Vector3 m_prevEdgeLeft;
    Ostrel::Vector3 m_prevEdgeRight;
};
