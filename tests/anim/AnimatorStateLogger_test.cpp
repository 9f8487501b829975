// The state logger: its enter and exit texts, only for the animator under
// an object named "HostPlayer".
#include "anim/AnimatorStateLogger.h"
#include "platform/engine/Animator.h"
#include "platform/engine/AnimatorController.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/NameHash.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Ostrel;

namespace
{

// Attaches a logger to one state of a two-state layer, moves the animator from that state to the
// other, and compares the warnings it raised. The same steps run with the model under a matching
// parent, under another parent and as a root. The animator is updated by hand with a zero step, so
// enter and exit happen at known points and no time passes.
class AnimatorStateLoggerTest : public EngineTesting::EngineFixture
{
protected:
    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> texts;
        for (const EngineTesting::LoggedMessage& m : m_logs)
            if (m.type == LogType::Warning)
                texts.push_back(m.condition);
        return texts;
    }
};

TEST_F(AnimatorStateLoggerTest, ReportsOnlyUnderTheHostPlayer)
{
    struct Case
    {
        const char* parent; // nullptr: a root
        bool reported;
    };
    // The root case covers an animator with no parent to ask for a name: it must stay silent.
    const Case cases[] = {{"HostPlayer", true}, {"OtherPlayer", false}, {nullptr, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.parent != nullptr ? c.parent : "root");
        auto logger = std::make_shared<AnimatorStateLogger>();
        logger->ShowName = "idle";
        AnimatorLayerDefinition layer{"Base", 1.0f, {}};
        // Only Idle carries the logger, so entering Run adds no third line.
        layer.states.push_back({"Idle", "", 1.0f, true, 1.0f, "", {}, {logger}});
        layer.states.push_back({"Run", "", 1.0f, true, 1.0f, "", {}, {}});
        SceneObject* model = SceneObject::Create("Model");
        if (c.parent != nullptr)
            model->GetTransform()->SetParent(SceneObject::Create(c.parent)->GetTransform());
        auto* animator = model->AddComponent<Animator>();
        animator->SetRuntimeAnimatorController(AnimatorController::Create("c", {}, {layer}));
        m_logs.clear();
        // The first update enters Idle. Play only asks for Run, and the exit from Idle is reported
        // by the second update.
        animator->Update(0.0f);
        animator->Play("Run");
        animator->Update(0.0f);
        // The hash is that of the full path with the layer, Base.Idle, while the name printed
        // before it is the logger's ShowName, idle.
        const std::string hash = std::to_string(NameHash("Base.Idle"));
        const std::vector<std::string> expected =
            c.reported ? std::vector<std::string>{"OnStateEnter, animator: Model, layer: 0, state: idle(" +
                                                      hash + ")",
                                                  "OnStateExit, animator: Model, layer: 0, state: idle(" +
                                                      hash + ")"}
                       : std::vector<std::string>{};
        EXPECT_EQ(Warnings(), expected);
    }
}

} // namespace
