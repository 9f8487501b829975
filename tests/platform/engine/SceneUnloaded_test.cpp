// The scene-unloaded event: once per unloaded scene after its roots are gone,
// listeners in order of addition, additions and removals by a listener taking
// effect from the next unload, a throwing listener logged, and scene handles
// that read as no scene once the engine has been reset.
#include "EngineFixture.h"

#include "platform/engine/Scene.h"

#include <gmock/gmock.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace Ostrel;
using namespace EngineTesting;
using ::testing::ElementsAre;

namespace
{

class SceneUnloadedTest : public EngineFixture
{
protected:
    std::vector<std::string> m_calls;
};

TEST_F(SceneUnloadedTest, EachUnloadedSceneIsReportedOnceAfterItsRootsAreGone)
{
    SceneObject* root = SceneObject::Create("Root");
    Handle<SceneObject> rootHandle(root);
    Scenes::LoadScene("Extra", LoadSceneMode::Additive);
    Scenes::AddSceneUnloaded(
        [&](SceneHandle scene)
        {
            m_calls.push_back("a:" + scene.Name() + ":" + (scene.IsLoaded() ? "loaded" : "unloaded") + ":" +
                              (rootHandle.Get() == nullptr ? "gone" : "alive"));
        });
    Scenes::AddSceneUnloaded([&](SceneHandle scene) { m_calls.push_back("b:" + scene.Name()); });
    // Additive loads unload nothing.
    Scenes::LoadScene("More", LoadSceneMode::Additive);
    EXPECT_TRUE(m_calls.empty());
    Scenes::LoadScene("Next");
    EXPECT_THAT(m_calls, ElementsAre("a:Main:unloaded:gone", "b:Main", "a:Extra:unloaded:gone", "b:Extra",
                                     "a:More:unloaded:gone", "b:More"));
}

TEST_F(SceneUnloadedTest, ListenersChangedByAListenerTakeEffectFromTheNextUnload)
{
    Scenes::ListenerId second = 0;
    Scenes::AddSceneUnloaded(
        [&](SceneHandle)
        {
            m_calls.push_back("first");
            Scenes::RemoveSceneUnloaded(second);
            Scenes::AddSceneUnloaded([&](SceneHandle) { m_calls.push_back("added"); });
        });
    second = Scenes::AddSceneUnloaded([&](SceneHandle) { m_calls.push_back("second"); });
    Scenes::AddSceneUnloaded([](SceneHandle) { throw std::runtime_error("listener failed"); });
    Scenes::AddSceneUnloaded([&](SceneHandle) { m_calls.push_back("last"); });
    Scenes::LoadScene("Next");
    EXPECT_THAT(m_calls, ElementsAre("first", "last"));
    ASSERT_EQ(m_logs.size(), 1u);
    EXPECT_EQ(m_logs[0].type, LogType::Exception);
    EXPECT_EQ(m_logs[0].condition, "listener failed");
    EXPECT_EQ(Scenes::SceneUnloadedListenerCount(), 4);
    Scenes::RemoveSceneUnloaded(12345); // unknown: nothing
    EXPECT_EQ(Scenes::SceneUnloadedListenerCount(), 4);
}

TEST_F(SceneUnloadedTest, TheResetDropsListenersAndOldSceneHandles)
{
    const SceneHandle main{Scenes::ActiveScene()->Handle()};
    EXPECT_TRUE(main.IsValid());
    EXPECT_EQ(main.Name(), "Main");
    const Scenes::ListenerId id = Scenes::AddSceneUnloaded([&](SceneHandle) { m_calls.push_back("called"); });
    Engine::Instance().Reset();
    EXPECT_EQ(Scenes::SceneUnloadedListenerCount(), 0);
    EXPECT_FALSE(main.IsValid());
    EXPECT_EQ(main.Name(), "");
    EXPECT_FALSE(main.IsLoaded());
    EXPECT_NE(Scenes::ActiveScene()->Handle(), main.handle);
    EXPECT_FALSE(SceneHandle{}.IsValid());
    // A new listener never gets the id of a dropped one.
    EXPECT_NE(Scenes::AddSceneUnloaded([](SceneHandle) {}), id);
    Scenes::LoadScene("Next");
    EXPECT_TRUE(m_calls.empty());
}

} // namespace
