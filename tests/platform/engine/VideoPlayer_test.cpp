// The recording video player: settings and audio routing read back, the
// play state through the events a test raises, and the texture's life.
#include "EngineFixture.h"

#include "platform/engine/Assets.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/VideoPlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Ostrel;
using namespace EngineTesting;

// The listeners write what they hear into one list in order of arrival, so a test can compare the
// whole sequence of events, including that nothing extra was raised. They capture the fixture,
// whose m_heard they fill.
class VideoPlayerTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        m_obj = SceneObject::Create("Video");
        m_player = m_obj->AddComponent<VideoPlayer>();
        m_player->PrepareCompleted().AddListener([this] { m_heard.push_back("prepared"); });
        m_player->LoopPointReached().AddListener([this] { m_heard.push_back("end"); });
        m_player->ErrorReceived().AddListener([this](const std::string& m)
                                              { m_heard.push_back("error:" + m); });
    }

    // The player is a component of m_obj. Both are held as plain pointers, and the fixture does
    // not delete them.
    SceneObject* m_obj = nullptr;
    VideoPlayer* m_player = nullptr;
    std::vector<std::string> m_heard;
};

TEST_F(VideoPlayerTest, SettingsAndAudioRoutingReadBack)
{
    auto* source = m_obj->AddComponent<AudioSource>();
    m_player->SetUrl("file:///nowhere/logo.mp4");
    m_player->SetAudioOutputMode(VideoAudioOutputMode::AudioSource);
    m_player->SetControlledAudioTrackCount(1);
    m_player->EnableAudioTrack(0, true);
    m_player->SetTargetAudioSource(0, source);
    // The direct settings are kept per track even while the output mode sends the sound to an
    // audio source.
    m_player->SetDirectAudioMute(0, true);
    m_player->SetDirectAudioVolume(0, 0.5f);
    m_player->SetAspectRatio(VideoAspectRatio::FitInside);
    EXPECT_EQ(m_player->Url(), "file:///nowhere/logo.mp4");
    EXPECT_EQ(m_player->AudioOutputMode(), VideoAudioOutputMode::AudioSource);
    EXPECT_TRUE(m_player->IsAudioTrackEnabled(0));
    EXPECT_EQ(m_player->GetTargetAudioSource(0), source);
    // A track that was never given a source reads as null and is not an error.
    EXPECT_EQ(m_player->GetTargetAudioSource(1), nullptr);
    EXPECT_TRUE(m_player->GetDirectAudioMute(0));
    EXPECT_FLOAT_EQ(m_player->GetDirectAudioVolume(0), 0.5f);
    EXPECT_EQ(m_player->AspectRatio(), VideoAspectRatio::FitInside);
    // DestroyImmediate takes effect before the next line, so the player has to notice that its
    // source is gone and must not hand out the old pointer.
    Object::DestroyImmediate(source);
    EXPECT_EQ(m_player->GetTargetAudioSource(0), nullptr) << "a gone source reads as none";
}

TEST_F(VideoPlayerTest, EventsDriveThePlayState)
{
    struct Case
    {
        const char* name;
        bool loop;
        bool raiseEnd;
        bool raiseError;
        bool playingAfter;
        std::vector<std::string> heard;
    };
    // The end event is heard with and without looping; looping only decides whether the player
    // goes on playing after it.
    const Case cases[] = {
        {"PreparedOnly", false, false, false, true, {"prepared"}},
        {"EndStopsWithoutLoop", false, true, false, false, {"prepared", "end"}},
        {"EndKeepsLooping", true, true, false, true, {"prepared", "end"}},
        {"ErrorStops", false, false, true, false, {"prepared", "error:no such file"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_heard.clear();
        // The cases share one player. Stop removes the picture and prepared state of the case
        // before, without which the checks for IsPreparing and a null texture below would fail. It
        // raises no event itself, or the expected lists would not match.
        m_player->Stop();
        m_player->SetIsLooping(c.loop);
        // Play on an unprepared player starts the preparation. Once RaisePrepared arrives it is
        // playing, with no second call to Play.
        m_player->Play();
        EXPECT_TRUE(m_player->IsPreparing());
        EXPECT_EQ(m_player->Texture(), nullptr);
        m_player->RaisePrepared(64, 32);
        // This has to be an ASSERT, since the next line dereferences the texture.
        ASSERT_NE(m_player->Texture(), nullptr);
        EXPECT_EQ(m_player->Texture()->Width(), 64);
        EXPECT_TRUE(m_player->IsPrepared());
        if (c.raiseEnd)
            m_player->RaiseEndReached();
        if (c.raiseError)
            m_player->RaiseError("no such file");
        EXPECT_EQ(m_player->IsPlaying(), c.playingAfter);
        EXPECT_EQ(m_heard, c.heard);
    }
    m_player->Stop();
    EXPECT_FALSE(m_player->IsPrepared());
    EXPECT_EQ(m_player->Texture(), nullptr);
}

TEST_F(VideoPlayerTest, ANewUrlDropsThePreparedPicture)
{
    m_player->SetUrl("a.mp4");
    m_player->Prepare();
    m_player->RaisePrepared(8, 8);
    // The handle is taken while the texture still exists. It reads as null after the destruction,
    // where a plain pointer would be left dangling.
    Handle<Texture2D> texture(m_player->Texture());
    m_player->SetUrl("b.mp4");
    EXPECT_FALSE(m_player->IsPrepared());
    EXPECT_EQ(m_player->Texture(), nullptr);
    EXPECT_EQ(texture.Get(), nullptr) << "the old texture is destroyed";
}

} // namespace
