// Application-wide state: the data folders, the package identifier, the
// running platform, pause and quit. Main thread only.
#pragma once

#include <string>

namespace Ostrel
{

// The engine's platform codes, those the host tells apart.
enum class RuntimePlatform
{
    WindowsPlayer = 2,
    WindowsEditor = 7,
    IPhonePlayer = 8,
    Android = 11,
    LinuxPlayer = 13,
};

class Application
{
public:
    // Defaults under the root folder (see SetRootFolder).
    static const std::string& PersistentDataPath();
    static const std::string& DataPath();
    static const std::string& StreamingAssetsPath();
    static void SetPersistentDataPath(std::string path);
    static void SetDataPath(std::string path);
    static void SetStreamingAssetsPath(std::string path);
    // Sets the three folders to root + "/Persistent", root + "/Data" and
    // root + "/Data/StreamingAssets". The root is "." after a reset.
    static void SetRootFolder(const std::string& root);

    // The application identifier (the package name on Android);
    // "com.kthost.client" unless set.
    static const std::string& Identifier();
    static void SetIdentifier(std::string identifier);

    // LinuxPlayer unless set.
    static RuntimePlatform Platform();
    static void SetPlatform(RuntimePlatform platform);

    // Quits at the end of the current frame, or at once outside a frame:
    // OnApplicationQuit to every behaviour on an active object, then every
    // object is destroyed (IsQuitting is true during it) and the frame
    // driver stops.
    static void Quit();
    // Quit as a failure: the host's process ends with exitStatus (the
    // first non-zero status given counts).
    static void Quit(int exitStatus);
    static bool IsQuitting();
    // The status the host's process ends with: 0 unless a quit gave one.
    static int ExitStatus();

    // Delivers OnApplicationPause(paused) to every behaviour on an active
    // object when the state changes.
    static void SetPaused(bool paused);
    static bool IsPaused();

    // Whether the game runs (true) or its objects are only being edited
    // (false, which tests set); true again after an engine reset.
    static bool IsPlaying();
    static void SetPlaying(bool playing);

    // The frame rate the application asks for; -1 (the default) for the
    // platform's own. Headless, it is only kept.
    static int TargetFrameRate();
    static void SetTargetFrameRate(int frameRate);

private:
    friend class Engine;

    static void Reset();
    static void SetQuitting();
};

} // namespace Ostrel
