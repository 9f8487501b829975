// The stand-in movie player: each movie is recorded, pauses the application
// from the next frame for its frames and resumes it, through the engine's
// pause callbacks; with no frames it never pauses.
#include "platform/engine/EngineFixture.h"
#include "platform/services/FullScreenMoviePlayer.h"
#include "platform/services/ServiceRecorder.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{

class FullScreenMoviePlayerTest : public EngineTesting::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        ServiceRecorder::Clear();
        FullScreenMoviePlayer::Reset();
        MakeRecorder("Game");
        TakeEvents();
    }
    void TearDown() override
    {
        FullScreenMoviePlayer::Reset();
        EngineFixture::TearDown();
    }

    // The pause callbacks of the game's behaviour, per frame.
    std::vector<std::string> PausesPerFrame(int frames)
    {
        std::vector<std::string> lines;
        for (int i = 0; i < frames; ++i)
        {
            RunFrames(1);
            std::string line;
            for (const std::string& e : TakeEvents())
            {
                if (e.find("Pause") != std::string::npos)
                    line += e;
            }
            lines.push_back(line);
        }
        return lines;
    }
};

TEST_F(FullScreenMoviePlayerTest, PausesFromTheNextFrameForItsFrames)
{
    FullScreenMoviePlayer::SetPlayFrames(2);
    FullScreenMoviePlayer::Play("logo.mp4", Ostrel::Color::Black(), 3, 2);
    EXPECT_FALSE(Ostrel::Application::IsPaused()) << "the pause comes with the next frame";
    EXPECT_THAT(PausesPerFrame(4), ElementsAre("Game.Pause(true)", "", "Game.Pause(false)", ""));
    const std::vector<ServiceCall> calls = ServiceRecorder::Calls("Movie");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_THAT(calls[0].args, ElementsAre("logo.mp4", "black", "3", "2"));
}

TEST_F(FullScreenMoviePlayerTest, WithoutFramesTheApplicationIsNeverPaused)
{
    FullScreenMoviePlayer::SetPlayFrames(0);
    FullScreenMoviePlayer::Play("cg.mp4", Ostrel::Color::White(), 2, 1);
    EXPECT_THAT(PausesPerFrame(3), ElementsAre("", "", ""));
    EXPECT_THAT(ServiceRecorder::Calls("Movie").at(0).args, ElementsAre("cg.mp4", "colour", "2", "1"));
}

} // namespace
