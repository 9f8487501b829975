// The screen-sleep controllers: the winning value by priority and ranking,
// ids that do not exist, and the reset that starts the ids afresh.
#include "platform/services/DeviceServices.h"
#include "util/SleepTimeoutManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Registers controllers with the process-wide sleep-timeout manager and checks which value reaches
// DeviceServices. Both keep static state, so each test begins with a cleared manager and a reset
// device setting. A controller takes effect in two steps: addController hands out an id and leaves
// the setting alone, then setController gives that id a priority and a value and applies the
// winner. removeController applies the winner among those left. The ranking of values is also
// checked on its own.
class SleepTimeoutManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SleepTimeoutManager::ClearStaticState();
        DeviceServices::Reset();
    }
    void TearDown() override { SleepTimeoutManager::ClearStaticState(); }

    // Does both steps at once, since a controller that was only added does not change the setting.
    static int Add(int priority, int value)
    {
        SleepTimeoutManager& manager = SleepTimeoutManager::Instance();
        const int id = manager.addController();
        manager.setController(id, priority, value);
        return id;
    }
};

TEST_F(SleepTimeoutManagerTest, WinningValueByPriorityThenRanking)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> controllers; // priority, value
        int applied;
    };
    // In the third row both priorities are 20000, so the values decide and 120 beats 60. In the
    // fifth the only controller has priority -5, which cannot win even with never sleep, so -2 is
    // applied.
    const Case cases[] = {
        {"never sleep wins at the higher priority", {{20000, -1}, {10000, 60}}, -1},
        {"the higher priority wins over never sleep", {{10000, -1}, {20000, 60}}, 60},
        {"more seconds at equal priority", {{20000, 60}, {20000, 120}}, 120},
        {"never sleep above seconds at equal priority", {{20000, 60}, {20000, 120}, {20000, -1}}, -1},
        {"a negative priority never wins", {{-5, -1}}, -2},
        {"seconds at priority 0 rank above the system setting", {{0, 30}}, 30},
    };
    for (const Case& c : cases)
    {
        // Without this the controllers of earlier rows would still compete.
        SleepTimeoutManager::ClearStaticState();
        for (const auto& [priority, value] : c.controllers)
            Add(priority, value);
        EXPECT_EQ(DeviceServices::SleepTimeout(), c.applied) << c.name;
    }
}

TEST_F(SleepTimeoutManagerTest, AddingAloneLeavesTheSettingAndRemovingReapplies)
{
    SleepTimeoutManager& manager = SleepTimeoutManager::Instance();
    // No controller asks for 77, so finding it unchanged shows that addController writes nothing.
    DeviceServices::SetSleepTimeout(77);
    const int id = manager.addController();
    EXPECT_EQ(DeviceServices::SleepTimeout(), 77);
    manager.setController(id, SleepTimeoutManager::Priority::Update, -1);
    Add(SleepTimeoutManager::Priority::Game, 60);
    EXPECT_EQ(DeviceServices::SleepTimeout(), -1);
    manager.removeController(id);
    EXPECT_EQ(DeviceServices::SleepTimeout(), 60);

    // Ids that do not exist change nothing.
    DeviceServices::SetSleepTimeout(5);
    // The controller that is left still asks for 60, so a setting that stays at 5 shows that an
    // unknown id does not even cause the winner to be applied again.
    manager.setController(99, 30000, -1);
    manager.removeController(99);
    EXPECT_EQ(DeviceServices::SleepTimeout(), 5);
}

TEST_F(SleepTimeoutManagerTest, ResetStartsTheIdsAgain)
{
    // Ids count up from 1 because SetUp has just cleared the manager.
    EXPECT_EQ(SleepTimeoutManager::Instance().addController(), 1);
    EXPECT_EQ(SleepTimeoutManager::Instance().addController(), 2);
    SleepTimeoutManager::ClearStaticState();
    EXPECT_EQ(SleepTimeoutManager::Instance().addController(), 1);
}

TEST_F(SleepTimeoutManagerTest, Ranking)
{
    // The result is positive when the first value ranks higher: -1 is above any number of seconds,
    // more seconds are above fewer, and -2 is below them all.
    EXPECT_EQ(SleepTimeoutManager::compareSleepTimeoutType(-1, -1), 0);
    EXPECT_EQ(SleepTimeoutManager::compareSleepTimeoutType(-1, 600), 1);
    EXPECT_EQ(SleepTimeoutManager::compareSleepTimeoutType(60, -1), -1);
    EXPECT_EQ(SleepTimeoutManager::compareSleepTimeoutType(60, 120), -1);
    EXPECT_EQ(SleepTimeoutManager::compareSleepTimeoutType(60, 60), 0);
    EXPECT_EQ(SleepTimeoutManager::compareSleepTimeoutType(-2, -2), 0);
    EXPECT_EQ(SleepTimeoutManager::compareSleepTimeoutType(1, -2), 1);
}

} // namespace
