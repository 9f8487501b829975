// Application state and the entry points of pause and quit.
#include "platform/engine/Application.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Lifecycle.h"

namespace Ostrel
{

namespace
{

// Keeps the application-wide settings and flags in one static record, which the accessors read and
// write directly. Changes of pause are passed on to Lifecycle and quit requests to Engine, which
// also resets the record and marks the quit through the private members. Nothing here locks.
struct ApplicationState
{
    std::string persistentDataPath;
    std::string dataPath;
    std::string streamingAssetsPath;
    std::string identifier = "com.kthost.client";
    RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
    bool paused = false;
    bool playing = true;
    bool quitting = false;
    int exitStatus = 0;
    int targetFrameRate = -1;
};

// Built on first use, so code that runs during static initialization can call it too. The path and
// identifier getters return references into this record, so a later setter or Reset changes what a
// kept reference shows.
ApplicationState& State()
{
    static ApplicationState s_state;
    return s_state;
}

} // namespace

const std::string& Application::PersistentDataPath()
{
    return State().persistentDataPath;
}
const std::string& Application::DataPath()
{
    return State().dataPath;
}
const std::string& Application::StreamingAssetsPath()
{
    return State().streamingAssetsPath;
}
void Application::SetPersistentDataPath(std::string path)
{
    State().persistentDataPath = std::move(path);
}
void Application::SetDataPath(std::string path)
{
    State().dataPath = std::move(path);
}
void Application::SetStreamingAssetsPath(std::string path)
{
    State().streamingAssetsPath = std::move(path);
}

// Replaces folders set one by one before. The root is joined as given: "." makes
// "./Data/StreamingAssets".
void Application::SetRootFolder(const std::string& root)
{
    State().persistentDataPath = root + "/Persistent";
    State().dataPath = root + "/Data";
    State().streamingAssetsPath = root + "/Data/StreamingAssets";
}

const std::string& Application::Identifier()
{
    return State().identifier;
}
void Application::SetIdentifier(std::string identifier)
{
    State().identifier = std::move(identifier);
}

RuntimePlatform Application::Platform()
{
    return State().platform;
}
void Application::SetPlatform(RuntimePlatform platform)
{
    State().platform = platform;
}

void Application::Quit()
{
    Engine::Instance().RequestQuit();
}
void Application::Quit(int exitStatus)
{
    // Quit(0), Quit(3), Quit(5) leaves 3. The status is stored before the request because a quit
    // outside a frame runs at once.
    if (State().exitStatus == 0)
        State().exitStatus = exitStatus;
    Quit();
}
int Application::ExitStatus()
{
    return State().exitStatus;
}
bool Application::IsQuitting()
{
    return State().quitting;
}

void Application::SetPaused(bool paused)
{
    if (State().paused == paused)
    {
        return;
    }
    // Stored before sending, so a behaviour that asks IsPaused during the message gets the new
    // value.
    State().paused = paused;
    Lifecycle::SendPause(paused);
}

bool Application::IsPaused()
{
    return State().paused;
}

int Application::TargetFrameRate()
{
    return State().targetFrameRate;
}

void Application::SetTargetFrameRate(int frameRate)
{
    State().targetFrameRate = frameRate;
}

bool Application::IsPlaying()
{
    return State().playing;
}

void Application::SetPlaying(bool playing)
{
    State().playing = playing;
}

void Application::Reset()
{
    // Also clears the exit status and the quitting flag. The fresh record has empty folders, so
    // the root must be set after it.
    State() = ApplicationState{};
    SetRootFolder(".");
}

void Application::SetQuitting()
{
    State().quitting = true;
}

} // namespace Ostrel
