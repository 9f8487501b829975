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

class AnimationTest : public EngineTesting::EngineFixture
{
protected:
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
    Ostrel::Animation* player = Player({{"c", GetParam().wrap}});
    ASSERT_TRUE(player->Play("c"));
    RunFrames(GetParam().frames);
    EXPECT_EQ(player->IsPlaying("c"), GetParam().playing);
    EXPECT_FLOAT_EQ(player->GetState("c")->NormalizedTime(), GetParam().normalizedTime);
}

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
    player->CrossFade("b", 0.5f);
    RunFrames(1);
    EXPECT_FLOAT_EQ(player->GetState("a")->Weight(), 0.5f);
    EXPECT_FLOAT_EQ(player->GetState("b")->Weight(), 0.5f);
    RunFrames(1);
    EXPECT_FALSE(player->IsPlaying("a"));
    EXPECT_FLOAT_EQ(player->GetState("b")->Weight(), 1.0f);
    player->CrossFade("a", 0.0f);
    EXPECT_TRUE(player->IsPlaying("a"));
    EXPECT_FALSE(player->IsPlaying("b"));
    EXPECT_FALSE(player->Play("missing"));
}

TEST_F(AnimationTest, BlendLeavesTheOthersAndSyncLayerAveragesByWeight)
{
    Ostrel::Animation* player = Player({{"a", WrapMode::Loop}, {"b", WrapMode::Loop}});
    player->Play("a");
    player->Blend("b", 0.5f, 0.5f);
    RunFrames(1);
    EXPECT_FLOAT_EQ(player->GetState("a")->Weight(), 1.0f);
    EXPECT_FLOAT_EQ(player->GetState("b")->Weight(), 0.25f);
    player->GetState("a")->SetNormalizedTime(0.0f);
    player->GetState("b")->SetNormalizedTime(1.0f);
    player->SyncLayer(0);
    EXPECT_FLOAT_EQ(player->GetState("a")->NormalizedTime(), 0.2f);
    EXPECT_FLOAT_EQ(player->GetState("b")->NormalizedTime(), 0.2f);
    player->Stop("a");
    EXPECT_FALSE(player->IsPlaying("a"));
    player->Stop();
    EXPECT_FALSE(player->IsPlaying());
}

TEST_F(AnimationTest, ADisabledPlayerLeavesTheAnimationPhase)
{
    Ostrel::Animation* player = Player({{"a", WrapMode::Loop}});
    player->Play("a");
    EXPECT_TRUE(Ostrel::AnimationPhase::IsMember(*player));
    player->SetEnabled(false);
    RunFrames(2);
    EXPECT_FLOAT_EQ(player->GetState("a")->Time(), 0.0f);
    player->SetEnabled(true);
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
    EXPECT_EQ(looped[8 + 9], 2);
    EXPECT_EQ(Ostrel::AssetBundleFormat::Read(looped).assets[0].wrapMode, 2);
    EXPECT_EQ(Ostrel::AssetBundleFormat::Read(plain).assets[0].wrapMode, 0);
    looped[looped.size() - 1] = 3;
    EXPECT_THROW(Ostrel::AssetBundleFormat::Read(looped), Ostrel::BundleFormatError);
}

class Panel : public Ostrel::Behaviour
{
public:
    int pressed = 0;

protected:
    void OnEnable() override
    {
        Ostrel::ImmediateGui::Join(*this, [](Ostrel::Behaviour& b) { static_cast<Panel&>(b).Draw(); });
    }
    void OnDisable(Ostrel::DisableReason) override { Ostrel::ImmediateGui::Leave(*this); }

private:
    void Draw()
    {
        if (Ostrel::ImmediateGui::Button(Ostrel::Rect(0, 0, 10, 10), "Go"))
            ++pressed;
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
    Ostrel::ImmediateGui::Press("Go");
    RunFrames(1);
    EXPECT_EQ(panel->pressed, 1);
    RunFrames(1);
    EXPECT_EQ(panel->pressed, 1) << "a press is delivered once";
    panel->SetEnabled(false);
    RunFrames(1);
    EXPECT_TRUE(Ostrel::ImmediateGui::Buttons().empty());
}

TEST_F(AnimationTest, TheTargetFrameRateIsKeptUntilReset)
{
    EXPECT_EQ(Ostrel::Application::TargetFrameRate(), -1);
    Ostrel::Application::SetTargetFrameRate(25);
    EXPECT_EQ(Ostrel::Application::TargetFrameRate(), 25);
    Ostrel::Engine::Instance().Reset();
    EXPECT_EQ(Ostrel::Application::TargetFrameRate(), -1);
}

} // namespace
