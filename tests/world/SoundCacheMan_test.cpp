// The sound manager: limits and displacement, the touch gap and instance
// limit, clips that load late, refusal of a full type with nothing playing,
// the Lua end callback, manual ids of "BGM_" clips, pool trimming,
// pause-resume and the mixer groups.
#include "SoundFixture.h"

#include "platform/engine/Application.h"
#include "platform/engine/Time.h"
#include "world/PlayUISound.h"

#include <gtest/gtest.h>

namespace
{

// Drives the sound manager with a clock that moves only when a test advances it, so fades, gaps
// and clip ends fall on exact frames. A test asks for a sound by clip, type, priority and mixer
// index, gets a SoundOne or null, and has to play it before the next frame. It then reads volumes,
// parents and use counts to see where the sound went: under its type while it lives, under the
// unused root once it has ended. Requests at one and the same time can hit the touch gap, so tests
// that reuse a clip advance the clock in between.
class SoundCacheManTest : public SoundFixture
{
};

TEST_F(SoundCacheManTest, NewTypeAllowsOneSoundAndDisplacesItOverOneSecond)
{
    Ostrel::AudioClip* a = Clip("a", 5.0f);
    Ostrel::AudioClip* b = Clip("b", 5.0f);
    SoundOne* first = Man()->RequestSound(a, "fight", 5, 0);
    ASSERT_NE(first, nullptr);
    first->Play(0.0f, false, nullptr);
    EXPECT_TRUE(first->IsPlaying());
    EXPECT_EQ(first->Audio()->Priority(), 5);
    EXPECT_EQ(first->GetSceneObject()->Name(), "a");

    // An equal priority is enough to displace: the type holds one sound, both requests carry 5,
    // and the older one is faded out rather than cut off.
    SoundOne* second = Man()->RequestSound(b, "fight", 5, 0);
    ASSERT_NE(second, nullptr);
    second->Play(0.0f, false, nullptr);
    EXPECT_FALSE(first->IsPlaying());
    EXPECT_FLOAT_EQ(first->FadeDestVolume(), 0.0f);
    EXPECT_FLOAT_EQ(first->VolumeSpeed(), 1.0f);

    // Two frames of 0.25 s at a speed of 1 per second take the volume from 1 to 0.5. The fading
    // sound still hangs under its type here; it moves to the pool only when the next two frames
    // bring it to 0.
    Advance(0.25f, 2);
    EXPECT_FLOAT_EQ(first->CurrentVolume(), 0.5f);
    EXPECT_FLOAT_EQ(first->Audio()->Volume(), 0.5f);
    EXPECT_EQ(first->GetTransform()->Parent(), Man()->FindType("fight")->GetTransform());
    Advance(0.25f, 2);
    // Silent: its life ended and it is back in the pool.
    EXPECT_EQ(first->GetTransform()->Parent(), Man()->UnusedRoot());
    EXPECT_FALSE(first->GetSceneObject()->ActiveSelf());
    EXPECT_EQ(first->GetSceneObject()->Name(), "sound");

    // A lower priority than the playing one is refused.
    EXPECT_EQ(Man()->RequestSound(Clip("c", 1.0f), "fight", 4, 0), nullptr);
}

TEST_F(SoundCacheManTest, TouchGapAndInstanceLimitOfOneClip)
{
    Ostrel::AudioClip* a = Clip("a", 10.0f);
    // The type limit is set to 10, well above the five sounds the clip reaches, so the last
    // refusal can only come from the limit per clip.
    Man()->SetVolumeMaxCount("ui", 10);
    // A granted sound that is not played ends at the next frame.
    auto request = [a]
    {
        SoundOne* sound = Man()->RequestSound(a, "ui", 1, 0);
        if (sound != nullptr)
            sound->Play(0.0f, false, nullptr);
        return sound;
    };
    ASSERT_NE(request(), nullptr);
    // The size is taken after the first grant, so the growth by one below is the object of the
    // refused request.
    const int pool = PoolSize();
    // Within 0.2 s: refused, its object given back.
    EXPECT_EQ(request(), nullptr);
    EXPECT_EQ(PoolSize(), pool + 1);
    Advance(0.1f);
    EXPECT_EQ(request(), nullptr);
    // The gap runs from the last granted sound, not from the last attempt: the refusal at 0.1 s
    // does not restart it, and at 0.25 s, only 0.15 s after that refusal, the request passes.
    Advance(0.15f);
    EXPECT_NE(request(), nullptr);
    for (int i = 0; i < 3; ++i)
    {
        Advance(0.25f);
        EXPECT_NE(request(), nullptr) << i;
    }
    // One grant at the start, one at 0.25 s and three in the loop make five. The clip lasts 10 s,
    // so all of them are still in use when the sixth request is made.
    EXPECT_EQ(Man()->FindClip("a")->UsedCount(), 5);
    Advance(0.25f);
    EXPECT_EQ(request(), nullptr) << "a sixth sound of one clip";
}

TEST_F(SoundCacheManTest, FullTypeWithNothingPlayingRefuses)
{
    // Priorities at or above the search's start value (1000) would find no
    // sound to displace.
    Ostrel::AudioClip* a = Clip("a", 1.0f);
    // A count of -1 refuses just as 0 does; a negative limit does not mean unlimited.
    for (const int maxCount : {0, -1})
    {
        Man()->SetVolumeMaxCount("none", maxCount);
        for (const int priority : {255, 1000, 100000})
            EXPECT_EQ(Man()->RequestSound(a, "none", priority, 0), nullptr) << maxCount << " " << priority;
    }
}

TEST_F(SoundCacheManTest, LuaCallbackTellsStoppedFromPlayedToTheEnd)
{
    Ostrel::AudioClip* a = Clip("a", 1.0f);
    Man()->SetVolumeMaxCount("ui", 5);
    SoundOne* stopped = Man()->RequestSound(a, "ui", 1, 0);
    stopped->Play(0.0f, false, EndCallback());
    // Stopping with no fade ends the sound within the call: the callback has its argument and the
    // clip's use count is back to 0 before any frame runs.
    stopped->Stop(0.0f);
    EXPECT_EQ(Ended(), "false");
    EXPECT_EQ(Man()->FindClip("a")->UsedCount(), 0);

    // The same clip is requested again, so the touch gap of 0.2 s has to pass first. EndCallback
    // also sets the global back to "none", which clears the "false" of the first sound.
    Advance(0.25f);
    SoundOne* played = Man()->RequestSound(a, "ui", 1, 0);
    played->Play(0.0f, false, EndCallback());
    Advance(0.5f);
    EXPECT_EQ(Ended(), "none");
    // The second half second brings the playing time to exactly the clip's length of 1 s, and that
    // already counts as played to the end.
    Advance(0.5f);
    EXPECT_EQ(Ended(), "true");
    EXPECT_FALSE(played->GetSceneObject()->ActiveSelf());
}

TEST_F(SoundCacheManTest, LoopingSoundRefusesItsCallbackAndPlays)
{
    SoundOne* sound = Man()->RequestSound(Clip("a", 1.0f), "ui", 1, 0);
    std::shared_ptr<LuaRegistryRef> callback = EndCallback();
    sound->Play(0.0f, true, callback);
    EXPECT_TRUE(Logged(Ostrel::LogType::Error, "Loop sound should not be set over callback!"));
    // The refused callback gives up its Lua reference at once, since a sound that loops has no end
    // at which to release it.
    EXPECT_FALSE(callback->hasRef());
    EXPECT_TRUE(sound->Audio()->IsPlaying());
    // Five times the clip's length passes, and the sound still counts as playing.
    Advance(5.0f);
    EXPECT_TRUE(sound->IsPlaying());
}

TEST_F(SoundCacheManTest, FadeInAndPauseResume)
{
    SoundOne* sound = Man()->RequestSound(Clip("a", 10.0f), "ui", 1, 0);
    // A fade-in of 2 s raises the volume by 0.5 per second: 0.25 after 0.5 s, and 1 after the full
    // 2 s.
    sound->Play(2.0f, false, nullptr);
    EXPECT_FLOAT_EQ(sound->Audio()->Volume(), 0.0f);
    Advance(0.5f);
    EXPECT_FLOAT_EQ(sound->CurrentVolume(), 0.25f);
    Advance(1.5f);
    EXPECT_FLOAT_EQ(sound->CurrentVolume(), 1.0f);
    Ostrel::Application::SetPaused(true);
    Ostrel::Application::SetPaused(false);
    // Resuming drops the volume to 0.1 and fades in again. At 0.5 per second, 0.4 s later it is
    // 0.1 + 0.2 = 0.3.
    EXPECT_FLOAT_EQ(sound->CurrentVolume(), 0.1f);
    Advance(0.4f);
    EXPECT_FLOAT_EQ(sound->CurrentVolume(), 0.3f);
}

TEST_F(SoundCacheManTest, MuteOfTypeInstantOrLater)
{
    Man()->SetVolumeMaxCount("ui", 5);
    SoundOne* sound = Man()->RequestSound(Clip("a", 10.0f), "ui", 1, 0);
    sound->Play(0.0f, false, nullptr);
    // With the last argument false only the type remembers the mute and the sound already playing
    // keeps its volume; with true the running sounds are muted as well.
    Man()->SetMute("ui", true, false);
    EXPECT_FALSE(sound->Mute());
    EXPECT_TRUE(Man()->GetMute("ui"));
    Man()->SetMute("ui", true, true);
    EXPECT_TRUE(sound->Mute());
    EXPECT_FLOAT_EQ(sound->Audio()->Volume(), 0.0f);
}

TEST_F(SoundCacheManTest, TwelveIdleSoundsAreTrimmedToTenAtTheSixtiethFrame)
{
    Man()->SetVolumeMaxCount("ui", 20);
    std::vector<SoundOne*> sounds;
    // Twelve different clip names keep the touch gap and the limit per clip out of the way. All
    // are requested before the first is stopped, because a stopped sound's object would serve the
    // next request and the pool would never reach twelve.
    for (int i = 0; i < 12; ++i)
        sounds.push_back(Man()->RequestSound(Clip("c" + std::to_string(i), 1.0f), "ui", 1, 0));
    for (SoundOne* sound : sounds)
    {
        sound->Play(0.0f, false, nullptr);
        sound->Stop(0.0f);
    }
    EXPECT_EQ(PoolSize(), 12);
    // Stops one frame short of a multiple of 60, to show that the pool is left alone until that
    // frame. These frames have length 0, so no time passes.
    while (Ostrel::Time::FrameCount() % 60 != 59)
        RunFrames(1);
    EXPECT_EQ(PoolSize(), 12);
    RunFrames(1);
    EXPECT_EQ(PoolSize(), 10);
    // The oldest went; requests take the newest.
    EXPECT_EQ(Man()->UnusedRoot()->GetChild(9)->GetSceneObject(), sounds[11]->GetSceneObject());
}

TEST_F(SoundCacheManTest, UnusedClipIsForgottenTenSecondsAfterItsLastSound)
{
    SoundOne* sound = Man()->RequestSound(Clip("a", 1.0f), "ui", 1, 0);
    sound->Play(0.0f, false, nullptr);
    Advance(1.0f);
    ASSERT_NE(Man()->FindClip("a"), nullptr);
    Advance(5.0f, 2); // 10 s after the release: kept
    // Clips are looked over on frames whose count divides by 60. The frames run here take no time,
    // so the check meets a clip unused for exactly 10 s and keeps it; the extra 0.5 s below takes
    // it past the limit by the next check.
    while (Ostrel::Time::FrameCount() % 60 != 0)
        RunFrames(1);
    ASSERT_NE(Man()->FindClip("a"), nullptr);
    Advance(0.5f);
    while (Ostrel::Time::FrameCount() % 60 != 0)
        RunFrames(1);
    EXPECT_EQ(Man()->FindClip("a"), nullptr);
}

// A clip loaded by name: its sound plays from the start with the clip's
// length when it arrives within the provisional second, else it has ended.
TEST_F(SoundCacheManTest, ClipArrivingLate)
{
    struct Case
    {
        float waited;
        bool plays;
    };
    for (const Case& c : {Case{0.5f, true}, Case{1.5f, false}})
    {
        SCOPED_TRACE(c.waited);
        Mount({{"hit", false, "name hit\naudio hit 3\n"}, {"other", false, "name other\naudio other 2\n"}});
        SoundOne* sound = Man()->RequestSound("arts/hit.rzbext", "ui", 1, 0);
        ASSERT_NE(sound, nullptr);
        sound->Play(0.0f, false, nullptr);
        // Until the clip is there its length is unknown, and the sound counts with a provisional 1
        // s.
        EXPECT_FLOAT_EQ(sound->Duration(), 1.0f);
        Advance(c.waited);
        SoundClip* clip = Man()->FindClip("arts/hit.rzbext");
        // Advance has set the frame length back to 0, so frames spent waiting for the load add no
        // time and only the case's waited value decides.
        ASSERT_TRUE(RunUntil([clip] { return !clip->Loading(); }));
        ASSERT_NE(clip->Clip(), nullptr);
        EXPECT_EQ(sound->IsPlaying(), c.plays);
        if (c.plays)
        {
            EXPECT_FLOAT_EQ(sound->Duration(), 3.0f);
            // The half second waited is not charged to the sound: its playing time starts at 0
            // with the real clip.
            EXPECT_FLOAT_EQ(sound->PlayingTime(), 0.0f);
            EXPECT_EQ(sound->Audio()->Clip(), clip->Clip());
            EXPECT_TRUE(sound->Audio()->IsPlaying());
        }
        else
        {
            EXPECT_EQ(sound->GetTransform()->Parent(), Man()->UnusedRoot());
            EXPECT_EQ(sound->Audio()->Clip(), nullptr);
        }
        // Each case needs a fresh manager and its own mount. The set-up after the last case leaves
        // the fixture in a state that the framework's own TearDown can take down.
        TearDown();
        SetUp();
    }
}

TEST_F(SoundCacheManTest, BgmClipKeepsItsManualIdUntilRemoved)
{
    Mount({{"BGM_town", false, "name BGM_town\naudio BGM_town 1\n"}});
    const std::string path = "arts/BGM_town.rzbext";
    SoundOne* sound = Man()->RequestSound(path, "bgm", 1, 0);
    ASSERT_NE(sound, nullptr);
    SoundClip* clip = Man()->FindClip(path);
    // The id is there as soon as the request returns, before the clip has loaded.
    const int id = clip->ManualResId();
    EXPECT_NE(id, 0);
    ASSERT_TRUE(RunUntil([clip] { return !clip->Loading(); }));
    sound->Play(0.0f, false, nullptr);
    Advance(1.0f);
    EXPECT_EQ(Man()->ManualResIdOf(path), id);
    // Removing the id clears both the lookup by path and the field of the clip, which is still
    // cached here and so can be read.
    Man()->RemoveClipMannualResId(path);
    EXPECT_EQ(Man()->ManualResIdOf(path), 0);
    EXPECT_EQ(clip->ManualResId(), 0);
}

TEST_F(SoundCacheManTest, MixerGroupsUnderMasterRouteByIndex)
{
    Mount({{"mixer", false, "name mixer\nmixer Main Master Master/UI Master/Music Other\n"}});
    EXPECT_EQ(Man()->LoadAudioMixer("arts/missing.rzbext"), nullptr);
    EXPECT_TRUE(Logged(Ostrel::LogType::Warning, "Fail to load AudioMixer"));
    // A failed load leaves the groups unset, which differs from an empty list.
    EXPECT_FALSE(Man()->MixerGroups().has_value());
    ASSERT_NE(Man()->LoadAudioMixer("arts/mixer.rzbext"), nullptr);
    // Master itself and its two children are counted; Other lies outside Master and is left out.
    ASSERT_EQ(Man()->MixerGroups()->size(), 3u);
    Man()->SetVolumeMaxCount("ui", 5);
    struct Case
    {
        int index;
        const char* group;
    };
    // Index 0 means no group even though the list is loaded, and 3 is just past its end, so both
    // leave the output unset.
    for (const Case& c : {Case{1, "UI"}, Case{2, "Music"}, Case{0, nullptr}, Case{3, nullptr}})
    {
        Advance(0.25f);
        SoundOne* sound = Man()->RequestSound(Clip("a" + std::to_string(c.index), 1.0f), "ui", 1, c.index);
        ASSERT_NE(sound, nullptr);
        Ostrel::AudioMixerGroup* group = sound->Audio()->OutputAudioMixerGroup();
        if (c.group == nullptr)
            EXPECT_EQ(group, nullptr) << c.index;
        else
            EXPECT_EQ(group != nullptr ? group->Name() : "", c.group) << c.index;
    }
}

} // namespace

namespace
{

TEST_F(SoundCacheManTest, PlayUISoundPlaysOnStartThroughTheManager)
{
    Ostrel::AudioClip* click = Clip("click", 0.5f);
    PlayUISound* play = Ostrel::SceneObject::Create("Button")->AddComponent<PlayUISound>();
    play->clip = click;
    play->playOnAwake = true;
    RunFrames(1);
    SoundOne* sound = play->Sound.Get();
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(play->clipName, "Sound/sfx/ui/click.wav.rzbext");
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_EQ(sound->Audio()->Priority(), 10);
    EXPECT_EQ(sound->Type(), "ui");

    play->clip = nullptr;
    EXPECT_EQ(play->PlayOnClient(), nullptr);
    EXPECT_TRUE(Logged(Ostrel::LogType::Log, "clip is empty"));
    // No time has passed since the start-up sound of the same clip, so the manager refuses the
    // request and PlayOnClient passes the null on.
    play->clip = click;
    EXPECT_EQ(play->PlayOnClient(), nullptr) << "within the touch gap";
    EXPECT_TRUE(Logged(Ostrel::LogType::Log, "soundOne is null"));

    // These two calls use the component's own audio source and play although the manager has just
    // refused the same clip.
    play->PlayOneShot();
    ASSERT_NE(play->audioSource.Get(), nullptr);
    EXPECT_EQ(play->audioSource.Get()->OneShotCount(), 1);
    play->PlayByAudioSource();
    EXPECT_TRUE(play->audioSource.Get()->IsPlaying());
    EXPECT_FALSE(play->audioSource.Get()->PlayOnAwake());
}

} // namespace
