// Mesh vertex data beside the positions (uvs, colours, normals), sub-meshes,
// clearing, the dynamic mark and uploads, and the renderers' shadow
// settings.
#include "EngineFixture.h"

#include "platform/engine/Mesh.h"
#include "platform/engine/Renderer.h"

#include <stdexcept>

using namespace Ostrel;
using namespace EngineTesting;

namespace
{

using MeshDataTest = EngineFixture;

// Each mesh test starts from this four-vertex quad of two triangles, changes one kind of data
// through a setter and reads the lists back. The vertex count ties the data together: a non-empty
// uv, colour or normal list must have that many entries, and triangle indices must lie below it.
// Positions are therefore set first, since a new count drops the other lists and the triangles. A
// refused list throws and leaves the mesh as it was.
Mesh* Quad()
{
    Mesh* mesh = Mesh::Create("quad");
    mesh->SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
    mesh->SetUv({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    mesh->SetColors32({{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {1, 2, 3, 4}});
    mesh->SetNormals({{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
    mesh->SetTriangles({0, 1, 2, 0, 2, 3});
    return mesh;
}

TEST_F(MeshDataTest, PerVertexDataMustMatchTheVertexCount)
{
    Mesh* mesh = Quad();
    ASSERT_EQ(mesh->Uv().size(), 4u);
    EXPECT_EQ(mesh->Uv()[2], Vector2(1, 1));
    EXPECT_EQ(mesh->Colors32()[3], Color32(1, 2, 3, 4));
    EXPECT_EQ(mesh->Normals()[0], Vector3(0, 0, -1));
    // One entry against four vertices is refused with an exception, not padded or cut to fit.
    EXPECT_THROW(mesh->SetUv({{0, 0}}), std::invalid_argument);
    EXPECT_THROW(mesh->SetColors32({{0, 0, 0, 0}}), std::invalid_argument);
    EXPECT_THROW(mesh->SetNormals({{0, 0, 0}}), std::invalid_argument);
    EXPECT_EQ(mesh->Uv().size(), 4u); // a refused list changes nothing
    // An empty list is the exception to the length rule: it removes the uvs while the mesh keeps
    // its four vertices.
    mesh->SetUv({});
    EXPECT_TRUE(mesh->Uv().empty());
    // New positions of the same count keep the data; another count drops it.
    mesh->SetVertices({{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}});
    EXPECT_EQ(mesh->Colors32().size(), 4u);
    EXPECT_EQ(mesh->TriangleCount(), 2);
    // Going from four vertices to three leaves the old triangle 0, 2, 3 pointing past the end, so
    // the triangles go together with the per-vertex data.
    mesh->SetVertices({{0, 0, 0}, {0, 2, 0}, {2, 2, 0}});
    EXPECT_TRUE(mesh->Colors32().empty());
    EXPECT_TRUE(mesh->Normals().empty());
    EXPECT_TRUE(mesh->Triangles().empty());
}

TEST_F(MeshDataTest, ColoursAreFloatsAlsoReadAndSetAsBytes)
{
    Mesh* mesh = Quad();
    EXPECT_EQ(mesh->Colors()[3], Color32(1, 2, 3, 4).ToColor()) << "bytes read back as k / 255";
    const std::vector<Color> colors{
        {0.5f, 0.25f, 1.5f, -1.0f}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0.2f, 0.4f, 0.6f, 0.8f}};
    mesh->SetColors(colors);
    EXPECT_EQ(mesh->Colors(), colors) << "kept as given, not clamped";
    const std::vector<Color32> bytes = mesh->Colors32();
    ASSERT_EQ(bytes.size(), 4u);
    // Worked through: 0.5 * 255 = 127.5 rounds to 128, 0.25 * 255 = 63.75 rounds to 64, 1.5 is
    // clamped to 255 and -1 to 0. The clamping happens when bytes are read; the stored floats stay
    // as given.
    EXPECT_EQ(bytes[0], Color32(128, 64, 255, 0)) << "clamped and rounded as bytes";
    EXPECT_THROW(mesh->SetColors({{0, 0, 0, 0}}), std::invalid_argument);
    EXPECT_EQ(mesh->Colors(), colors) << "a refused list changes nothing";
    // The caller's buffer is copied: changing it later changes nothing.
    std::vector<Color> buffer(4, Color::White());
    mesh->SetColors(buffer);
    buffer[0] = Color::Black();
    EXPECT_EQ(mesh->Colors()[0], Color::White());
    mesh->SetColors({});
    EXPECT_TRUE(mesh->Colors32().empty());
}

TEST_F(MeshDataTest, SubMeshesAreJoinedInOrder)
{
    Mesh* mesh = Quad();
    EXPECT_EQ(mesh->SubMeshCount(), 1);
    // Setting sub-mesh 2 on a mesh that has just sub-mesh 0 grows the count to 3 and leaves
    // sub-mesh 1 in between, empty.
    mesh->SetTriangles({0, 2, 3}, 2);
    EXPECT_EQ(mesh->SubMeshCount(), 3);
    EXPECT_EQ(mesh->GetTriangles(1), std::vector<int>{});
    EXPECT_EQ(mesh->GetTriangles(2), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(mesh->Triangles(), (std::vector<int>{0, 1, 2, 0, 2, 3, 0, 2, 3}));
    EXPECT_THROW(mesh->GetTriangles(3), std::out_of_range);
    EXPECT_THROW(mesh->GetTriangles(-1), std::out_of_range);
    EXPECT_THROW(mesh->SetTriangles({0, 1, 2}, -1), std::out_of_range);
    EXPECT_THROW(mesh->SetTriangles({0, 1, 9}, 0), std::invalid_argument);
    // With four vertices the highest valid index is 3, so 4 is the first one refused. The call
    // without a sub-mesh number checks its indices just as the numbered one does.
    EXPECT_THROW(mesh->SetTriangles({0, 1, 4}), std::invalid_argument);
    EXPECT_THROW(mesh->SetTriangles({0, -1, 2}), std::invalid_argument);
    EXPECT_EQ(mesh->Triangles(), (std::vector<int>{0, 1, 2, 0, 2, 3, 0, 2, 3}))
        << "a refused list changes nothing";
    // Without a sub-mesh number the call replaces the whole set, so the three sub-meshes collapse
    // to one.
    mesh->SetTriangles({1, 2, 3});
    EXPECT_EQ(mesh->SubMeshCount(), 1);
    EXPECT_EQ(mesh->Triangles(), (std::vector<int>{1, 2, 3}));
}

TEST_F(MeshDataTest, AMeshsOwnListsMayBeHandedBackToIt)
{
    Mesh* mesh = Quad();
    mesh->SetTriangles({0, 2, 3}, 1);
    // The span looks straight into the mesh's own vertex list. SetVertices has to take the new
    // values before it clears or resizes that list, or it would read what it has just overwritten.
    const std::span<const Vector3> firstThree(mesh->Vertices().data(), 3);
    mesh->SetVertices(firstThree);
    EXPECT_EQ(mesh->Vertices(), (std::vector<Vector3>{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}}));
    // The vertex count fell from 4 to 3, which dropped the triangles, so both sub-meshes are
    // filled again before their lists are handed back.
    mesh->SetTriangles({0, 1, 2}, 0);
    mesh->SetTriangles({2, 1, 0}, 1);
    // The second sub-mesh's list becomes the only one.
    mesh->SetTriangles(mesh->GetTriangles(1));
    EXPECT_EQ(mesh->SubMeshCount(), 1);
    EXPECT_EQ(mesh->Triangles(), (std::vector<int>{2, 1, 0}));
    mesh->SetTriangles(mesh->Triangles(), 0);
    EXPECT_EQ(mesh->Triangles(), (std::vector<int>{2, 1, 0}));
    mesh->SetUv({{0, 0}, {0, 1}, {1, 1}});
    mesh->SetUv(mesh->Uv());
    EXPECT_EQ(mesh->Uv(), (std::vector<Vector2>{{0, 0}, {0, 1}, {1, 1}}));
}

TEST_F(MeshDataTest, ClearKeepsTheDynamicMarkAndUploadsAreCounted)
{
    Mesh* mesh = Quad();
    EXPECT_FALSE(mesh->IsDynamic());
    mesh->MarkDynamic();
    // Clear empties the data and returns to one empty sub-mesh with zero-sized bounds, but the
    // dynamic mark describes how the mesh is used and survives.
    mesh->Clear();
    EXPECT_TRUE(mesh->IsDynamic());
    EXPECT_EQ(mesh->VertexCount(), 0);
    EXPECT_TRUE(mesh->Uv().empty());
    EXPECT_TRUE(mesh->Colors32().empty());
    EXPECT_TRUE(mesh->Triangles().empty());
    EXPECT_EQ(mesh->SubMeshCount(), 1);
    EXPECT_EQ(mesh->GetBounds().Size(), Vector3::Zero());

    Mesh* kept = Quad();
    kept->UploadMeshData(false);
    EXPECT_EQ(kept->UploadCount(), 1);
    EXPECT_TRUE(kept->IsReadable());
    EXPECT_EQ(kept->VertexCount(), 4);
    // Passing true gives up the readable copy after the upload: the count still rises to 2, but
    // the mesh then reports no vertices.
    kept->UploadMeshData(true);
    EXPECT_EQ(kept->UploadCount(), 2);
    EXPECT_FALSE(kept->IsReadable());
    EXPECT_EQ(kept->VertexCount(), 0);
}

TEST_F(MeshDataTest, RenderersKeepAndCopyTheirShadowSettings)
{
    SceneObject* object = SceneObject::Create("Beam");
    auto* renderer = object->AddComponent<MeshRenderer>();
    EXPECT_EQ(renderer->ShadowCasting(), ShadowCastingMode::On);
    EXPECT_TRUE(renderer->ReceiveShadows());
    renderer->SetShadowCasting(ShadowCastingMode::Off);
    renderer->SetReceiveShadows(false);
    SceneObject* copy = Instantiate(object, nullptr, false);
    auto* copied = copy->GetComponent<MeshRenderer>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->ShadowCasting(), ShadowCastingMode::Off);
    EXPECT_FALSE(copied->ReceiveShadows());
}

} // namespace
