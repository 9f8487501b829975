// The light, the global lightmap list and mode, and the lightmap places of
// renderers and terrains: defaults, read-back, copies and the engine's reset.
#include "EngineFixture.h"

#include "platform/engine/Light.h"
#include "platform/engine/LightmapSettings.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Terrain.h"
#include "platform/engine/Transform.h"

#include <gtest/gtest.h>

namespace
{

using namespace Ostrel;
using namespace EngineTesting;

using LightingTest = EngineFixture;

// These tests drive the public setters and read the values back, first on fresh components, then
// on copies made by Instantiate or after Engine::Reset. Light, MeshRenderer and Terrain values
// belong to their component, while the lightmap list, its mode and the active terrain are reached
// through static calls shared by the whole engine. The static values must therefore start at their
// defaults for the first expectations to hold, and a reset must bring the lightmap list and mode
// back to them.
TEST_F(LightingTest, LightKeepsItsSettingsAndShinesAlongItsForward)
{
    SceneObject* sun = SceneObject::Create("Sun");
    auto* light = sun->AddComponent<Light>();
    EXPECT_EQ(light->Type(), LightType::Point);
    EXPECT_FLOAT_EQ(light->Intensity(), 1.0f);
    EXPECT_EQ(light->LightColor(), Color(1, 1, 1, 1));
    light->SetType(LightType::Directional);
    light->SetLightColor(Color(1, 0.5f, 0.25f, 1));
    light->SetIntensity(2.5f);
    // The direction is not set on the light at all: it follows from the transform, so turning the
    // object is enough to aim it.
    sun->GetTransform()->SetForward(Vector3(0, -1, 0));
    EXPECT_EQ(light->Direction(), Vector3(0, -1, 0));

    light->SetEnabled(false);
    // The copy is taken after the light is disabled, so it has to carry the enabled flag along
    // with the type, colour and intensity.
    SceneObject* copy = Instantiate(sun, nullptr, false);
    auto* copied = copy->GetComponent<Light>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->Type(), LightType::Directional);
    EXPECT_EQ(copied->LightColor(), Color(1, 0.5f, 0.25f, 1));
    EXPECT_FLOAT_EQ(copied->Intensity(), 2.5f);
    EXPECT_FALSE(copied->Enabled());
}

TEST_F(LightingTest, LightmapListAndModeAreInstalledWholeAndResetWithTheEngine)
{
    EXPECT_EQ(LightmapSettings::LightmapCount(), 0);
    EXPECT_EQ(LightmapSettings::GetLightmapsMode(), LightmapsMode::NonDirectional);
    auto* far = Texture2D::Create(4, 4, TextureFormat::ARGB32, false);
    auto* near = Texture2D::Create(4, 4, TextureFormat::ARGB32, false);
    // The second entry has a colour map but no direction map; a null texture is stored as it is
    // and the entry still counts.
    LightmapSettings::SetLightmaps({{far, near}, {near, nullptr}});
    LightmapSettings::SetLightmapsMode(LightmapsMode::CombinedDirectional);
    std::vector<LightmapData> list = LightmapSettings::Lightmaps();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].lightmapColor.Get(), far);
    EXPECT_EQ(list[0].lightmapDir.Get(), near);
    EXPECT_EQ(list[1].lightmapDir.Get(), nullptr);
    // One entry installed over two leaves a count of 1, not 3.
    LightmapSettings::SetLightmaps({{far, nullptr}});
    EXPECT_EQ(LightmapSettings::LightmapCount(), 1) << "installing replaces the whole list";

    Engine::Instance().Reset();
    EXPECT_EQ(LightmapSettings::LightmapCount(), 0);
    EXPECT_EQ(LightmapSettings::GetLightmapsMode(), LightmapsMode::NonDirectional);
}

TEST_F(LightingTest, RendererLightmapPlaceDefaultsAndTravelsWithACopy)
{
    SceneObject* obj = SceneObject::Create("Rock");
    auto* renderer = obj->AddComponent<MeshRenderer>();
    EXPECT_EQ(renderer->LightmapIndex(), -1);
    EXPECT_EQ(renderer->LightmapScaleOffset(), Vector4(1, 1, 0, 0));
    // No lightmaps are installed here, so 7 names no entry. The renderer stores the number without
    // checking it against the list, which lets indices be set before the list is.
    renderer->SetLightmapIndex(7);
    renderer->SetLightmapScaleOffset(Vector4(0.5f, 0.25f, 0.125f, 0));
    auto* copied = Instantiate(obj, nullptr, false)->GetComponent<MeshRenderer>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->LightmapIndex(), 7) << "an index past the list is kept";
    EXPECT_EQ(copied->LightmapScaleOffset(), Vector4(0.5f, 0.25f, 0.125f, 0));
}

TEST_F(LightingTest, ActiveTerrainIsTheLatestEnabledOneStillEnabled)
{
    EXPECT_EQ(Terrain::ActiveTerrain(), nullptr);
    auto* a = SceneObject::Create("A")->AddComponent<Terrain>();
    auto* b = SceneObject::Create("B")->AddComponent<Terrain>();
    EXPECT_EQ(a->LightmapIndex(), -1);
    EXPECT_EQ(a->LightmapScaleOffset(), Vector4(1, 1, 0, 0));
    EXPECT_EQ(Terrain::ActiveTerrain(), b);
    // The choice falls back to the earlier terrain as soon as the later one is disabled, and
    // returns to the later one when it is enabled again.
    b->SetEnabled(false);
    EXPECT_EQ(Terrain::ActiveTerrain(), a);
    b->SetEnabled(true);
    EXPECT_EQ(Terrain::ActiveTerrain(), b);
    // Deactivating the object counts like disabling its component. With b out of play, destroying
    // a leaves no candidate and the active terrain becomes null.
    b->GetSceneObject()->SetActive(false);
    EXPECT_EQ(Terrain::ActiveTerrain(), a);
    Object::DestroyImmediate(a->GetSceneObject());
    EXPECT_EQ(Terrain::ActiveTerrain(), nullptr);
}

} // namespace
