// The batching markers made from object templates: an OverrideMeshBounds
// naming the template's mesh filters by path writes its box into their
// meshes when the tree is batched, a NoBatchingComponent keeps its object
// out, and a path naming no filter makes no tree.
#include "util/BatchingMarkers.h"

#include "platform/engine/AssetBundle.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/StaticBatching.h"
#include "platform/engine/TemplateComponents.h"
#include "platform/engine/Transform.h"
#include "util/KTOstrelHelper.h"

#include <gtest/gtest.h>

namespace
{

using Ostrel::AssetKind;
using Ostrel::Bounds;
using Ostrel::BundleAssetRecord;
using Ostrel::BundleBody;

// Builds a bundle in memory, writes and reloads it, and instantiates its template, so marker
// settings reach the components as text. Scenery makes the bundle body around the settings of one
// case, and the first test then steps static batching to its end and compares mesh bounds with the
// recorded batch calls. Engine state is process-wide, so the loops reset it before each case as
// well as the fixture around each test. SetUp registers the component types once, and that
// registration has to outlast the resets in the loops.
class BatchingMarkersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Ostrel::Engine::Instance().Reset();
        Ostrel::EngineLog::SetEchoToStderr(false);
        RegisterBatchingTemplateComponents();
    }
    void TearDown() override
    {
        Ostrel::Engine::Instance().Reset();
        Ostrel::EngineLog::SetEchoToStderr(true);
    }

    // Meshes "rock" and "pebble", the material "stone" and the template
    // "scenery": a root with the marker's settings, Rock, Pile, Pile/Pebble
    // and Pile/Loose (kept out of batching), each static, shown in stone.
    static BundleBody Scenery(const Ostrel::TemplateComponents::Properties& marker)
    {
        BundleBody body{"scenery", false, {}, 0};
        // The order of the assets is part of the contract: the tests index LoadAllAssets by
        // position, rock 0, pebble 1, stone 2 and the template 3, and cast without a check.
        for (const char* name : {"rock", "pebble"})
        {
            BundleAssetRecord mesh;
            mesh.kind = AssetKind::Mesh;
            mesh.name = name;
            mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
            mesh.triangles = {0, 1, 2};
            // Centre and size of the box around the three vertices; the first test repeats it as
            // its untouched value.
            mesh.bounds = Bounds({0.5f, 0.5f, 0}, {1, 1, 0});
            body.assets.push_back(mesh);
        }
        BundleAssetRecord stone;
        stone.kind = AssetKind::Material;
        stone.name = "stone";
        stone.first = "Standard";
        body.assets.push_back(stone);
        BundleAssetRecord scenery;
        scenery.kind = AssetKind::ObjectTemplate;
        scenery.name = "scenery";
        scenery.nodes.resize(5);
        // Node 0 is the root. It keeps its default path and carries only the marker, so filter
        // paths are relative to it.
        scenery.nodes[0].components = {{"OverrideMeshBounds", marker}};
        const char* paths[] = {"", "Rock", "Pile", "Pile/Pebble", "Pile/Loose"};
        const char* meshes[] = {"", "rock", "", "pebble", "rock"};
        for (std::size_t i = 1; i < 5; ++i)
        {
            Ostrel::TemplateNode& node = scenery.nodes[i];
            node.path = paths[i];
            node.isStatic = true;
            // An empty mesh name marks Pile, which gets neither filter nor renderer; the second
            // test relies on that when it names Pile.
            if (*meshes[i] != '\0')
                node.components = {{"MeshFilter", {{"sharedMesh", meshes[i]}}},
                                   {"MeshRenderer", {{"sharedMaterial", "stone"}}}};
        }
        // Index 4 is Pile/Loose. The marker is appended, so the node still has a filter and a
        // renderer and would join the stone group without it.
        scenery.nodes[4].components.push_back({"NoBatchingComponent", {}});
        body.assets.push_back(scenery);
        return body;
    }
};

TEST_F(BatchingMarkersTest, TemplateMarkersOverrideTheBoundsOfTheFiltersTheyName)
{
    const Bounds original({0.5f, 0.5f, 0}, {1, 1, 0});
    // The setting text holds a world centre and then half sizes. With the tree at (6, 2, 3),
    // "8,2,3,2,1,1" has the local centre (8-6, 2-2, 3-3) = (2, 0, 0) and the full size (4, 2, 2).
    const Bounds box({2, 0, 0}, {4, 2, 2});
    struct Case
    {
        const char* what;
        Ostrel::TemplateComponents::Properties marker;
        Bounds rock;
        Bounds pebble;
    };
    // Leaving bOverrideBounds out means the override is on. The second row gives its settings in
    // the other order, which must not matter, and an empty or absent list leaves both meshes as
    // they were.
    const Case cases[] = {
        {"both named", {{"meshFilters", "Rock,Pile/Pebble"}, {"boundsInWorld", "8,2,3,2,1,1"}}, box, box},
        {"one named", {{"boundsInWorld", "8,2,3,2,1,1"}, {"meshFilters", "Pile/Pebble"}}, original, box},
        {"switched off",
         {{"meshFilters", "Rock,Pile/Pebble"},
          {"boundsInWorld", "8,2,3,2,1,1"},
          {"bOverrideBounds", "false"}},
         original,
         original},
        {"an empty list", {{"meshFilters", ""}, {"boundsInWorld", "8,2,3,2,1,1"}}, original, original},
        {"no list", {{"boundsInWorld", "8,2,3,2,1,1"}}, original, original},
    };
    for (const Case& c : cases)
    {
        // Each case needs meshes with their first bounds and an empty list of batch calls, or
        // results of the case before would be counted here.
        Ostrel::Engine::Instance().Reset();
        Ostrel::AssetBundle* bundle =
            Ostrel::AssetBundle::LoadFromMemory(Ostrel::AssetBundleFormat::Write(Scenery(c.marker)));
        ASSERT_NE(bundle, nullptr) << c.what;
        const std::vector<Ostrel::Object*> assets = bundle->LoadAllAssets();
        auto* rock = static_cast<Ostrel::Mesh*>(assets[0]);
        auto* pebble = static_cast<Ostrel::Mesh*>(assets[1]);
        ASSERT_EQ(rock->GetBounds(), original);
        Ostrel::SceneObject* tree = Ostrel::Instantiate(static_cast<Ostrel::ObjectTemplate*>(assets[3]));
        ASSERT_NE(tree, nullptr) << c.what;
        // The box is given in world space and lands in each filter's own.
        tree->GetTransform()->SetPosition({6, 2, 3});
        // The tree has to be moved before this point, because the world box is converted with the
        // placement the filters have when the routine runs. No callback is needed.
        StepRoutine routine = KTOstrelHelper::StaticBatching(tree, nullptr);
        // The work happens inside MoveNext, so the routine is drained before anything is checked.
        while (routine.MoveNext())
        {
        }
        EXPECT_EQ(rock->GetBounds(), c.rock) << c.what;
        EXPECT_EQ(pebble->GetBounds(), c.pebble) << c.what;
        // Rock and Pebble share one material and so form a single group, listed in tree order.
        ASSERT_EQ(Ostrel::StaticBatching::Calls().size(), 1u) << c.what;
        const auto& objects = Ostrel::StaticBatching::Calls()[0].objects;
        ASSERT_EQ(objects.size(), 2u) << "Loose is kept out: " << c.what;
        EXPECT_EQ(objects[0].Get()->Name(), "Rock");
        EXPECT_EQ(objects[1].Get()->Name(), "Pebble");
    }
}

TEST_F(BatchingMarkersTest, AMarkerNamingANodeWithoutAFilterMakesNoTree)
{
    // Declared outside the loop because the handler captures it by reference; each pass clears it.
    std::vector<std::string> errors;
    // Pile is a node without a filter and Stone is no node at all. Both are refused, although Rock
    // before them is valid.
    for (const char* paths : {"Rock,Pile", "Rock,Stone"})
    {
        errors.clear();
        // The reset comes before AddHandler, so that one handler is listening in each pass and one
        // failure gives one entry.
        Ostrel::Engine::Instance().Reset();
        Ostrel::EngineLog::AddHandler(
            [&](const std::string& condition, const std::string&, Ostrel::LogType type)
            {
                if (type == Ostrel::LogType::Error)
                    errors.push_back(condition);
            });
        Ostrel::AssetBundle* bundle = Ostrel::AssetBundle::LoadFromMemory(
            Ostrel::AssetBundleFormat::Write(Scenery({{"meshFilters", paths}})));
        ASSERT_NE(bundle, nullptr);
        EXPECT_EQ(Ostrel::Instantiate(static_cast<Ostrel::ObjectTemplate*>(bundle->LoadAllAssets()[3])),
                  nullptr)
            << paths;
        // A null result alone would not show that the half-made clone was removed, so it is also
        // looked up by name.
        EXPECT_EQ(Ostrel::SceneObject::Find("scenery(Clone)"), nullptr) << paths;
        ASSERT_EQ(errors.size(), 1u) << paths;
        // Finding the text at position 0 makes this a prefix check; the rest of the message is
        // left open.
        EXPECT_EQ(errors[0].rfind("template scenery: OverrideMeshBounds setting meshFilters names ", 0), 0u)
            << errors[0];
    }
}

} // namespace
