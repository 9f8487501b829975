// The stand-in movie player: a hidden playback component per movie that
// pauses the application on its first frame and resumes it when the movie's
// frames have passed.
#include "platform/services/FullScreenMoviePlayer.h"

#include "platform/engine/Application.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/services/ServiceRecorder.h"

namespace
{

constexpr int kDefaultPlayFrames = 3;
// Read when a movie starts; a later change does not affect one already playing.
int s_playFrames = kDefaultPlayFrames;

// Counts in Update, so it relies on updates still arriving while the application is paused.
class MoviePlayback : public Ostrel::Behaviour
{
public:
    int m_framesLeft = 0;

protected:
    void Update() override
    {
        if (!m_started)
        {
            m_started = true;
            Ostrel::Application::SetPaused(true);
            return;
        }
        // With 3 frames, the first update pauses, the next two leave 2 and 1, and the fourth
        // reaches 0 and resumes.
        if (--m_framesLeft > 0)
            return;
        Ostrel::Application::SetPaused(false);
        // Ends the updates; otherwise the count would go negative and each later frame would lift
        // any pause again.
        Ostrel::Object::Destroy(GetSceneObject());
    }

private:
    bool m_started = false;
};

} // namespace

void FullScreenMoviePlayer::Play(const std::string& path, const Ostrel::Color& bgColor, int controlMode,
                                 int scalingMode)
{
    ServiceRecorder::Record("Movie", "Play",
                            {path, bgColor == Ostrel::Color::Black() ? "black" : "colour",
                             std::to_string(controlMode), std::to_string(scalingMode)});
    // Tested after recording, so a movie that plays for no frames still shows up as a call.
    if (s_playFrames <= 0)
        return;
    Ostrel::SceneObject* object = Ostrel::SceneObject::Create("FullScreenMovie");
    // If a scene change destroyed the object in mid-movie, nothing here would lift the pause.
    Ostrel::Scenes::DontDestroyOnLoad(object);
    object->AddComponent<MoviePlayback>()->m_framesLeft = s_playFrames;
}

int FullScreenMoviePlayer::PlayFrames()
{
    return s_playFrames;
}

void FullScreenMoviePlayer::SetPlayFrames(int frames)
{
    s_playFrames = frames;
}

void FullScreenMoviePlayer::Reset()
{
    s_playFrames = kDefaultPlayFrames;
}
