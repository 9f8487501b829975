// Building and sending the host's movement command.
#include "world/KTObjectMoveSync.h"

#include "host/KTGame.h"
#include "host/KTTimeManager.h"
#include "net/KTGameSession.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

VEXO::PlayerMove KTObjectMoveSync::MakeMoveCmd(bool isMoving, float x, float y, float z, int movedir,
                                               int facedir, float moveSpeed, int extraMoveFlags,
                                               float usedTime)
{
    VEXO::PlayerMove cmd;
    cmd.x = x;
    cmd.y = y;
    cmd.z = z;
    cmd.timestamp = KTGame::Instance().TimeMgr.GetServerGMTTime();
    const auto move16 = static_cast<std::uint16_t>(movedir);
    const auto face16 = static_cast<std::uint16_t>(facedir);
    auto flags = static_cast<std::uint16_t>(extraMoveFlags);
    flags |= isMoving ? VEXO::PlayerMove::FLAG_MOVING : VEXO::PlayerMove::FLAG_STANDING;
    if (std::abs(static_cast<int>(move16) - static_cast<int>(face16)) > 3)
        flags |= VEXO::PlayerMove::FLAG_FACE_DIR;
    cmd.flags = flags;
    cmd.move_dir = move16;
    cmd.face_dir = face16;
    const double usedMs = std::ceil(static_cast<double>(usedTime) * 1000.0);
    cmd.use_time = static_cast<std::uint16_t>(std::clamp(std::isnan(usedMs) ? 0.0 : usedMs, 0.0, 999.0));
    const double speed = std::round(static_cast<double>(moveSpeed) * 256.0);
    cmd.speed = static_cast<std::uint16_t>(std::clamp(std::isnan(speed) ? 0.0 : speed, 0.0, 65535.0));
    cmd.move_stamp = KTTimeManager::MoveStampSn;
    return cmd;
}

void KTObjectMoveSync::SendMoveCmd(bool isMoving, float x, float y, float z, int movedir, int facedir,
                                   float moveSpeed, int extraMoveFlags, float usedTime, float syncTime)
{
    KTGameSession::Instance()->SendGameData(
        MakeMoveCmd(isMoving, x, y, z, movedir, facedir, moveSpeed, extraMoveFlags, usedTime));
    m_lastSyncTime = syncTime;
    m_lastSyncPos = Ostrel::Vector3(x, y, z);
    m_lastSyncMoving = isMoving;
}
