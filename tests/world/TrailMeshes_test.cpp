// The mesh generators: trails asleep and awake, the samples of a fast move,
// growth that keeps the samples in order; line ribbons from chained Bezier
// points (point counts, quads per bend, closed joins, the vertex operations
// outside a repaint); fence bands and their u values.
#include "platform/engine/EngineFixture.h"

#include "platform/engine/Clock.h"
#include "platform/engine/MeshFilter.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "world/KTFenceingMesh.h"
#include "world/LineMesh.h"
#include "world/SimpleTrail.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

using Ostrel::Vector2;
using Ostrel::Vector3;

namespace
{

// Checks generated meshes down to single vertices, indices and u values. The trail tests move an
// object and run frames of a fixed length, so sample times and lifetimes can be worked out by
// hand; the trail keeps its samples in a ring and rebuilds its mesh as frames run. Line ribbons
// and fences need no frames: a line is rebuilt by an explicit RepaintMesh from its curve points, a
// fence by one call with its corner points.
class TrailMeshesTest : public EngineTesting::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        m_clock->SetFrameDelta(0.1f);
    }

    SimpleTrail* MakeTrail(float time, int maxInterpolationCount)
    {
        Ostrel::SceneObject* go = Ostrel::SceneObject::Create("Trail");
        // MoveTo works on this transform, so a test has to make its trail first, and with several
        // trails only the latest would move.
        m_trailObject = go->GetTransform();
        auto* trail = go->AddComponent<SimpleTrail>();
        trail->time = time;
        trail->maxInterpolationCount = maxInterpolationCount;
        return trail;
    }

    void MoveTo(const Vector3& position) { m_trailObject->SetPosition(position); }

    // The live samples' positions walking back from the newest.
    static std::vector<Vector3> LiveFromNewest(const SimpleTrail& trail)
    {
        std::vector<Vector3> found;
        const int capacity = trail.Capacity();
        for (int i = 0; i < capacity; ++i)
        {
            // Adding twice the capacity keeps the left side of % from going negative: with
            // NextIndex 5, capacity 16 and i = 5 it is -1 + 32 = 31, which gives slot 15, the one
            // before slot 0.
            const auto slot = static_cast<std::size_t>((trail.NextIndex() - 1 - i + 2 * capacity) % capacity);
            const float t = trail.LastTimes()[slot];
            // A time of 0 marks a slot that was never written or was cleared. Samples get older
            // going back, so the first empty or expired one ends the walk.
            if (t == 0.0f || Ostrel::Time::ScaledTime() >= t + trail.time)
                break;
            found.push_back(trail.LastPositions()[slot]);
        }
        return found;
    }

    Ostrel::Transform* m_trailObject = nullptr;
};

TEST_F(TrailMeshesTest, ATrailStandingStillSleepsStopsUploadingAndWakesWhenMoved)
{
    // With interpolation at 0 each move writes one sample, and a sample lives 0.35 s, a little
    // over three frames.
    SimpleTrail* trail = MakeTrail(0.35f, 0);
    RunFrames(1);
    Ostrel::Mesh* mesh = trail->GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->IsDynamic());
    EXPECT_TRUE(mesh->IsReadable());
    EXPECT_EQ(trail->GetSceneObject()->GetComponent<Ostrel::MeshFilter>()->SharedMesh(), mesh);
    EXPECT_TRUE(trail->IsSleeping());
    const int uploadsAsleep = mesh->UploadCount();

    for (int step = 1; step <= 3; ++step)
    {
        MoveTo({0, 0, static_cast<float>(step)});
        RunFrames(1);
    }
    EXPECT_FALSE(trail->IsSleeping());
    EXPECT_EQ(mesh->TriangleCount(), 4); // three samples, two segments
    // Three moves bring only two uploads, as a ribbon needs two samples before it has a segment.
    EXPECT_EQ(mesh->UploadCount(), uploadsAsleep + 2);
    // Sample k owns vertices 2k and 2k+1. The segment from k to k+1 is the triangles (2k, 2k+1,
    // 2k+2) and (2k+2, 2k+1, 2k+3), so k = 1 gives 2, 3, 4 and 4, 3, 5.
    const std::vector<int> expected{0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5};
    EXPECT_EQ(mesh->Triangles(), expected);

    // Ten frames are 1 s, well past the lifetime, so the last sample has expired.
    RunFrames(10);
    EXPECT_TRUE(trail->IsSleeping());
    const int uploads = mesh->UploadCount();
    RunFrames(5);
    EXPECT_EQ(mesh->UploadCount(), uploads);
    // Asleep, the mesh keeps one quad with all four corners at zero, which covers no area.
    EXPECT_EQ(mesh->TriangleCount(), 2);
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(mesh->Vertices()[static_cast<std::size_t>(v)], Vector3::Zero());

    // Two moves, because a single new sample makes no segment yet.
    MoveTo({0, 0, 5});
    RunFrames(1);
    MoveTo({0, 0, 6});
    RunFrames(1);
    EXPECT_FALSE(trail->IsSleeping());
    EXPECT_GT(mesh->UploadCount(), uploads);

    // Disabled, it forgets its samples; destroyed, it takes its mesh along.
    trail->SetEnabled(false);
    for (const float t : trail->LastTimes())
        EXPECT_EQ(t, 0.0f);
    // The handle turns null when the mesh is destroyed, so the check does not have to touch the
    // raw pointer.
    const Ostrel::Handle<Ostrel::Mesh> kept(mesh);
    Ostrel::Object::DestroyImmediate(trail->GetSceneObject());
    EXPECT_EQ(kept.Get(), nullptr);
}

TEST_F(TrailMeshesTest, AFastMoveWritesInterpolatedSamplesEndingAtThePosition)
{
    SimpleTrail* trail = MakeTrail(10.0f, 4);
    MoveTo({1, 0, 0});
    RunFrames(1);
    // Four interpolated samples and the position itself make five per move, and the position is
    // written last, in slot 4.
    EXPECT_EQ(trail->NextIndex(), 5);
    EXPECT_EQ(trail->LastPositions()[4], Vector3(1, 0, 0));

    MoveTo({2, 0, 0});
    RunFrames(1);
    ASSERT_EQ(trail->NextIndex(), 10);
    EXPECT_EQ(trail->LastPositions()[9], Vector3(2, 0, 0));
    for (int k = 5; k < 10; ++k)
    {
        const auto slot = static_cast<std::size_t>(k);
        // For k = 5 this compares with slot 4, the end of the previous move, so times must rise
        // across the two moves as well as within one.
        EXPECT_GT(trail->LastTimes()[slot], trail->LastTimes()[slot - 1]) << k;
        EXPECT_GE(trail->LastPositions()[slot].x, 1.0f) << k;
        EXPECT_LE(trail->LastPositions()[slot].x, 2.0f) << k;
    }
    // A move below the distance writes nothing.
    MoveTo({2.1f, 0, 0});
    RunFrames(1);
    EXPECT_EQ(trail->NextIndex(), 10);
    // A minimum distance set to 0 afterwards writes the most samples.
    trail->minVertexDistance = 0.0f;
    MoveTo({2.2f, 0, 0});
    RunFrames(1);
    // Five more samples bring the index to 15, still inside the first 16 slots, so no growth mixes
    // into this test.
    EXPECT_EQ(trail->NextIndex(), 15);
    EXPECT_EQ(trail->LastPositions()[14], Vector3(2.2f, 0, 0));
}

TEST_F(TrailMeshesTest, GrowthDoublesTheRingAndKeepsTheNewestSamplesInOrder)
{
    // Slow samples first (at most four alive), then fast ones, so that the
    // ring is full while nextIndex stands in its middle.
    SimpleTrail* trail = MakeTrail(2.0f, 0);
    // At 0.5 s a frame and a lifetime of 2 s, a sample expires four frames after it was written,
    // so eight steps move the index to 8 with only four alive.
    m_clock->SetFrameDelta(0.5f);
    std::vector<Vector3> written;
    float x = 0.0f;
    const auto step = [&]
    {
        // Each step has its own x, so a position found in the ring tells which step wrote it.
        x += 1.0f;
        MoveTo({x, 0, 0});
        written.emplace_back(x, 0, 0);
        RunFrames(1);
    };
    for (int k = 0; k < 8; ++k)
        step();
    EXPECT_EQ(trail->NextIndex(), 8);
    m_clock->SetFrameDelta(0.01f);
    // The slow samples in slots 4 to 7 are still alive while twelve fast steps fill slots 8 to 15
    // and 0 to 3. The thirteenth finds the ring full and makes it grow.
    while (trail->Capacity() == 16)
        step();
    EXPECT_EQ(trail->Capacity(), 32);
    // The thirteenth sample went into slot 4, and the index goes on from there. The older half has
    // to move for that, or walking back past slot 0 would land in empty slots.
    EXPECT_EQ(trail->NextIndex(), 5);
    for (int k = 0; k < 10; ++k)
        step();
    EXPECT_EQ(trail->Capacity(), 32);
    const std::vector<Vector3> live = LiveFromNewest(*trail);
    ASSERT_GT(live.size(), 16u);
    // The newest comes first in live and last in written, hence the reversed index. A sample lost
    // or misplaced in the growth would shift all that follow.
    for (std::size_t k = 0; k < live.size(); ++k)
        EXPECT_EQ(live[k], written[written.size() - 1 - k]) << k;
}

TEST_F(TrailMeshesTest, TheRibbonWidthFollowsTheCurveAndTheBias)
{
    SimpleTrail* trail = MakeTrail(10.0f, 0);
    trail->width = 2.0f;
    // The clamped value is read after the frames have run, not straight after this assignment.
    trail->curveBia = 3.0f; // clamped to 1
    trail->SetCurve(std::make_shared<BoundAnimationCurve>(Ostrel::AnimationCurve::Linear(0, 1, 1, 0)));
    for (int step = 1; step <= 3; ++step)
    {
        MoveTo({static_cast<float>(step), 0, 0});
        RunFrames(1);
    }
    const Ostrel::Mesh& mesh = *trail->GetMesh();
    // Newest: full width along the forward axis; oldest: none, pushed out
    // to the far edge by the bias. u stops at 0.95.
    EXPECT_EQ(trail->curveBia, 1.0f);
    EXPECT_EQ(mesh.Vertices()[1] - mesh.Vertices()[0], Vector3(0, 0, 2));
    EXPECT_EQ(mesh.Vertices()[5] - mesh.Vertices()[4], Vector3::Zero());
    // Vertices are local to the moving object: it stands at x = 3 and the oldest sample at x = 1,
    // which gives -2. The width there is 0, and with a bias of 1 both edges meet at z = 2.
    EXPECT_EQ(mesh.Vertices()[4], Vector3(-2, 0, 2));
    EXPECT_EQ(mesh.Uv()[0], Vector2(0, 1));
    EXPECT_EQ(mesh.Uv()[1], Vector2(0, 0));
    EXPECT_EQ(mesh.Uv()[4], Vector2(0.95f, 1));

    // An object flattened on x has no inverse: its local points read 0
    // there, and nothing is NaN.
    m_trailObject->SetLocalScale({0, 1, 1});
    MoveTo({4, 0, 0});
    RunFrames(1);
    for (const Vector3& v : trail->GetMesh()->Vertices())
    {
        EXPECT_EQ(v.x, 0.0f);
        EXPECT_FALSE(std::isnan(v.z));
    }
}

// ---- Line ribbons ----

struct PointListCase
{
    const char* name;
    std::vector<Vector3> points;
    // The expected number of curve points; 0 stands for a list that is refused.
    std::size_t curvePoints;
    // The expected number of quads for each segment, so its size is also the number of segments.
    std::vector<int> quads;
};

TEST_F(TrailMeshesTest, BezierPointListsMakeCurvePointsAndQuadsPerBend)
{
    // A list must have 3n + 1 points: 4 give 2 curve points and 7 give 3, while 5 fit no n and
    // leave the line without points. A straight curve needs a single quad; a bent one is split
    // into more.
    const PointListCase cases[] = {
        {"five points", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}, 0, {}},
        {"straight", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, 2, {1}},
        {"right angle", {{0, 0, 0}, {1, 0, 0}, {2, 0, 1}, {2, 0, 2}}, 2, {19}},
        {"seven points",
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}},
         3,
         {1, 1}},
    };
    for (const PointListCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* line = Ostrel::SceneObject::Create("Line")->AddComponent<LineMesh>();
        line->SetBezierPointList(c.points);
        ASSERT_EQ(line->curvePoints.size(), c.curvePoints);
        // A repaint without curve points throws, so the refused list stops here.
        if (c.curvePoints == 0)
            continue;
        line->RepaintMesh();
        const std::vector<Ostrel::SceneObject*> segments = line->SegmentObjects();
        ASSERT_EQ(segments.size(), c.quads.size());
        for (std::size_t g = 0; g < segments.size(); ++g)
        {
            EXPECT_EQ(segments[g]->Name(), "segment_" + std::to_string(g));
            EXPECT_EQ(segments[g]->GetTransform()->Parent(), line->GetTransform());
            EXPECT_EQ(segments[g]->GetHideFlags(), Ostrel::HideFlags::DontSave);
            const Ostrel::Mesh& mesh = *line->SegmentMesh(static_cast<int>(g));
            // Quads share no vertices, even inside one segment: the right angle's 19 quads have 76
            // vertices and 38 triangles.
            EXPECT_EQ(mesh.VertexCount(), 4 * c.quads[g]);
            EXPECT_EQ(mesh.TriangleCount(), 2 * c.quads[g]);
            EXPECT_EQ(mesh.Normals().size(), mesh.Vertices().size());
        }
    }
}

TEST_F(TrailMeshesTest, TheRibbonStaysClosedAcrossCurvesAndURunsAlongItsLength)
{
    auto* line = Ostrel::SceneObject::Create("Line")->AddComponent<LineMesh>();
    line->m_uvLength = 2.0f;
    // Seven points make two curves that share (3, 0, 0), the first along +x and the second along
    // +z. The width set on curve point 1 therefore holds for the end of one and the start of the
    // other.
    line->SetBezierPointList({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {3, 0, 1}, {3, 0, 2}, {3, 0, 3}});
    line->curvePoints[1].width = 3.0f;
    line->RepaintMesh();
    const Ostrel::Mesh& first = *line->SegmentMesh(0);
    const Ostrel::Mesh& second = *line->SegmentMesh(1);
    // One straight quad along +x, 1 wide at the start and 3 at the end.
    ASSERT_EQ(first.VertexCount(), 4);
    EXPECT_EQ(first.Vertices()[0], Vector3(0, 0, -0.5f));
    EXPECT_EQ(first.Vertices()[1], Vector3(0, 0, 0.5f));
    EXPECT_EQ(first.Vertices()[2], Vector3(3, 0, 1.5f));
    EXPECT_EQ(first.Vertices()[3], Vector3(3, 0, -1.5f));
    EXPECT_EQ(first.Uv()[0], Vector2(0, 0));
    // u is the length run so far divided by m_uvLength: 3 / 2 = 1.5.
    EXPECT_EQ(first.Uv()[2], Vector2(1.5f, 1));
    const std::vector<int> triangles{0, 1, 2, 0, 2, 3};
    EXPECT_EQ(first.Triangles(), triangles);
    // The next curve starts from the previous end corners, and u goes on.
    EXPECT_EQ(second.Vertices()[0], first.Vertices()[3]);
    EXPECT_EQ(second.Vertices()[1], first.Vertices()[2]);
    EXPECT_FLOAT_EQ(second.Uv()[0].x, 1.5f);
}

TEST_F(TrailMeshesTest, RepaintMatchesTheSegmentObjectsAndDropsOtherChildren)
{
    auto* line = Ostrel::SceneObject::Create("Line")->AddComponent<LineMesh>();
    const Ostrel::Handle<Ostrel::SceneObject> stranger(Ostrel::SceneObject::Create("stranger"));
    stranger->GetTransform()->SetParent(line->GetTransform());
    // Four curve points give three segments, one between each pair of neighbours.
    line->SetCurvePointCount(4);
    line->RepaintMesh();
    EXPECT_EQ(stranger.Get(), nullptr);
    ASSERT_EQ(line->SegmentObjects().size(), 3u);
    const Ostrel::Handle<Ostrel::SceneObject> last(line->SegmentObjects()[2]);
    // The mesh is watched apart from its object, because the repaint has to destroy both when a
    // segment is dropped.
    const Ostrel::Handle<Ostrel::Mesh> lastMesh(line->SegmentMesh(2));
    line->SetCurvePointCount(2);
    line->SetCurvePointCount(1); // ignored
    EXPECT_EQ(line->curvePoints.size(), 2u);
    line->RepaintMesh();
    EXPECT_EQ(line->SegmentObjects().size(), 1u);
    EXPECT_EQ(last.Get(), nullptr);
    EXPECT_EQ(lastMesh.Get(), nullptr);
    // One made from outside away is made again.
    Ostrel::Object::DestroyImmediate(line->SegmentObjects()[0]);
    line->RepaintMesh();
    ASSERT_EQ(line->SegmentObjects().size(), 1u);
    EXPECT_NE(line->SegmentObjects()[0], nullptr);
}

TEST_F(TrailMeshesTest, VertexOperationsRunOnlyInsideARepaint)
{
    auto* line = Ostrel::SceneObject::Create("Line")->AddComponent<LineMesh>();
    // A new line has no curve points, and a repaint fails on that before it draws anything.
    EXPECT_THROW(line->RepaintMesh(), std::out_of_range);
    const Vector3 o = Vector3::Zero();
    const auto expectMessage = [](auto&& call, const char* text)
    {
        try
        {
            call();
            ADD_FAILURE() << "no failure for " << text;
        }
        catch (const std::exception& e)
        {
            EXPECT_STREQ(e.what(), text);
        }
    };
    const char* outside = "Function making a vertex is only used in RepaintMesh().";
    expectMessage([&] { line->DrawQuad(o, o, o, o, 0, 1); }, outside);
    expectMessage([&] { line->DrawTriangle(o, o, o); }, outside);
    expectMessage([&] { line->AddSegmentMesh(o, o, o, o, 1, 1, 1); }, outside);
    // Two points are the least a repaint accepts; without them it would fail on the missing points
    // and never reach the divide count.
    line->SetCurvePointCount(2);
    line->curvePoints[0].divideCount = 0;
    expectMessage([&] { line->RepaintMesh(); }, "divide number is invalid. divide : 0");
    // The failed repaint left the editing state.
    expectMessage([&] { line->DrawTriangle(o, o, o); }, outside);
}

// ---- Fences ----

TEST_F(TrailMeshesTest, AFenceAroundASquareClosesBackToItsFirstPoint)
{
    Ostrel::SceneObject* go = Ostrel::SceneObject::Create("Fence");
    auto* mesh = Ostrel::Mesh::Create("fence");
    // CreateMesh is handed only the object and fills the mesh already set on its filter, so this
    // has to come first.
    go->AddComponent<Ostrel::MeshFilter>()->SetSharedMesh(mesh);
    KTFenceingMesh::CreateMesh(go, {{0, 0, 0}, {5, 0, 0}, {5, 0, 5}, {0, 0, 5}});
    ASSERT_EQ(mesh->VertexCount(), 8);
    // u grows by 1 for each side of length 5, measured from the first point.
    const float us[] = {0, 1, 2, 3};
    for (int j = 0; j < 4; ++j)
    {
        // Point j owns the lower vertex 2j and the upper one 2j+1, which is why four points make
        // eight vertices.
        const auto lower = static_cast<std::size_t>(2 * j);
        EXPECT_FLOAT_EQ(mesh->Uv()[lower].x, us[j]) << j;
        EXPECT_EQ(mesh->Uv()[lower].y, 0.0f);
        EXPECT_EQ(mesh->Uv()[lower + 1].y, 1.0f);
        EXPECT_EQ(mesh->Vertices()[lower].y, -1.0f);
        EXPECT_EQ(mesh->Vertices()[lower + 1].y, 2.0f);
    }
    // Side j is the triangles (2j, 2j+1, 2j+2) and (2j+1, 2j+3, 2j+2), with indices wrapping at 8.
    // For the last side 8 and 9 become 0 and 1, so the band closes on the first point's vertices
    // without a copy of them.
    const std::vector<int> triangles{0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4, 4, 5, 6, 5, 7, 6, 6, 7, 0, 7, 1, 0};
    EXPECT_EQ(mesh->Triangles(), triangles);

    // Fewer than two points leave the mesh alone.
    KTFenceingMesh::CreateMesh(go, {{1, 1, 1}});
    EXPECT_EQ(mesh->VertexCount(), 8);
}

} // namespace
