// The legacy clip player: time and wrap modes, cross-fades with linear
// weights, blends, layer sync, the animation phase that advances it; clips'
// wrap modes in bundle bodies and descriptions; the immediate-mode GUI pass
// and the target frame rate.
#include "EngineFixture.h"
#include "platform/engine/Animation.h"
#include "platform/engine/AnimationPhase.h"
#include "platform/engine/AssetBundleFormat.h"
#include "platform/engine/AssetStore.h"
#include "platform/engine/ImmediateGui.h"

#include <gtest/gtest.h>

namespace
{

using Ostrel::WrapMode;

// Drives the clip player and the immediate-mode GUI by running whole frames and reading the state
// left behind. The expected numbers rest on a fixture frame of 0.25 seconds, so a clip of one
// second ends after four frames. Player supplies the animation tests with a ready component, while
// the GUI tests use two small behaviours that join the GUI pass when enabled and draw themselves
// when it calls them. Input such as Press and Slide is given between frames and takes effect in
// the next one.
class AnimationTest : public EngineTesting::EngineFixture
{
protected:
    // The asset store takes over each clip, and the player is given what Adopt returns. With the
    // default length of one second, time and normalized time are the same number.
    Ostrel::Animation* Player(std::initializer_list<std::pair<const char*, WrapMode>> clips,
                              float length = 1.0f)
    {
        auto* player = Ostrel::SceneObject::Create("Player")->AddComponent<Ostrel::Animation>();
        for (const auto& [name, wrap] : clips)
            player->AddClip(Ostrel::AssetStore::Instance().Adopt(
                std::make_unique<Ostrel::AnimationClip>(name, length, wrap)));
        return player;
    }
};

// One row of the table: the wrap mode, how many frames to run after Play, and the state expected
// then.
struct WrapCase
{
    WrapMode wrap;
    int frames;
    bool playing;
    float normalizedTime;
};

class WrapTable : public AnimationTest, public ::testing::WithParamInterface<WrapCase>
{
};

TEST_P(WrapTable, PlaysOnOrStopsAtTheEnd)
{
    // The clip has the same length in every case, so only the wrap mode and the number of frames
    // decide the outcome.
    Ostrel::Animation* player = Player({{"c", GetParam().wrap}});
    ASSERT_TRUE(player->Play("c"));
    RunFrames(GetParam().frames);
    EXPECT_EQ(player->IsPlaying("c"), GetParam().playing);
    EXPECT_FLOAT_EQ(player->GetState("c")->NormalizedTime(), GetParam().normalizedTime);
}

// At 0.25 a frame, Loop and PingPong keep counting past 1 instead of folding back: six frames give
// 1.5 and five give 1.25. Once is still at 0.75 after three frames, then stops at the fourth and
// goes back to 0. Default behaves like Once here, and ClampForever stays at 1 and still counts as
// playing.
INSTANTIATE_TEST_SUITE_P(Cases, WrapTable,
                         ::testing::Values(WrapCase{WrapMode::Loop, 6, true, 1.5f},
                                           WrapCase{WrapMode::PingPong, 5, true, 1.25f},
                                           WrapCase{WrapMode::Once, 3, true, 0.75f},
                                           WrapCase{WrapMode::Once, 4, false, 0.0f},
                                           WrapCase{WrapMode::Default, 5, false, 0.0f},
                                           WrapCase{WrapMode::ClampForever, 6, true, 1.0f}));

TEST_F(AnimationTest, CrossFadeMovesWeightsLinearlyAndStopsTheFadedOut)
{
    Ostrel::Animation* player = Player({{"a", WrapMode::Loop}, {"b", WrapMode::Loop}});
    player->Play("a");
    // The fade takes two frames. After one, both weights are halfway at 0.5; after the second, "b"
    // has full weight and "a" is stopped, not merely silent.
    player->CrossFade("b", 0.5f);
    RunFrames(1);
    EXPECT_FLOAT_EQ(player->GetState("a")->Weight(), 0.5f);
    EXPECT_FLOAT_EQ(player->GetState("b")->Weight(), 0.5f);
    RunFrames(1);
    EXPECT_FALSE(player->IsPlaying("a"));
    EXPECT_FLOAT_EQ(player->GetState("b")->Weight(), 1.0f);
    // A fade of zero length switches at once, which is why no frame is run before the checks.
    player->CrossFade("a", 0.0f);
    EXPECT_TRUE(player->IsPlaying("a"));
    EXPECT_FALSE(player->IsPlaying("b"));
    EXPECT_FALSE(player->Play("missing"));
}

TEST_F(AnimationTest, BlendLeavesTheOthersAndSyncLayerAveragesByWeight)
{
    Ostrel::Animation* player = Player({{"a", WrapMode::Loop}, {"b", WrapMode::Loop}});
    player->Play("a");
    // The weight of "b" heads for 0.5 over half a second, so one frame brings it to 0.25. Unlike a
    // cross-fade, this leaves "a" at full weight.
    player->Blend("b", 0.5f, 0.5f);
    RunFrames(1);
    EXPECT_FLOAT_EQ(player->GetState("a")->Weight(), 1.0f);
    EXPECT_FLOAT_EQ(player->GetState("b")->Weight(), 0.25f);
    player->GetState("a")->SetNormalizedTime(0.0f);
    player->GetState("b")->SetNormalizedTime(1.0f);
    // Both clips move to the average of their normalized times, weighted by 1 and 0.25: (0 x 1 + 1
    // x 0.25) / 1.25 = 0.2.
    player->SyncLayer(0);
    EXPECT_FLOAT_EQ(player->GetState("a")->NormalizedTime(), 0.2f);
    EXPECT_FLOAT_EQ(player->GetState("b")->NormalizedTime(), 0.2f);
    player->Stop("a");
    EXPECT_FALSE(player->IsPlaying("a"));
    // Without a name, Stop ends whatever still plays, here "b".
    player->Stop();
    EXPECT_FALSE(player->IsPlaying());
}

TEST_F(AnimationTest, ADisabledPlayerLeavesTheAnimationPhase)
{
    Ostrel::Animation* player = Player({{"a", WrapMode::Loop}});
    player->Play("a");
    EXPECT_TRUE(Ostrel::AnimationPhase::IsMember(*player));
    player->SetEnabled(false);
    // The clip's time must not move while the player is disabled, however many frames pass.
    RunFrames(2);
    EXPECT_FLOAT_EQ(player->GetState("a")->Time(), 0.0f);
    player->SetEnabled(true);
    // Enabling picks the clip up again without another Play. At double speed one frame adds 0.5,
    // and since the time starts from 0 the disabled frames are not caught up.
    player->GetState("a")->SetSpeed(2.0f);
    RunFrames(1);
    EXPECT_FLOAT_EQ(player->GetState("a")->Time(), 0.5f);
}

TEST_F(AnimationTest, BodiesKeepClipWrapModesBehindAFlag)
{
    Ostrel::BundleBody body;
    body.name = "clips";
    Ostrel::BundleAssetRecord clip;
    clip.kind = Ostrel::AssetKind::AnimationClip;
    clip.name = "walk";
    clip.length = 2.0f;
    body.assets.push_back(clip);
    const std::vector<std::uint8_t> plain = Ostrel::AssetBundleFormat::Write(body);
    // After the prefix and the name ("clips", 4 + 5 bytes) come the flags.
    EXPECT_EQ(plain[8 + 9], 0) << "without a wrap mode a body is written as before";
    body.assets[0].wrapMode = static_cast<std::uint8_t>(WrapMode::Loop);
    std::vector<std::uint8_t> looped = Ostrel::AssetBundleFormat::Write(body);
    // The flag bit with value 2 says that wrap modes are present. Read returns 0 for a body
    // without it, so such bodies stay readable.
    EXPECT_EQ(looped[8 + 9], 2);
    EXPECT_EQ(Ostrel::AssetBundleFormat::Read(looped).assets[0].wrapMode, 2);
    EXPECT_EQ(Ostrel::AssetBundleFormat::Read(plain).assets[0].wrapMode, 0);
    // With the last byte changed to 3, Read must refuse the body instead of returning a clip.
    looped[looped.size() - 1] = 3;
    EXPECT_THROW(Ostrel::AssetBundleFormat::Read(looped), Ostrel::BundleFormatError);
}

// Membership of the GUI pass follows the enabled state: it joins in OnEnable and leaves in
// OnDisable, so a disabled panel draws nothing.
class Panel : public Ostrel::Behaviour
{
public:
    int pressed = 0;

protected:
    void OnEnable() override
    {
        // The pass knows only the base type. The cast back is correct because this callback is
        // registered together with this very object.
        Ostrel::ImmediateGui::Join(*this, [](Ostrel::Behaviour& b) { static_cast<Panel&>(b).Draw(); });
    }
    void OnDisable(Ostrel::DisableReason) override { Ostrel::ImmediateGui::Leave(*this); }

private:
    void Draw()
    {
        if (Ostrel::ImmediateGui::Button(Ostrel::Rect(0, 0, 10, 10), "Go"))
            ++pressed;
        // The colour applies to controls drawn after it, so "Other" is recorded as green.
        Ostrel::ImmediateGui::SetColor(Ostrel::Color(0, 1, 0, 1));
        Ostrel::ImmediateGui::Button(Ostrel::Rect(0, 10, 10, 10), "Other");
    }
};

TEST_F(AnimationTest, TheGuiPassRecordsButtonsAndDeliversPresses)
{
    Panel* panel = Ostrel::SceneObject::Create("Panel")->AddComponent<Panel>();
    RunFrames(1);
    ASSERT_EQ(Ostrel::ImmediateGui::Buttons().size(), 2u);
    EXPECT_EQ(Ostrel::ImmediateGui::Buttons()[1].text, "Other");
    EXPECT_EQ(Ostrel::ImmediateGui::Buttons()[1].color.g, 1.0f);
    EXPECT_EQ(Ostrel::ImmediateGui::Buttons()[1].color.r, 0.0f);
    EXPECT_EQ(panel->pressed, 0);
    // The press is matched by the button's text and waits for the next pass, where Button returns
    // true once.
    Ostrel::ImmediateGui::Press("Go");
    RunFrames(1);
    EXPECT_EQ(panel->pressed, 1);
    RunFrames(1);
    EXPECT_EQ(panel->pressed, 1) << "a press is delivered once";
    panel->SetEnabled(false);
    RunFrames(1);
    // The recorded list is made anew each frame, so with no panel left in the pass it ends up
    // empty.
    EXPECT_TRUE(Ostrel::ImmediateGui::Buttons().empty());
}

// Draws one of each other control and keeps what they returned.
class ControlPanel : public Ostrel::Behaviour
{
public:
    bool toggled = false;
    float horizontal = 0.5f;
    float vertical = 2.0f;
    Ostrel::Texture2D* texture = nullptr;

protected:
    void OnEnable() override
    {
        Ostrel::ImmediateGui::Join(*this, [](Ostrel::Behaviour& b) { static_cast<ControlPanel&>(b).Draw(); });
    }
    void OnDisable(Ostrel::DisableReason) override { Ostrel::ImmediateGui::Leave(*this); }

private:
    void Draw()
    {
        using Ostrel::ImmediateGui;
        ImmediateGui::Label(Ostrel::Rect(0, 0, 50, 20), "Scale");
        // The caller keeps the value: what the slider returns is stored and passed in again at the
        // next pass, so a move lasts only because of this assignment.
        horizontal = ImmediateGui::HorizontalSlider(Ostrel::Rect(0, 20, 50, 20), horizontal, 0.0f, 5.0f);
        toggled = ImmediateGui::Toggle(Ostrel::Rect(0, 40, 50, 20), toggled, "Preview");
        // The ends are given in reverse, 10 first and 0 last, so clamping must also work when the
        // first limit is the larger.
        vertical = ImmediateGui::VerticalSlider(Ostrel::Rect(60, 0, 20, 80), vertical, 10.0f, 0.0f);
        ImmediateGui::DrawTexture(Ostrel::Rect(0, 80, 4, 4), texture);
    }
};

TEST_F(AnimationTest, TheGuiPassRecordsLabelsTogglesSlidersAndTextures)
{
    using Ostrel::ImmediateGui;
    using Kind = ImmediateGui::ControlKind;
    auto* panel = Ostrel::SceneObject::Create("Panel")->AddComponent<ControlPanel>();
    panel->texture = Ostrel::Texture2D::Create(4, 4, Ostrel::TextureFormat::ARGB32, false);
    RunFrames(1);
    const std::vector<ImmediateGui::RecordedControl>& controls = ImmediateGui::Controls();
    ASSERT_EQ(controls.size(), 5u);
    // Controls are recorded in the order Draw makes them, and the fixed indices below rely on
    // that.
    const Kind kinds[] = {Kind::Label, Kind::HorizontalSlider, Kind::Toggle, Kind::VerticalSlider,
                          Kind::Texture};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(controls[i].kind, kinds[i]) << i;
    EXPECT_EQ(controls[0].text, "Scale");
    EXPECT_EQ(controls[1].value, 0.5f);
    EXPECT_EQ(controls[1].max, 5.0f);
    EXPECT_EQ(controls[2].value, 0.0f);
    EXPECT_EQ(controls[4].texture.Get(), panel->texture);

    struct Case
    {
        int slider;
        float moved;
        float horizontal;
        float vertical;
    };
    // Slider numbers count sliders only, so 0 is the horizontal and 1 the vertical one. The rows
    // build on each other: 9 is clamped to 5, and the horizontal value then stays 5 while the
    // vertical one moves. There -1 is clamped to 0, and 7.5 is kept.
    const Case cases[] = {
        {0, 3.0f, 3.0f, 2.0f}, {0, 9.0f, 5.0f, 2.0f}, {1, -1.0f, 5.0f, 0.0f}, {1, 7.5f, 5.0f, 7.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.slider << " to " << c.moved);
        ImmediateGui::Slide(c.slider, c.moved);
        RunFrames(1);
        EXPECT_EQ(panel->horizontal, c.horizontal);
        EXPECT_EQ(panel->vertical, c.vertical);
    }
    ImmediateGui::Press("Preview");
    RunFrames(1);
    EXPECT_TRUE(panel->toggled);
    EXPECT_EQ(ImmediateGui::Controls()[2].value, 1.0f);
    RunFrames(1);
    EXPECT_TRUE(panel->toggled) << "a toggle keeps its value without a press";
}

TEST_F(AnimationTest, TheTargetFrameRateIsKeptUntilReset)
{
    EXPECT_EQ(Ostrel::Application::TargetFrameRate(), -1);
    Ostrel::Application::SetTargetFrameRate(25);
    EXPECT_EQ(Ostrel::Application::TargetFrameRate(), 25);
    // The setting belongs to the engine's state, so Reset must bring back -1; otherwise one test's
    // rate would carry over into the next.
    Ostrel::Engine::Instance().Reset();
    EXPECT_EQ(Ostrel::Application::TargetFrameRate(), -1);
}

} // namespace
