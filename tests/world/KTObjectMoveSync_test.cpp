// The host's movement command: flags, packed values and the size of the game
// data it makes, and the sync it records.
#include "host/KTTimeManager.h"
#include "net/vexo/GameClient.h"
#include "world/KTObjectMoveSync.h"

#include <gtest/gtest.h>

namespace
{

TEST(KTObjectMoveSyncTest, BuildsThePlayerMove)
{
    struct Case
    {
        bool moving;
        int movedir, facedir, extra;
        float speed, usedTime;
        std::uint16_t flags, speed88, useTime;
        std::int32_t dataSize;
    } const cases[] = {
        {true, 100, 104, 0, 1.5f, 0.0004f, 0x0880, 384, 1, 29},
        {false, 100, 103, 0, 0.0f, 0.25f, 0x0040, 0, 250, 27},
        {true, 0x1FFFF, 0xFFFF, 0x0100, 2.0f, 1.5f, 0x0180, 512, 999, 27},
        {false, 5, 0, 0x07FF, 0.001f, -1.0f, 0x0FFF, 0, 0, 29},
    };
    KTTimeManager::MoveStampSn = 7;
    for (const Case& c : cases)
    {
        const VEXO::PlayerMove cmd = KTObjectMoveSync::MakeMoveCmd(c.moving, 1, 2, 3, c.movedir, c.facedir,
                                                                   c.speed, c.extra, c.usedTime);
        EXPECT_EQ(cmd.flags, c.flags) << c.movedir;
        EXPECT_EQ(cmd.speed, c.speed88) << c.movedir;
        EXPECT_EQ(cmd.use_time, c.useTime) << c.movedir;
        EXPECT_EQ(cmd.move_dir, static_cast<std::uint16_t>(c.movedir));
        EXPECT_EQ(cmd.move_stamp, 7);
        VEXO::Common::Octets data;
        VEXO::GameClient::EncodeCommand(cmd, data);
        EXPECT_EQ(data.size(), c.dataSize) << c.movedir;
    }
    KTTimeManager::MoveStampSn = 0;
}

TEST(KTObjectMoveSyncTest, RecordsTheSyncWhileDisconnected)
{
    KTObjectMoveSync sync;
    sync.SendMoveCmd(true, 4, 5, 6, 0, 0, 1, 0, 0.1f, 12.5f);
    EXPECT_EQ(sync.m_lastSyncTime, 12.5f);
    EXPECT_EQ(sync.m_lastSyncPos, Ostrel::Vector3(4, 5, 6));
    EXPECT_TRUE(sync.m_lastSyncMoving);
}

} // namespace
