// The effect level-of-detail component over templates of the bundle tool,
// played through effect instances: key parts by level and by side, parts
// hidden when turned off, particle restarts, trail widths that follow the
// instance's scale (with their 1 % dead band and without dividing by 0), and
// ground alignment over the physics stand-in (moves of 0.9 and 1.1 units, a
// 75-degree slope, no "Terrain" layer); the hang-point records.
#include "FxFixture.h"

#include "platform/engine/Collider.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/ParticleSystem.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/TrailRenderer.h"
#include "world/FxLOD.h"
#include "world/FxMultiParts.h"

#include <gmock/gmock.h>

#include <cmath>
#include <map>

namespace
{

using ::testing::ElementsAre;

// Each test requests one of the templates mounted in SetUp, waits for its cache, plays it and then
// reads components and parts through fxone->mFx. The templates are told apart by bundle name
// alone.
class FxLODTest : public FxFixture
{
protected:
    void SetUp() override
    {
        // The base set-up runs first because it provides the fresh engine that the bundles are
        // mounted into.
        FxFixture::SetUp();
        // The lists of an FxLOD go together by index: in lod4 the part PM has priority -1 and P0
        // has 0. In sides the flags list is one entry shorter than the parts list, which leaves N
        // without a flag.
        Mount({Effect("lod4", "FxLOD{allKeySceneObjects=P0,P1,P2,PM;priorities=0,1,2,-1}",
                      "node P0\nnode P1\nnode P2\nnode PM\n"),
               Effect("lod3", "FxLOD{allKeySceneObjects=P0,P1,P2;priorities=0,1,2}",
                      "node P0\nnode P1\nnode P2\n"),
               Effect("sides", "FxLOD{allKeySceneObjects=A,E,B,N;priorities=0,0,0,0;flags=1,2,3}",
                      "node A\nnode E\nnode B\nnode N\n"),
               Effect("particles",
                      "FxLOD{particleSystems=Sparks,Smoke} ParticleSystem{startLifetimeMultiplier=3}",
                      "node Sparks ParticleSystem{startLifetimeMultiplier=2}\n"
                      "node Smoke inactive ParticleSystem{startLifetimeMultiplier=4}\n"),
               Effect("trail", "FxLOD{} TrailRenderer{startWidth=1;endWidth=0.5}"),
               Effect("ground", "FxLOD{alignGroundTransforms=Foot}", "node Foot\n"),
               Effect("parts", "FxMultiParts{hangToInfos=fx/a.prefab|Head,fx/b.prefab|Foot}"),
               Bundle("bill", false,
                      "name bill\nprefab bill\nnode . FxLOD{} MeshRenderer{}\nnode Bill MeshRenderer{}\n"
                      "node Bare MeshRenderer{}\n"
                      "node Plain MeshRenderer{}\n"),
               Bundle("billmat", false,
                      "name billmat\nmaterial bb Billboard/VertexColor/Add\n"
                      "material bare billboard/vertexcolor/blend\nmaterial plain Standard\n")});
    }

    // The active flags of the named parts of the attached template instance.
    static std::vector<bool> Shown(const FxOne& fxone, const std::vector<std::string>& parts)
    {
        // The answers come in the order of the names passed in. Each name must be a node of the
        // template, as the lookup chain has no null check.
        std::vector<bool> shown;
        for (const std::string& part : parts)
            shown.push_back(fxone.mFx->GetTransform()->Find(part)->GetSceneObject()->ActiveSelf());
        return shown;
    }

    // The box is 1 high and centred half a unit below its pivot, so its top face runs through the
    // pivot. The surface is therefore at y = height where x = 10, whatever the slope, since the
    // tilt turns about that point. Parts to be aligned are placed at x = 10 for this reason.
    static Ostrel::SceneObject* MakeFloor(float height, float slopeDegrees, int layer)
    {
        Ostrel::SceneObject* floor = Ostrel::SceneObject::Create("Floor");
        floor->SetLayer(layer);
        auto* box = floor->AddComponent<Ostrel::BoxCollider>();
        box->SetSize({100.0f, 1.0f, 100.0f});
        box->SetCenter({0.0f, -0.5f, 0.0f});
        floor->GetTransform()->SetPosition({10.0f, height, 0.0f});
        floor->GetTransform()->SetRotation(Ostrel::Quaternion::Euler(0.0f, 0.0f, slopeDegrees));
        return floor;
    }
};

// At threshold 0 a part of priority -1 shows alone; lod3 has no such part and shows P0 instead.
// From threshold 1 up, the parts with priorities from 0 to the threshold show and PM is hidden, so
// lod4 at 1 gives P0 and P1.
TEST_F(FxLODTest, KeyPartsFollowTheLevelThreshold)
{
    struct Case
    {
        const char* effect;
        int threshold;
        std::vector<bool> shown;
    };
    const Case cases[] = {
        {"lod4", 0, {false, false, false, true}}, {"lod3", 0, {true, false, false}},
        {"lod4", 1, {true, true, false, false}},  {"lod3", 1, {true, true, false}},
        {"lod4", 10, {true, true, true, false}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.effect) + " at " + std::to_string(c.threshold));
        FxOne* fxone = RequestLoaded(c.effect, 0);
        fxone->Play2(-1.0f, c.threshold, 0);
        std::vector<std::string> parts = {"P0", "P1", "P2"};
        // Only lod4 has a node PM. Asking for it in lod3 would look up a part that does not exist,
        // so the length of the expected row decides.
        if (c.shown.size() == 4)
            parts.push_back("PM");
        EXPECT_EQ(Shown(*fxone, parts), c.shown);
        // Turned off, every part is hidden.
        fxone->TurnEnable(false);
        EXPECT_EQ(Shown(*fxone, parts), std::vector<bool>(parts.size(), false));
        fxone->Stop();
    }
}

// Play flags 0 hide the parts flagged 2 or 3, and play flags 1 hide those flagged 1 or 3. B
// carries both bits and is hidden either way, while N, past the end of the flags list, shows
// either way.
TEST_F(FxLODTest, SideFlagsHideAllyOrEnemyParts)
{
    struct Case
    {
        int playFlags;
        std::vector<bool> shown; // A (allies only), E (enemy only), B (both), N (no flag)
    };
    const Case cases[] = {{0, {true, false, false, true}}, {1, {false, true, false, true}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.playFlags);
        FxOne* fxone = RequestLoaded("sides", 0);
        // Threshold 5 is above the priority 0 that all four parts have, so the level hides nothing
        // and only the side flags decide.
        fxone->Play2(-1.0f, 5, c.playFlags);
        EXPECT_EQ(Shown(*fxone, {"A", "E", "B", "N"}), c.shown);
        fxone->Stop();
    }
    // lod3 has no flags at all, so the check must answer true for its first part and also for 7,
    // which is beyond its three parts.
    FxOne* fxone = RequestLoaded("lod3", 0);
    fxone->Play(-1.0f);
    const FxLOD* lod = fxone->mFx->GetComponent<FxLOD>();
    EXPECT_TRUE(lod->CheckEnableFlags(0, 1));
    EXPECT_TRUE(lod->CheckEnableFlags(7, 0));
}

// Playing, StopPlay and TurnEnable(false) are run in that order, because each must leave a
// different state: restarted, no longer emitting but with live particles, and emptied.
TEST_F(FxLODTest, ParticlesRestartWhenShownAndClearWhenHidden)
{
    FxOne* fxone = RequestLoaded("particles", 0);
    fxone->Play(-1.0f);
    FxLOD* lod = fxone->mFx->GetComponent<FxLOD>();
    auto* sparks =
        fxone->mFx->GetTransform()->Find("Sparks")->GetSceneObject()->GetComponent<Ostrel::ParticleSystem>();
    auto* smoke =
        fxone->mFx->GetTransform()->Find("Smoke")->GetSceneObject()->GetComponent<Ostrel::ParticleSystem>();
    EXPECT_TRUE(sparks->IsPlaying());
    EXPECT_EQ(sparks->ClearCount(), 1);
    // The inactive one is not restarted.
    EXPECT_FALSE(smoke->IsPlaying());
    // The listed systems have lifetimes 2 and 4. The 4 belongs to the inactive Smoke, so a system
    // that is not restarted still counts towards the maximum.
    EXPECT_FLOAT_EQ(lod->GetParticleSystemsMaxLifeTime(), 4.0f);
    EXPECT_FLOAT_EQ(fxone->GetParticleSystemsMaxLifeTime(), 4.0f);

    // After StopPlay the effect still counts as playing, which lets the particles already in the
    // air live out their time.
    fxone->StopPlay();
    EXPECT_FALSE(sparks->IsEmitting());
    EXPECT_TRUE(sparks->HasParticles());
    EXPECT_TRUE(fxone->IsPlaying());

    fxone->TurnEnable(false);
    EXPECT_FALSE(sparks->HasParticles());
    // The root's own system is not in the list and stays as it was.
    EXPECT_FALSE(fxone->mFx->GetComponent<Ostrel::ParticleSystem>()->IsPlaying());
}

TEST_F(FxLODTest, TrailWidthsFollowTheScaleWithADeadBandAndNeverDivideByZero)
{
    FxOne* fxone = RequestLoaded("trail", 0);
    fxone->Play(-1.0f);
    auto* trail = fxone->mFx->GetComponent<Ostrel::TrailRenderer>();
    EXPECT_EQ(trail->ClearCount(), 1);
    // The authored widths 1 and 0.5 are multiplied by the scale, giving 2 and 1.
    fxone->SetFxScaleProperty(2.0f);
    EXPECT_FLOAT_EQ(trail->StartWidth(), 2.0f);
    EXPECT_FLOAT_EQ(trail->EndWidth(), 1.0f);

    // The current start width is set by hand, with the end width at half of it as authored. The
    // target is 1 times the scale: 2.015 is 0.75 % off 2 and is kept, 1.9 is 5 % off and becomes
    // 2. A current width of 0 or a scale of 0 changes nothing.
    struct Case
    {
        float current;
        float scale;
        float expected;
    };
    // Authored width 1.
    const Case cases[] = {{2.015f, 2.0f, 2.015f}, {1.985f, 2.0f, 1.985f}, {1.9f, 2.0f, 2.0f},
                          {0.0f, 2.0f, 0.0f},     {1.5f, 0.0f, 1.5f},     {3.0f, 1.0f, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.current) + " at " + std::to_string(c.scale));
        trail->SetStartWidth(c.current);
        trail->SetEndWidth(c.current / 2.0f);
        fxone->SetFxScale(c.scale);
        EXPECT_FLOAT_EQ(trail->StartWidth(), c.expected);
        EXPECT_FLOAT_EQ(trail->EndWidth(), c.expected / 2.0f);
        EXPECT_TRUE(std::isfinite(trail->StartWidth()));
    }
}

TEST_F(FxLODTest, AlignedPartsRealignAfterAMoveOfMoreThanOneUnit)
{
    // The layer gets its name before the effect is requested, because the instance works out its
    // mask when it wakes. Layer 8 gives the mask 1 << 8.
    Ostrel::LayerMask::SetLayerName(8, "Terrain");
    Ostrel::SceneObject* floor = MakeFloor(0.0f, 0.0f, 8);
    FxOne* fxone = RequestLoaded("ground", 0);
    fxone->GetTransform()->SetPosition({10.0f, 0.5f, 0.0f});
    fxone->Play(-1.0f);
    Ostrel::Transform* foot = fxone->mFx->GetTransform()->Find("Foot");
    EXPECT_EQ(fxone->mFx->GetComponent<FxLOD>()->LayerMask(), 1 << 8);
    RunFrames(1);
    EXPECT_NEAR(foot->Position().y, 0.0f, 1e-5f);

    // The floor rises by 0.25 so that a new alignment would show in y. After a move of 0.9 the
    // foot only follows its parent in x and keeps the old height.
    floor->GetTransform()->SetPosition({10.0f, 0.25f, 0.0f});
    fxone->GetTransform()->SetPosition({10.9f, 0.5f, 0.0f});
    RunFrames(1);
    EXPECT_NEAR(foot->Position().y, 0.0f, 1e-5f);
    EXPECT_NEAR(foot->Position().x, 10.9f, 1e-5f);

    // This step is only 0.2 from the last position but 1.1 from x = 10, where the foot was last
    // aligned. The distance is thus measured from the last alignment, not from frame to frame.
    fxone->GetTransform()->SetPosition({11.1f, 0.5f, 0.0f});
    RunFrames(1);
    EXPECT_NEAR(foot->Position().y, 0.25f, 1e-5f);
    EXPECT_NEAR(foot->Position().x, 11.1f, 1e-5f);
}

TEST_F(FxLODTest, SteepSlopeOrNoTerrainLayerRestoresTheAuthoredPose)
{
    struct Case
    {
        bool terrainLayer;
        float slope;
        bool aligned;
    };
    // 60 degrees is still aligned and 75 is not. The last case has a flat floor, so only the
    // absent layer name can prevent the alignment.
    const Case cases[] = {{true, 60.0f, true}, {true, 75.0f, false}, {false, 0.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.terrainLayer) + " " + std::to_string(c.slope));
        Ostrel::LayerMask::SetLayerName(8, c.terrainLayer ? "Terrain" : "Ground");
        Ostrel::SceneObject* floor = MakeFloor(-0.3f, c.slope, 8);
        FxOne* fxone = RequestLoaded("ground", 0);
        fxone->GetTransform()->SetPosition({10.0f, 0.5f, 0.0f});
        fxone->Play(-1.0f);
        const FxLOD* lod = fxone->mFx->GetComponent<FxLOD>();
        EXPECT_EQ(lod->LayerMask(), c.terrainLayer ? 1 << 8 : 0);
        Ostrel::Transform* foot = fxone->mFx->GetTransform()->Find("Foot");
        // The foot is moved off its authored pose first; otherwise finding it at zero would not
        // prove that the pose was restored.
        foot->SetLocalPosition({0.0f, 1.0f, 0.0f});
        RunFrames(1);
        if (c.aligned)
        {
            // The surface is at -0.3 below the foot, while an unaligned foot would be at 0.5 or
            // 1.5, so a negative y is enough to tell.
            EXPECT_LT(foot->Position().y, 0.0f);
        }
        else
        {
            EXPECT_EQ(foot->LocalPosition(), Ostrel::Vector3::Zero());
            EXPECT_EQ(foot->LocalRotation(), Ostrel::Quaternion::Identity());
        }
        fxone->Stop();
        // The next case's template instance wakes under its layer names.
        Man().ClearUnusedCache();
        // The floor is destroyed at once, since a leftover one would lie under the next case's
        // foot as well.
        Ostrel::Object::DestroyImmediate(floor);
    }
}

// Billboards are found by their shader and sized on their own renderer; a
// current value or world scale of 0 leaves them as they are.
TEST_F(FxLODTest, BillboardsFollowTheScaleOnTheirOwnRenderer)
{
    Result materials;
    const int materialsId =
        ResourceManager::AsyncLoadResourceManually(PathOf("billmat"), kAsync, Into(materials));
    ASSERT_TRUE(RunUntil([&materials] { return materials.calls == 1; }));
    std::map<std::string, Ostrel::Material*> byName;
    for (Ostrel::Material* material : Ostrel::Object::FindAllObjectsOfType<Ostrel::Material>())
        byName[material->Name()] = material;
    // Exactly three materials must exist, so that the lookups by name below cannot pick up an
    // absent or foreign one.
    ASSERT_EQ(byName.size(), 3u);
    Ostrel::Material* bb = byName["bb"];
    // Only bb gets the property. bare has a billboard shader without it, which leads to the
    // recorded size 0 and the warning below.
    bb->SetFloat("_Scale", 1.0f);

    FxOne* fxone = RequestLoaded("bill", 0);
    fxone->Play(-1.0f);
    ASSERT_TRUE(fxone->mFx);
    // The materials arrive after the instance was made: it records its
    // sizes again.
    Ostrel::Transform* root = fxone->mFx->GetTransform();
    root->Find("Bill")->GetSceneObject()->GetComponent<Ostrel::MeshRenderer>()->SetSharedMaterial(bb);
    root->Find("Bare")->GetSceneObject()->GetComponent<Ostrel::MeshRenderer>()->SetSharedMaterial(
        byName["bare"]);
    root->Find("Plain")->GetSceneObject()->GetComponent<Ostrel::MeshRenderer>()->SetSharedMaterial(
        byName["plain"]);
    FxLOD* lod = fxone->mFx->GetComponent<FxLOD>();
    lod->RecordSizeInformation();
    // Bill and Bare qualify although their shader names differ in case; Plain, with the Standard
    // shader, does not.
    ASSERT_EQ(lod->billBoards.size(), 2u);
    EXPECT_THAT(lod->oriBillBoardsSize, ElementsAre(1.0f, 0.0f));
    fxone->TurnEnable(true);
    EXPECT_TRUE(Logged(Ostrel::LogType::Warning, "mat: bare dosen't have a property: _Scale  @ bill(Clone)"));
    auto* renderer = root->Find("Bill")->GetSceneObject()->GetComponent<Ostrel::MeshRenderer>();

    struct Case
    {
        float shared;
        float scale;
        float localScale;
        float block; // 0: no property on the renderer
    };
    // The rows run in order on one renderer, and those with a 0 must keep the 0.5 and 2 of the row
    // before. The local scale is 1 / scale and the block value is the recorded size 1 times the
    // scale: the last row gives 0.25 and 4, although the shared value is 2 by then.
    const Case cases[] = {{1.0f, 1.0f, 1.0f, 0.0f},
                          {1.0f, 2.0f, 0.5f, 2.0f},
                          {0.0f, 4.0f, 0.5f, 2.0f},
                          {1.0f, 0.0f, 0.5f, 2.0f},
                          {2.0f, 4.0f, 0.25f, 4.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.shared) + " at " + std::to_string(c.scale));
        bb->SetFloat("_Scale", c.shared);
        fxone->SetFxScale(c.scale);
        EXPECT_FLOAT_EQ(renderer->GetTransform()->LocalScale().x, c.localScale);
        Ostrel::MaterialPropertyBlock block;
        renderer->GetPropertyBlock(block);
        EXPECT_FLOAT_EQ(block.GetFloat("_Scale").value_or(0.0f), c.block);
        // The size goes into the renderer's own property block, so the shared material must keep
        // its value for its other users.
        EXPECT_FLOAT_EQ(bb->GetFloat("_Scale"), c.shared);
    }
    ResourceManager::AsyncReleaseResourceManually(materialsId);
}

TEST_F(FxLODTest, HangPointRecordsComeFromTheTemplate)
{
    FxOne* fxone = RequestLoaded("parts", 0);
    fxone->Play(-1.0f);
    const FxMultiParts* parts = fxone->mFx->GetComponent<FxMultiParts>();
    // A comma separates the records and a bar splits each into path and hang point; the template's
    // order is kept.
    ASSERT_EQ(parts->hangToInfos.size(), 2u);
    EXPECT_EQ(parts->hangToInfos[0]->GfxPath(), "fx/a.prefab");
    EXPECT_EQ(parts->hangToInfos[1]->hangPointName, "Foot");
}

} // namespace
