// kpack's bundle command end to end: a description with meshes, a material
// and a level template (static nodes on layers, mesh filters, renderers'
// materials, box and mesh colliders, a bounds override naming the filters
// by path) is written by the built tool and loaded by the engine, whose
// instance has all of it; a malformed description is refused by line.
#include "support/ReadWholeFile.h"
#include "support/RunCommand.h"

#include "platform/engine/AssetBundle.h"
#include "platform/engine/Collider.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/MeshFilter.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Transform.h"
#include "resources/KTAssetBundleHeader.h"
#include "util/BatchingMarkers.h"
#include "util/KTOstrelHelper.h"
#include "util/MemoryStream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{

namespace fs = std::filesystem;

const std::string kPack = std::string(KT_BINARY_DIR) + "/apps/kpack";

// Each test works in an empty folder named after itself, with the engine reset before and after,
// so neither files nor engine objects pass from one test to the next.
class KpackBundleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Ostrel::Engine::Instance().Reset();
        Ostrel::EngineLog::SetEchoToStderr(false);
        // This registers the components in the test's own process only; kpack runs as a separate
        // process and gets nothing from it.
        RegisterBatchingTemplateComponents();
        m_dir = fs::path(::testing::TempDir()) /
                ("kt_kpack_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what a run that ended before its TearDown may have left behind.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        Ostrel::Engine::Instance().Reset();
        // The echo setting is static, so it would stay off for later tests in the same process.
        Ostrel::EngineLog::SetEchoToStderr(true);
        fs::remove_all(m_dir);
    }

    // Writes the description and runs "kpack bundle" on it.
    RunResult Bundle(const std::string& description, const fs::path& out)
    {
        const fs::path desc = m_dir / "level.bundle";
        // The temporary stream closes at the end of the statement, so the description is
        // completely on disk before kpack reads it.
        std::ofstream(desc) << description;
        return RunCommand(kPack + " bundle " + out.string() + " " + desc.string());
    }

    fs::path m_dir;
};

// Ramp gives only vertices and triangles, so its bounds come from the vertices; rock adds a centre
// and half sizes of its own. boundsInWorld has the same form: centre 0,0,0 and half sizes
// 10,10,10.
constexpr const char* kLevel = R"(# a level over its own meshes and material
name level
mesh ramp 0,0,0;0,0,4;4,1,4;4,1,0 0,1,2;0,2,3
mesh rock 0,0,0;1,0,0;0,1,0 0,1,2 0.5,0.5,0 0.5,0.5,0
material stone standard
prefab level
node . OverrideMeshBounds{meshFilters=Ramp,Rocks/Rock;boundsInWorld=0,0,0,10,10,10}
node Ramp static layer=8 MeshFilter{sharedMesh=ramp} MeshRenderer{sharedMaterial=stone} MeshCollider{sharedMesh=ramp}
node Rocks
node Rocks/Rock static MeshFilter{sharedMesh=rock} MeshRenderer{sharedMaterial=stone}
node Wall layer=9 BoxCollider{center=0,1,-3;size=8,2,1;isTrigger=0}
)";

TEST_F(KpackBundleTest, AWrittenLevelLoadsWithMeshesCollidersAndBoundsOverride)
{
    const fs::path out = m_dir / "level.rzbext";
    const RunResult run = Bundle(kLevel, out);
    ASSERT_EQ(run.status, 0) << run.output;

    const std::string file = ReadWholeFile(out);
    auto bytes = std::make_shared<const MemoryStream::Buffer>(file.begin(), file.end());
    // Loading the header moves the stream to the end of it; that position is then the offset at
    // which the engine's bundle begins in the file.
    MemoryStream stream(bytes, 0, static_cast<std::int64_t>(bytes->size()));
    KTAssetBundleHeader header;
    header.Load(stream);
    Ostrel::AssetBundle* bundle =
        Ostrel::AssetBundle::LoadFromFile(out.string(), 0, static_cast<std::uint64_t>(stream.Position()));
    ASSERT_NE(bundle, nullptr);
    const std::vector<Ostrel::Object*> assets = bundle->LoadAllAssets();
    // The assets come in the order of the description: ramp, rock, stone, then the level template.
    // The indices below depend on it, above all the static_cast of assets[3], which checks nothing
    // at run time.
    ASSERT_EQ(assets.size(), 4u);
    auto* ramp = dynamic_cast<Ostrel::Mesh*>(assets[0]);
    ASSERT_NE(ramp, nullptr);
    // The vertices span 0 to 4, 0 to 1 and 0 to 4, which gives the centre (2, 0.5, 2) and the size
    // (4, 1, 4). This has to be checked before batching, which changes the bounds of this same
    // mesh.
    EXPECT_EQ(ramp->GetBounds(), Ostrel::Bounds({2, 0.5f, 2}, {4, 1, 4}));
    auto* rock = dynamic_cast<Ostrel::Mesh*>(assets[1]);
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(rock->GetBounds(), Ostrel::Bounds({0.5f, 0.5f, 0}, {1, 1, 0}));

    Ostrel::SceneObject* level = Ostrel::Instantiate(static_cast<Ostrel::ObjectTemplate*>(assets[3]));
    ASSERT_NE(level, nullptr);
    Ostrel::SceneObject* rampObj = level->GetTransform()->Find("Ramp")->GetSceneObject();
    EXPECT_TRUE(rampObj->IsStatic());
    EXPECT_EQ(rampObj->Layer(), 8);
    EXPECT_EQ(rampObj->GetComponent<Ostrel::MeshFilter>()->SharedMesh(), ramp);
    EXPECT_EQ(rampObj->GetComponent<Ostrel::MeshRenderer>()->SharedMaterial(), assets[2]);
    EXPECT_EQ(rampObj->GetComponent<Ostrel::MeshCollider>()->SharedMesh(), ramp);

    Ostrel::RaycastHit hit;
    // The ramp rises from 0 to 1 over x = 0 to 4, so at x = 2 its height is 0.5. The point lies on
    // the diagonal that its two triangles share, and the mask lets only layer 8 be hit.
    ASSERT_TRUE(Ostrel::Physics::Raycast({2, 5, 2}, {0, -1, 0}, hit, 10, 1 << 8));
    EXPECT_EQ(hit.point, Ostrel::Vector3(2, 0.5f, 2));
    // The wall's box is centred at z = -3 and 1 deep, so the ray coming from z = 5 meets its near
    // face at -3 + 0.5 = -2.5.
    ASSERT_TRUE(Ostrel::Physics::Raycast({0, 1, 5}, {0, 0, -1}, hit, 20, 1 << 9));
    EXPECT_EQ(hit.point, Ostrel::Vector3(0, 1, -2.5f));

    StepRoutine batching = KTOstrelHelper::StaticBatching(level, nullptr);
    // The routine advances only when stepped, so it is run to its end before the bounds are read.
    while (batching.MoveNext())
    {
    }
    // The override reaches the shared meshes themselves, through the filter paths Ramp and
    // Rocks/Rock; half sizes of 10 make a size of 20.
    EXPECT_EQ(ramp->GetBounds(), Ostrel::Bounds({0, 0, 0}, {20, 20, 20}));
    EXPECT_EQ(rock->GetBounds(), Ostrel::Bounds({0, 0, 0}, {20, 20, 20}));
}

TEST_F(KpackBundleTest, MalformedMeshesAndNodesAreRefusedByLine)
{
    struct Case
    {
        const char* description;
        const char* fault;
    };
    const Case cases[] = {
        {"name b\nmesh m 0,0,0;1,0,0 0,1,2\n", "bad bundle description line 2"},
        {"name b\nprefab p\nnode . static layer=40\n", "bad bundle description line 3"},
    };
    for (const Case& c : cases)
    {
        const fs::path out = m_dir / "bad.rzbext";
        const RunResult run = Bundle(c.description, out);
        EXPECT_EQ(run.status, 1) << c.description;
        EXPECT_THAT(run.output, ::testing::HasSubstr(c.fault)) << c.description;
        // A refused description must leave no bundle behind. Both cases use the same path, so a
        // file left by the first would fail the second too.
        EXPECT_FALSE(fs::exists(out)) << c.description;
    }
}

} // namespace
