// Instantiate of a live scene object (names, flags, placement, the copied
// components and bones inside the copy) and the renderers' property blocks
// and material arrays.
#include "EngineFixture.h"

#include "platform/engine/AssetStore.h"
#include "platform/engine/Collider.h"
#include "platform/engine/MeshFilter.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Transform.h"

#include <gtest/gtest.h>

using namespace Ostrel;
using namespace EngineTesting;

namespace
{

using SceneObjectCopyTest = EngineFixture;

// Builds a body with an inactive arm, then copies it under a moved parent once for each placement
// mode and checks both copies against the same source.
TEST_F(SceneObjectCopyTest, CopyKeepsTheTreeFlagsAndCopyableComponents)
{
    SceneObject* body = SceneObject::Create("Body");
    body->SetLayer(5);
    body->SetTag("Player");
    body->GetTransform()->SetPosition({1, 2, 3});
    SceneObject* arm = SceneObject::Create("Arm");
    arm->GetTransform()->SetParent(body->GetTransform(), false);
    arm->GetTransform()->SetLocalPosition({0, 1, 0});
    // Makes the lookup of "Arm" in the copy prove that Transform::Find reaches inactive children
    // too.
    arm->SetActive(false);
    auto* box = arm->AddComponent<BoxCollider>();
    box->SetSize({2, 2, 2});
    box->SetIsTrigger(true);
    auto* skin = body->AddComponent<SkinnedMeshRenderer>();
    Transform* outside = SceneObject::Create("Outside")->GetTransform();
    // One bone lies inside the copied tree and one outside it, because Instantiate has to treat
    // the two differently.
    skin->SetBones(TransformArray{{Handle<Transform>(arm->GetTransform()), Handle<Transform>(outside)}});
    skin->SetSortingLayerID(2);
    skin->SetSortingOrder(41);
    body->AddComponent<Recorder>()->SetEnabled(false);
    Transform* parent = SceneObject::Create("Parent")->GetTransform();
    parent->SetPosition({10, 0, 0});

    struct Case
    {
        bool worldSpace;
        Vector3 position;
    };
    // With true the copy keeps its world position (1, 2, 3). With false those numbers count as
    // local to the parent at (10, 0, 0), which gives (11, 2, 3).
    for (const Case& c : {Case{true, {1, 2, 3}}, Case{false, {11, 2, 3}}})
    {
        SceneObject* copy = Instantiate(body, parent, c.worldSpace);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->Name(), "Body(Clone)");
        EXPECT_EQ(copy->GetTransform()->Parent(), parent);
        EXPECT_EQ(copy->GetTransform()->Position(), c.position) << c.worldSpace;
        EXPECT_EQ(copy->Layer(), 5);
        EXPECT_EQ(copy->Tag(), "Player");
        Transform* armCopy = copy->GetTransform()->Find("Arm");
        ASSERT_NE(armCopy, nullptr);
        EXPECT_FALSE(armCopy->GetSceneObject()->ActiveSelf());
        EXPECT_EQ(armCopy->LocalPosition(), Vector3(0, 1, 0));
        auto* boxCopy = armCopy->GetSceneObject()->GetComponent<BoxCollider>();
        ASSERT_NE(boxCopy, nullptr);
        EXPECT_EQ(boxCopy->Size(), Vector3(2, 2, 2));
        EXPECT_TRUE(boxCopy->IsTrigger());
        const TransformArray bones = copy->GetComponent<SkinnedMeshRenderer>()->Bones();
        ASSERT_EQ(bones.items.size(), 2u);
        // The inner bone must point to the copy's own arm, or the copy would be moved by the
        // original's; the outer bone has no counterpart in the copy and keeps its target.
        EXPECT_EQ(bones.items[0].Get(), armCopy);
        EXPECT_EQ(bones.items[1].Get(), outside);
        EXPECT_EQ(copy->GetComponent<SkinnedMeshRenderer>()->SortingLayerID(), 2);
        EXPECT_EQ(copy->GetComponent<SkinnedMeshRenderer>()->SortingOrder(), 41);
        // Behaviours of classes that do not copy themselves are left out.
        EXPECT_EQ(copy->GetComponent<Recorder>(), nullptr);
    }
    // The cast gives the null a type to choose the Instantiate by; a null source gives a null
    // result.
    EXPECT_EQ(Instantiate(static_cast<SceneObject*>(nullptr), parent, true), nullptr);
}

TEST_F(SceneObjectCopyTest, PropertyBlocksAndMaterialArraysBelongToOneRenderer)
{
    auto* a = SceneObject::Create("A")->AddComponent<MeshRenderer>();
    auto* b = SceneObject::Create("B")->AddComponent<MeshRenderer>();
    Material* stone = AssetStore::Instance().Adopt(std::make_unique<Material>("stone", "Standard"));
    Material* moss = AssetStore::Instance().Adopt(std::make_unique<Material>("moss", "Standard"));
    a->SetSharedMaterials(MaterialArray{{Handle<Material>(stone), Handle<Material>(moss)}});
    // The single-material getter reads the first entry of the array.
    EXPECT_EQ(a->SharedMaterial(), stone);
    EXPECT_EQ(a->SharedMaterials().items.size(), 2u);
    // The single setter replaces the whole array with one entry, and a null material empties it
    // instead of leaving one null entry behind.
    b->SetSharedMaterial(moss);
    EXPECT_EQ(b->SharedMaterials().items.size(), 1u);
    b->SetSharedMaterial(nullptr);
    EXPECT_TRUE(b->SharedMaterials().items.empty());

    MaterialPropertyBlock block;
    block.SetFloat("_Cutoff", 0.5f);
    block.SetColor("_Tint", Color(1, 0, 0, 1));
    block.SetVector("_Wind", Vector4(1, 2, 3, 4));
    a->SetPropertyBlock(block);
    // The caller's block is cleared right after it was set. The three values read back below show
    // that the renderer took a copy and does not share the block.
    block.Clear();
    EXPECT_FALSE(b->HasPropertyBlock());
    MaterialPropertyBlock read;
    // Fills a separate block, so the changes made to it further down do not reach the renderer.
    a->GetPropertyBlock(read);
    // Floats, colours and vectors are counted together.
    EXPECT_EQ(read.Count(), 3);
    EXPECT_EQ(read.GetFloat("_Cutoff"), 0.5f);
    EXPECT_EQ(read.GetColor("_Tint"), Color(1, 0, 0, 1));
    EXPECT_EQ(read.GetVector("_Wind"), Vector4(1, 2, 3, 4));
    // One value per name: another kind replaces it.
    read.SetFloat("_Tint", 2.0f);
    // The getters return an optional: a name that now holds a float has no colour, which is
    // different from a colour of zeros.
    EXPECT_FALSE(read.GetColor("_Tint").has_value());
    EXPECT_EQ(read.GetFloat("_Tint"), 2.0f);
    // Setting an empty block is how a renderer's block is removed; HasPropertyBlock then reads
    // false, as on a renderer that was never given one.
    a->SetPropertyBlock(MaterialPropertyBlock());
    EXPECT_FALSE(a->HasPropertyBlock());
}

} // namespace
