// The start-up movies of the entry component: the movie list, the
// full-screen player call and the wait for a movie to have been shown.
#include "host/EntryPoint.h"
#include "host/HideSplashScreen.h"
#include "platform/engine/Time.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/FullScreenMoviePlayer.h"

#include <algorithm>
#include <cctype>

namespace
{

// Control modes of the full-screen player.
constexpr int kControlCancelOnInput = 2;
constexpr int kControlHidden = 3;
// Scaling modes of the full-screen player.
constexpr int kScalingNone = 0;
constexpr int kScalingAspectFit = 1;
constexpr int kScalingAspectFill = 2;
constexpr int kScalingFill = 3;
// A movie that never pauses the application counts as shown this late.
constexpr float kMovieStartTimeout = 4.0f;

bool IsHuaweiDevice()
{
    std::string model = DeviceServices::DeviceModel();
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(model.begin(), model.end(), model.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return model.find("huawei") != std::string::npos;
}

} // namespace

const std::vector<EntryPoint::FullScreenMovieConfig>& EntryPoint::StartupMovies()
{
    // The last number goes through the aspect-ratio mapping below: 4 makes the logo fill the
    // screen with its aspect kept, while 3 has no case there and falls to aspect fit. Only the
    // second movie can be cancelled by input.
    static const std::vector<FullScreenMovieConfig> s_movies = {
        {"logo.mp4", 1.0f, false, 4},
        {"cg.mp4", 0.3f, true, 3},
    };
    return s_movies;
}

// The list is taken by value so that the coroutine owns it; a reference could dangle once the
// routine has yielded and the caller's list is gone.
Ostrel::Routine EntryPoint::PlayFullScreenMovies(std::vector<FullScreenMovieConfig> configs)
{
    HideSplashScreen::Execute();
    for (std::size_t i = 0; i < configs.size(); ++i)
    {
        // The wait stands before every movie but the first, so two movies give one wait. The
        // routine therefore ends right after starting the last movie, without waiting for it to
        // finish.
        if (i > 0)
            co_yield WaitHandHeldFullScreenMovieFinish();
        const FullScreenMovieConfig& config = configs[i];
        PlayFullScreenMovieHandHeld(config.path, Ostrel::Color::Black(),
                                    config.cancelOnInput ? kControlCancelOnInput : kControlHidden,
                                    VideoPlayerAspectRatioToFullScreenMovieScalingMode(config.aspectRatio));
    }
}

void EntryPoint::PlayFullScreenMovieHandHeld(const std::string& path, const Ostrel::Color& bgColor,
                                             int controlMode, int scalingMode)
{
    // Only aspect fit is replaced on these devices; the other scaling modes pass through
    // unchanged.
    if (scalingMode == kScalingAspectFit && IsHuaweiDevice())
        scalingMode = kScalingAspectFill;
    FullScreenMoviePlayer::Play(path, bgColor, controlMode, scalingMode);
}

int EntryPoint::VideoPlayerAspectRatioToFullScreenMovieScalingMode(int aspectRatio)
{
    switch (aspectRatio)
    {
    case 0:
        return kScalingNone;
    case 4:
        return kScalingAspectFill;
    case 5:
        return kScalingFill;
    default:
        return kScalingAspectFit;
    }
}

Ostrel::Routine EntryPoint::WaitHandHeldFullScreenMovieFinish()
{
    // Only a pause counted after this line ends the loop: with 5 stored here, it goes on until the
    // count reaches 6.
    const int pauseCount = m_applicationPauseCount;
    const float start = Ostrel::Time::UnscaledTime();
    while (m_applicationPauseCount <= pauseCount)
    {
        if (Ostrel::Time::UnscaledTime() - start >= kMovieStartTimeout)
        {
            co_yield nullptr;
            co_return;
        }
        co_yield nullptr;
    }
    // A new pause is taken as the movie being on screen, and its end as the movie being over. If
    // the application has already resumed, the loop is skipped.
    while (m_applicationPaused)
        co_yield nullptr;
    co_yield nullptr;
}
