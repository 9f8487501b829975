// The engine's kept settings and the classes that only keep what is set:
// the device settings and their reset, sorting layers, the timeline
// player's wrap modes over game time, the variant set's counts and the
// rigid body's impulse.
#include "EngineFixture.h"
#include "platform/engine/DeviceSettings.h"
#include "platform/engine/PhysicsBodies.h"
#include "platform/engine/SceneRenderers.h"
#include "platform/engine/ShaderVariantSet.h"
#include "platform/engine/Timeline.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{

using namespace Ostrel;

// Changes engine-wide settings and small components and checks what they keep, clamp or refuse.
// The settings are global, so the first test changes many of them and expects one engine reset to
// restore them all. The timeline tests work through frames of game time, while the body and
// variant set are read back straight after the calls.
class KeptSettings : public EngineTesting::EngineFixture
{
};

TEST_F(KeptSettings, TheResetRestoresTheDefaultsAndEmptiesTheStore)
{
    QualitySettings::SetLevel(0);
    QualitySettings::SetVSyncCount(9);
    SystemInfo::SetDeviceUniqueIdentifier("id");
    SettingsStore::SetInt("k", 1);
    SettingsStore::Save();
    Cursor::SetVisible(false);
    SortingLayer::Add("Front");
    AudioListener::SetVolume(0.25f);
    // Out-of-range counts are clamped, so 9 was stored as 4.
    EXPECT_EQ(QualitySettings::VSyncCount(), 4);
    // The key holds an integer; reading it as a string gives the caller's default and does not
    // convert.
    EXPECT_EQ(SettingsStore::GetString("k", "none"), "none");
    EXPECT_EQ(SortingLayer::NameToID("Front"), 1);
    // Adding an existing name returns its id and makes no second layer.
    EXPECT_EQ(SortingLayer::Add("Front"), 1);

    Engine::Instance().Reset();
    EXPECT_EQ(QualitySettings::Level(), 2);
    EXPECT_EQ(QualitySettings::VSyncCount(), 1);
    EXPECT_EQ(SystemInfo::DeviceUniqueIdentifier(), "");
    EXPECT_FALSE(SettingsStore::HasKey("k"));
    EXPECT_EQ(SettingsStore::SaveCount(), 0);
    EXPECT_TRUE(Cursor::Visible());
    // An unknown name gives 0, the same number as the built-in layer, so 0 does not prove that a
    // name exists.
    EXPECT_EQ(SortingLayer::NameToID("Front"), 0);
    EXPECT_EQ(SortingLayer::Names().size(), 1u);
    EXPECT_EQ(AudioListener::Volume(), 1.0f);
}

TEST_F(KeptSettings, TheTimelinePlayerHoldsLoopsOrStopsAtTheEnd)
{
    // Frames of 0.25 s over a timeline of 0.6 s: 0.25, 0.5, then past the end.
    const struct
    {
        TimelineWrapMode mode;
        double time;
        TimelinePlayState state;
    } kCases[] = {
        {TimelineWrapMode::Hold, 0.6, TimelinePlayState::Playing},
        {TimelineWrapMode::Loop, 0.15, TimelinePlayState::Playing},
        {TimelineWrapMode::None, 0.0, TimelinePlayState::Paused},
    };
    for (const auto& c : kCases)
    {
        TimelineAsset* asset = TimelineAsset::Create("t");
        // The end of the track, 0.6, sets the length of the timeline; its start at 0.1 does not
        // move the loop point.
        asset->AddTrack(TimelineTrack::Create("a", 0.1, 0.6));
        TimelinePlayer* player = SceneObject::Create("p")->AddComponent<TimelinePlayer>();
        player->SetAsset(asset);
        player->SetWrapMode(c.mode);
        player->Play();
        // Three frames add up to 0.75. Hold stops at 0.6 and still counts as playing, Loop wraps
        // to 0.75 - 0.6 = 0.15, and None goes back to 0 and pauses.
        RunFrames(3);
        EXPECT_NEAR(player->GetTime(), c.time, 1e-6) << static_cast<int>(c.mode);
        EXPECT_EQ(player->State(), c.state) << static_cast<int>(c.mode);
    }
}

TEST_F(KeptSettings, ATimelinePlaysNothingWithoutAnAssetAndRefusesAReversedTrack)
{
    TimelinePlayer* player = SceneObject::Create("p")->AddComponent<TimelinePlayer>();
    player->Play();
    RunFrames(1);
    // Play without an asset is no error: the player stays paused and evaluates nothing.
    EXPECT_EQ(player->State(), TimelinePlayState::Paused);
    EXPECT_EQ(player->EvaluationCount(), 0);
    EXPECT_THROW(TimelineTrack::Create("r", 2.0, 1.0), std::invalid_argument);
}

TEST_F(KeptSettings, BodiesAndVariantSets)
{
    RigidBody* body = SceneObject::Create("b")->AddComponent<RigidBody>();
    body->SetIsKinematic(true);
    body->AddForce(Vector3(1.0f, 0.0f, 0.0f));
    // A kinematic body ignores forces, so the impulse leaves its velocity at zero.
    EXPECT_EQ(body->Velocity().x, 0.0f);
    EXPECT_THROW(body->SetMass(-1.0f), std::invalid_argument);

    ShaderVariantSet* set = ShaderVariantSet::Create("s");
    set->Add("x");
    set->WarmUp();
    // The same shader again counts as another variant but not as another shader, and adding after
    // WarmUp makes the set cold again.
    set->Add("x");
    EXPECT_EQ(set->ShaderCount(), 1);
    EXPECT_EQ(set->VariantCount(), 2);
    EXPECT_FALSE(set->IsWarmedUp());
}

} // namespace
