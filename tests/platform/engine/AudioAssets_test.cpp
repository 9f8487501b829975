// Audio assets: clips and mixers read back from a bundle body, a clip of a
// length that is not a finite length refused, the mixer's group search, the
// audio source's play cursor on the unscaled clock.
#include "platform/engine/AssetBundleFormat.h"
#include "platform/engine/AssetStore.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using namespace Ostrel;

// Exercises the audio types at three levels: a bundle body written and read back, a mixer's group
// list searched by path, and audio sources advanced by engine frames. The engine and its log are
// process-wide, so the fixture resets the engine before and after each test and keeps stderr quiet
// in between. The tests adopt mixers and clips into the asset store and work through the raw
// pointers it returns.
class AudioAssets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Engine::Instance().Reset();
        EngineLog::SetEchoToStderr(false);
    }
    void TearDown() override
    {
        Engine::Instance().Reset();
        EngineLog::SetEchoToStderr(true);
    }
};

// The length is the one thing that varies, so the same body serves the good round trip and the
// refused lengths. The clip sits at index 0 and the mixer at index 1, and the test reads them back
// by those positions.
BundleBody AudioBody(float length)
{
    BundleBody body{"sound", false, {}, 0};
    BundleAssetRecord clip;
    clip.kind = AssetKind::AudioClip;
    clip.name = "hit";
    clip.length = length;
    BundleAssetRecord mixer;
    mixer.kind = AssetKind::AudioMixer;
    mixer.name = "Main";
    mixer.names = {"Master", "Master/UI", "Mastering", "Master/UI/Click"};
    body.assets = {clip, mixer};
    return body;
}

TEST_F(AudioAssets, ClipsAndMixersReadBackAndBadLengthsAreRefused)
{
    const BundleBody back = AssetBundleFormat::Read(AssetBundleFormat::Write(AudioBody(2.5f)));
    ASSERT_EQ(back.assets.size(), 2u);
    EXPECT_EQ(back.assets[0].kind, AssetKind::AudioClip);
    EXPECT_FLOAT_EQ(back.assets[0].length, 2.5f);
    EXPECT_EQ(back.assets[1].names.size(), 4u);
    // Write and Read both sit inside the macro, so a throw from either one satisfies it; the type
    // must be BundleFormatError.
    for (float bad : {-1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        EXPECT_THROW(AssetBundleFormat::Read(AssetBundleFormat::Write(AudioBody(bad))), BundleFormatError)
            << bad;
}

TEST_F(AudioAssets, MixerFindsGroupsAtAndBelowAPath)
{
    AudioMixer* mixer = AssetStore::Instance().Adopt(std::make_unique<AudioMixer>(
        "Main", std::vector<std::string>{"Master", "Master/UI", "Mastering", "Master/UI/Click"}));
    struct Case
    {
        const char* path;
        std::size_t count;
    };
    // "Master" gives 3: itself, "Master/UI" and "Master/UI/Click". "Mastering" shares the letters
    // but not the path segment, so a plain prefix test would give 4. "UI" gives 0 because a path
    // is matched from the root, not from the middle.
    for (const Case& c : {Case{"Master", 3}, Case{"Master/UI", 2}, Case{"", 4}, Case{"UI", 0}})
        EXPECT_EQ(mixer->FindMatchingGroups(c.path).size(), c.count) << c.path;
    // A group's name is the last segment of its path: "Master/UI" is called "UI".
    EXPECT_EQ(mixer->Groups()[1]->Name(), "UI");
}

TEST_F(AudioAssets, PlayCursorRunsOnTheUnscaledClock)
{
    auto clock = std::make_unique<ManualClock>(0.5f);
    Engine::Instance().SetClock(std::move(clock));
    // This frame passes before Play, so the 0.5 expected below shows that the cursor counts from
    // Play and not from the engine's start, which would give 1.0.
    Engine::Instance().RunFrame();
    AudioClip* clip = AssetStore::Instance().Adopt(std::make_unique<AudioClip>("hit", 1.2f));
    AudioSource* once = SceneObject::Create("once")->AddComponent<AudioSource>();
    AudioSource* looped = SceneObject::Create("loop")->AddComponent<AudioSource>();
    looped->SetLoop(true);
    for (AudioSource* source : {once, looped})
    {
        source->SetClip(clip);
        source->Play();
    }
    Engine::Instance().RunFrame();
    EXPECT_FLOAT_EQ(once->PlayTime(), 0.5f);
    Engine::Instance().RunFrame();
    Engine::Instance().RunFrame();
    // Three frames since Play make 1.5 s against a 1.2 s clip: the plain source has run out, while
    // the looped one wraps to 1.5 - 1.2 = 0.3.
    EXPECT_FALSE(once->IsPlaying());
    EXPECT_TRUE(looped->IsPlaying());
    EXPECT_NEAR(looped->PlayTime(), 0.3f, 1e-5f);
    once->PlayOneShot(clip);
    EXPECT_EQ(once->OneShotCount(), 1);
    EXPECT_EQ(once->LastOneShot(), clip);
}

} // namespace
