// Mesh filters, renderers' shared materials, the static flag and the record
// of static batching calls.
#include "EngineFixture.h"

#include "platform/engine/AssetStore.h"
#include "platform/engine/MeshFilter.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/StaticBatching.h"
#include "platform/engine/Transform.h"

#include <vector>

using namespace Ostrel;
using namespace EngineTesting;

namespace
{

using MeshPartsTest = EngineFixture;

// These tests wire meshes, materials and objects together and check what the links hold once
// something is destroyed, reset or left out. Mesh filters give null after their mesh is destroyed,
// so they do not keep it alive. StaticBatching::Combine keeps a list of its calls shared by the
// engine, in which a call holds handles to its objects and root; Engine::Reset empties that list,
// so the counts here rely on starting from an empty one.
TEST_F(MeshPartsTest, FiltersAndRenderersHoldTheirAssetsWeakly)
{
    SceneObject* object = SceneObject::Create("Rock");
    auto* filter = object->AddComponent<MeshFilter>();
    auto* renderer = object->AddComponent<MeshRenderer>();
    EXPECT_EQ(filter->SharedMesh(), nullptr);
    EXPECT_EQ(renderer->SharedMaterial(), nullptr);
    Mesh* mesh = Mesh::Create("rock");
    // Adopt takes over the material through the unique_ptr and hands back a plain pointer, so the
    // renderer refers to a material that the store owns.
    Material* material = AssetStore::Instance().Adopt(std::make_unique<Material>("stone", "Standard"));
    filter->SetSharedMesh(mesh);
    renderer->SetSharedMaterial(material);
    EXPECT_EQ(filter->SharedMesh(), mesh);
    EXPECT_EQ(renderer->SharedMaterial(), material);
    DestroyImmediate(mesh, true);
    EXPECT_EQ(filter->SharedMesh(), nullptr);
    EXPECT_FALSE(object->IsStatic());
    object->SetStatic(true);
    EXPECT_TRUE(object->IsStatic());
}

TEST_F(MeshPartsTest, BatchingCallsAreRecordedUntilAReset)
{
    SceneObject* a = SceneObject::Create("A");
    SceneObject* b = SceneObject::Create("B");
    SceneObject* root = SceneObject::Create("Batch0");
    StaticBatching::Combine({a, b}, root);
    ASSERT_EQ(StaticBatching::Calls().size(), 1u);
    // This reference points into the recorded list, so it is read before the reset below empties
    // that list.
    const StaticBatching::Call& call = StaticBatching::Calls()[0];
    ASSERT_EQ(call.objects.size(), 2u);
    EXPECT_EQ(call.objects[0].Get(), a);
    EXPECT_EQ(call.objects[1].Get(), b);
    EXPECT_EQ(call.root.Get(), root);
    Engine::Instance().Reset();
    EXPECT_TRUE(StaticBatching::Calls().empty());
}

TEST_F(MeshPartsTest, CombiningATreeGathersItsStaticMeshRenderersInTreeOrder)
{
    // root (static, renderer) > a (static, two renderers) > a1 (static,
    // renderer, inactive); root > b (renderer, not static); root > c
    // (static, no renderer).
    SceneObject* root = SceneObject::Create("root");
    SceneObject* a = SceneObject::Create("a");
    SceneObject* a1 = SceneObject::Create("a1");
    SceneObject* b = SceneObject::Create("b");
    SceneObject* c = SceneObject::Create("c");
    a->GetTransform()->SetParent(root->GetTransform());
    a1->GetTransform()->SetParent(a->GetTransform());
    b->GetTransform()->SetParent(root->GetTransform());
    c->GetTransform()->SetParent(root->GetTransform());
    for (SceneObject* object : {root, a, a1, c})
        object->SetStatic(true);
    // The object a is named twice to give it two renderers. It must still appear once in the
    // result, because objects are gathered, not renderers.
    for (SceneObject* object : {root, a, a, a1, b})
        object->AddComponent<MeshRenderer>();
    // Being inactive does not exclude a1: the static flag and a mesh renderer decide.
    a1->SetActive(false);

    StaticBatching::Combine(root);
    // A null root records nothing, so the count below stays at 1.
    StaticBatching::Combine(nullptr);
    ASSERT_EQ(StaticBatching::Calls().size(), 1u);
    const StaticBatching::Call& call = StaticBatching::Calls()[0];
    EXPECT_EQ(call.root.Get(), root);
    std::vector<SceneObject*> objects;
    for (const Handle<SceneObject>& object : call.objects)
        objects.push_back(object.Get());
    // Parents come before their children, giving root, a, a1. The object b is left out for want of
    // the static flag, c for want of a renderer.
    EXPECT_EQ(objects, (std::vector<SceneObject*>{root, a, a1}));
}

} // namespace
