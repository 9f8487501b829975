// Application state: folders, platform, and the quit sequence inside and
// outside a frame.
#include "EngineFixture.h"

#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"

#include <gmock/gmock.h>

using namespace Ostrel;
using namespace EngineTesting;
using ::testing::ElementsAre;

namespace
{

// Checks the application-wide settings and the way a run ends, reading the order of callbacks from
// the events that the fixture's recorders collect. A quit asked for during a frame waits until the
// frame's callbacks are done, and one asked for outside a frame tears everything down within the
// call. Taking the events clears them, so the tests do it once after the setup to keep creation
// events out of the expected lists.
class ApplicationTest : public EngineFixture
{
};

TEST_F(ApplicationTest, FoldersDefaultUnderTheRootAndCanBeSetOneByOne)
{
    EXPECT_EQ(Application::PersistentDataPath(), "./Persistent");
    // Folders that were not set themselves follow the root, so all three paths move with it.
    Application::SetRootFolder("/tmp/run");
    EXPECT_EQ(Application::PersistentDataPath(), "/tmp/run/Persistent");
    EXPECT_EQ(Application::DataPath(), "/tmp/run/Data");
    EXPECT_EQ(Application::StreamingAssetsPath(), "/tmp/run/Data/StreamingAssets");
    // A folder set on its own is used as given, with nothing put in front.
    Application::SetStreamingAssetsPath("/assets");
    EXPECT_EQ(Application::StreamingAssetsPath(), "/assets");
    EXPECT_EQ(Application::Platform(), RuntimePlatform::LinuxPlayer);
    Application::SetPlatform(RuntimePlatform::Android);
    // The number itself is checked, so reordering the enumeration would fail here even if the
    // names still matched.
    EXPECT_EQ(static_cast<int>(Application::Platform()), 11);
}

TEST_F(ApplicationTest, QuitInsideAFrameTakesEffectAtItsEnd)
{
    Recorder* quitter = MakeRecorder("Quitter");
    MakeRecorder("Other")->SetEnabled(false);
    quitter->onUpdate = [](Recorder&) { Application::Quit(); };
    TakeEvents();

    // False tells the caller's loop to stop, already for the frame in which the quit was asked
    // for.
    EXPECT_FALSE(Engine::Instance().RunFrame());
    // LateUpdate still runs after the quit. Every object hears Quit before the first is destroyed,
    // and the disabled recorder gets Quit and OnDestroy but no OnDisable.
    EXPECT_THAT(TakeEvents(), ElementsAre("Quitter.Start", "Quitter.Update", "Quitter.LateUpdate",
                                          "Quitter.Quit", "Other.Quit", "Quitter.OnDisable(Destroyed)",
                                          "Quitter.OnDestroy(quitting)", "Other.OnDestroy(quitting)"));
    EXPECT_TRUE(Application::IsQuitting());
    EXPECT_FALSE(Engine::Instance().IsRunning());
    EXPECT_FALSE(Engine::Instance().RunFrame());
    // The second RunFrame did nothing, so the count is still 1.
    EXPECT_EQ(Time::FrameCount(), 1);
}

TEST_F(ApplicationTest, QuitOutsideAFrameIsImmediateAndKeepsNothing)
{
    SceneObject* kept = SceneObject::Create("Kept");
    // Surviving scene loads does not protect an object from the quit.
    Scenes::DontDestroyOnLoad(kept);
    kept->AddComponent<Recorder>();
    TakeEvents();

    Application::Quit();
    // No frame has run, so there is no Start in the list.
    EXPECT_THAT(TakeEvents(),
                ElementsAre("Kept.Quit", "Kept.OnDisable(Destroyed)", "Kept.OnDestroy(quitting)"));
    EXPECT_EQ(SceneObject::Find("Kept"), nullptr);

    Engine::Instance().Reset();
    EXPECT_FALSE(Application::IsQuitting());
    EXPECT_TRUE(Engine::Instance().RunFrame());
}

TEST_F(ApplicationTest, AFailedRunsQuitKeepsItsFirstStatusUntilTheReset)
{
    EXPECT_EQ(Application::ExitStatus(), 0);
    Application::Quit(3);
    // A later status does not replace the first, so the 3 is still reported.
    Application::Quit(1);
    EXPECT_EQ(Application::ExitStatus(), 3) << "the first failure counts";
    EXPECT_FALSE(Engine::Instance().IsRunning());
    Engine::Instance().Reset();
    EXPECT_EQ(Application::ExitStatus(), 0);
}

TEST_F(ApplicationTest, ThePlayingFlagIsSetUntilTheReset)
{
    EXPECT_TRUE(Application::IsPlaying());
    // The flag stays changed until a reset, which sets it again.
    Application::SetPlaying(false);
    EXPECT_FALSE(Application::IsPlaying());
    Engine::Instance().Reset();
    EXPECT_TRUE(Application::IsPlaying());
}

} // namespace
