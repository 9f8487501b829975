// The update's stop: the box without buttons, then the stop reported; no
// end, also when the box's own routine ends; the stop waits for as long as
// its routine lives. The stages that stop are tested with their stages.
#include "update/UpdateFixture.h"
#include "update/UpdateStop.h"

#include <gmock/gmock.h>

namespace
{

using ::testing::ElementsAre;
using UpdateTesting::UpdateFixture;

class UpdateStopTest : public UpdateFixture
{
};

TEST_F(UpdateStopTest, ShowsTheBoxReportsTheStopAndNeverEnds)
{
    std::vector<std::string> order;
    const auto show = [&order](std::string message) -> Ostrel::Routine
    {
        // A box of the scripts that is done once shown.
        order.push_back("box " + message);
        co_return;
    };
    DialogReport::Install(
        [&order, this](const std::shared_ptr<const DialogReport::Dialog>& dialog)
        {
            order.push_back("report " + dialog->text);
            m_reported.push_back(dialog);
        });
    const Ostrel::RoutineHandle stopped =
        MakeRecorder("stop")->StartRoutine(UpdateStop::WaitForever("«cannot go on»", show));
    RunFrames(50);
    EXPECT_TRUE(stopped.IsRunning());
    EXPECT_THAT(order, ElementsAre("box «cannot go on»", "report «cannot go on»"));
    ASSERT_EQ(m_reported.size(), 1u);
    const DialogReport::Dialog& stop = *m_reported.front();
    EXPECT_TRUE(stop.stop);
    EXPECT_TRUE(stop.buttons.empty()) << "nothing but quitting leads on";
    EXPECT_FALSE(stop.press("OK"));
    EXPECT_TRUE(stop.isOpen());
}

TEST_F(UpdateStopTest, TheDefaultBoxIsTheUpdateDialogsOnesAndTheStopEndsWithItsRoutine)
{
    Ostrel::SceneObject* owner = Ostrel::SceneObject::Create("owner");
    owner->AddComponent<EngineTesting::Recorder>()->StartRoutine(UpdateStop::WaitForever("«update failed»"));
    RunFrames(3);
    EXPECT_THAT(m_dialogs->calls, ElementsAre("Pop 0 «update failed»"));
    EXPECT_THAT(ReportedStops(), ElementsAre("«update failed»"));
    ASSERT_EQ(m_reported.size(), 1u);
    EXPECT_TRUE(m_reported.front()->isOpen());
    Ostrel::Object::DestroyImmediate(owner);
    EXPECT_FALSE(m_reported.front()->isOpen()) << "a stopped game no longer waits there";
}

} // namespace
