// The animator debugger: its per-layer infos, the state names from the
// saver's list, and its state-change log line.
#include "AssistFixture.h"
#include "anim/AnimatorDebugger.h"
#include "anim/AnimatorStateRecover.h"
#include "platform/engine/AssetStore.h"
#include "platform/engine/NameHash.h"
#include "platform/engine/Time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using OstrelAssist::AnimatorDebugger;
using OstrelAssist::AnimatorStateRecover;

namespace
{

// Attaches the debugger to a model, runs frames, and reads back the per-layer information it
// refreshes on its update. State names are resolved through the list held by the state saver on
// the same object, and a change of name can be written to the log. A state started with Play is
// not visible at once: the animator takes it up in one frame and the debugger sees it in the next,
// hence the pairs of frames.
class AnimatorDebuggerTest : public AnimTesting::AssistFixture
{
protected:
    std::vector<std::string> Logs() const
    {
        std::vector<std::string> texts;
        for (const EngineTesting::LoggedMessage& m : m_logs)
            if (m.type == Ostrel::LogType::Log)
                texts.push_back(m.condition);
        return texts;
    }
};

TEST_F(AnimatorDebuggerTest, ShowsEachLayerAndLogsStateChanges)
{
    Ostrel::Animator* animator = MakeModel();
    // Rest is left out of this list, so the Upper layer has a state whose name cannot be resolved.
    m_model->AddComponent<AnimatorStateRecover>()->StateNames = {"Idle", "Run"};
    auto* debugger = m_model->AddComponent<AnimatorDebugger>();
    debugger->EnableStateLog = true;
    RunFrames(1);
    ASSERT_EQ(debugger->showInfos.size(), 2u);
    struct Expected
    {
        const char* layer;
        const char* weight;
        std::string state;
    };
    // Idle is in the list and appears as text; Rest is not, so its name hash is shown as a decimal
    // number.
    const Expected expected[] = {{"Base", "1", "Idle"},
                                 {"Upper", "0.5", std::to_string(Ostrel::NameHash("Rest"))}};
    for (std::size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(debugger->showInfos[i].LayerName, expected[i].layer);
        EXPECT_EQ(debugger->showInfos[i].LayerWeight, expected[i].weight);
        EXPECT_EQ(debugger->showInfos[i].StateName, expected[i].state);
        EXPECT_FLOAT_EQ(debugger->showInfos[i].length, 1.0f);
        EXPECT_TRUE(debugger->showInfos[i].ClipNames.empty());
    }
    EXPECT_TRUE(Logs().empty()) << "no change from an empty name";
    m_logs.clear();
    animator->Play("Run", 0, 0.0f);
    RunFrames(2); // played in the frame's animation step, seen at the next update
    // Read after both frames have run, because the log line carries the number of the frame in
    // which the change was seen.
    const std::string frame = std::to_string(Ostrel::Time::FrameCount());
    ASSERT_EQ(Logs().size(), 1u);
    // The two extra characters are the # and the @ around the frame number; what follows the @ is
    // left unchecked.
    EXPECT_EQ(Logs()[0].substr(0, frame.size() + 2), "#" + frame + "@");
    EXPECT_NE(Logs()[0].find(": layer#0 state Idle => Run"), std::string::npos) << Logs()[0];
    debugger->EnableStateLog = false;
    animator->Play("Idle", 0, 0.0f);
    RunFrames(2);
    // The earlier line is still in the list, so a count of one means that nothing was added. The
    // switch stops only the logging; the name below is still updated.
    EXPECT_EQ(Logs().size(), 1u);
    EXPECT_EQ(debugger->showInfos[0].StateName, "Idle");
}

TEST_F(AnimatorDebuggerTest, NamesTheClipsOfTheCurrentStates)
{
    auto* clip =
        Ostrel::AssetStore::Instance().Adopt(std::make_unique<Ostrel::AnimationClip>("idle_clip", 2.0f));
    Ostrel::AnimatorStateDefinition idle = State("Idle");
    // With a clip attached, the reported length is the clip's 2 s, and the clip's name appears in
    // the list that stays empty for states without one.
    idle.clip = clip;
    m_model = Ostrel::SceneObject::Create("Model");
    auto* animator = m_model->AddComponent<Ostrel::Animator>();
    // One layer with one state, so the debugger must follow the controller's layer count instead
    // of a fixed number.
    animator->SetRuntimeAnimatorController(
        Ostrel::AnimatorController::Create("c", {}, {{"Base", 1.0f, {idle}}}));
    auto* debugger = m_model->AddComponent<AnimatorDebugger>();
    RunFrames(1);
    ASSERT_EQ(debugger->showInfos.size(), 1u);
    EXPECT_EQ(debugger->showInfos[0].ClipNames, std::vector<std::string>{"idle_clip"});
    EXPECT_FLOAT_EQ(debugger->showInfos[0].length, 2.0f);
}

} // namespace
