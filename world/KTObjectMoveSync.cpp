// The host's movement synchronisation: steps, the throttle, the start-of-move
// backfill, forced syncs and the player_move they send.
#include "world/KTObjectMoveSync.h"

#include "host/KTDebug.h"
#include "host/KTGame.h"
#include "host/KTTimeManager.h"
#include "luabridge/LuaBind.h"
#include "net/KTGameSession.h"
#include "platform/base/SaturatingCast.h"
#include "platform/engine/Time.h"
#include "util/KTUtility.h"
#include "util/StopGameCleaner.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace
{

// Turns the movement steps reported by the scripts into player_move commands. Each step may first
// send a back-dated start command, then passes the throttle, and is then recorded in the
// m_lastMove fields, whether it was sent or not. The m_lastSync fields hold what was last sent or
// calibrated, and throttling, used time and derived directions are measured against them. A forced
// sync replays the recorded step through the same decision. While the client-move debug switch is
// on, nothing is sent but steps are still recorded.
const bool s_registeredReset = StopGameCleaner::Register(&KTObjectMoveSync::ClearStaticState);

// One sink serves every synchroniser, and the function-local static makes it exist before its
// first use.
KTObjectMoveSync::CommandSink& Sink()
{
    static KTObjectMoveSync::CommandSink sink;
    return sink;
}

} // namespace

KTObjectMoveSync::KTObjectMoveSync(Ostrel::Transform* transform) : m_transform(transform)
{
    (void)s_registeredReset;
}

void KTObjectMoveSync::SetCommandSink(CommandSink sink)
{
    Sink() = std::move(sink);
}

bool KTObjectMoveSync::ClientMoves()
{
    const KTDebug* debug = KTDebug::Instance();
    return debug != nullptr && debug->IsClientMove;
}

std::uint16_t KTObjectMoveSync::LocalForwardDir() const
{
    const Ostrel::Vector3 forward = m_transform->LocalRotation() * Ostrel::Vector3::Forward();
    return KTUtility::CompressDirH2(forward.x, forward.z);
}

void KTObjectMoveSync::SyncMove(bool isMoving, float moveSpeed)
{
    Step(isMoving, moveSpeed, JumpOp::None, m_transform->LocalPosition(), false, 0);
}

void KTObjectMoveSync::SyncMoveEx(bool isMoving, float moveSpeed, JumpOp jumpOp, Ostrel::Vector3 pos,
                                  std::int32_t movedir)
{
    // Set before the step is sent, so a start carries STARTJUMP and JUMPING (4 + 8 = 12) while a
    // landing carries JUMPLAND alone. Steps without a jump operation leave the state, so those in
    // mid-air keep reporting JUMPING.
    if (jumpOp == JumpOp::JumpStart || jumpOp == JumpOp::JumpLand)
        m_isJumping = jumpOp == JumpOp::JumpStart;
    // The cast keeps the low 16 bits, so -1 becomes 65535.
    Step(isMoving, moveSpeed, jumpOp, pos, true, static_cast<std::uint16_t>(movedir));
}

void KTObjectMoveSync::Step(bool isMoving, float moveSpeed, JumpOp jumpOp, const Ostrel::Vector3& pos,
                            bool hasDir, std::uint16_t movedir)
{
    // A step that starts a move goes out after its start-of-move command:
    // it is judged against the moving flag sent before that command.
    const bool sentMoving = m_lastSync_isMoving;
    // The backfill sets m_lastSync_isMoving and moves the sync time to one frame ago. Judged by
    // those new values, the first step of a move would look like an ordinary one and be throttled,
    // hence the flag saved above.
    BackfillStartOfMove(isMoving);
    SendDecision(Ostrel::Time::ScaledTime(), pos, hasDir, movedir, isMoving, sentMoving, moveSpeed, jumpOp,
                 false);
    m_lastMove_isMoving = isMoving;
    m_lastMove_jumpOp = jumpOp;
    m_lastMove_moveSpeed = moveSpeed;
    m_lastMove_pos = pos;
    m_lastMove_frameCount = static_cast<float>(Ostrel::Time::FrameCount());
}

void KTObjectMoveSync::BackfillStartOfMove(bool isMoving)
{
    if (ClientMoves() || !isMoving || m_lastSync_isMoving)
        return;
    // Dated one frame back so the step that follows has time to account for. At time 10 with a
    // frame of 0.03125 s the start is stamped 9.96875, and the step then reports 31.25 ms, rounded
    // up to 32.
    const float t = Ostrel::Time::ScaledTime() - Ostrel::Time::DeltaTime();
    const std::uint16_t dir = LocalForwardDir();
    SendMoveCmd(true, m_lastSync_pos, dir, dir, 0.0f, GP_MOVE_START_MOVE, t - m_lastSync_time, t);
}

void KTObjectMoveSync::SendDecision(float time, const Ostrel::Vector3& pos, bool hasDir,
                                    std::uint16_t movedir, bool isMoving, bool sentMoving, float moveSpeed,
                                    JumpOp jumpOp, bool forced)
{
    if (ClientMoves())
        return;
    // Jump operations, changes of the moving flag and forced syncs skip the interval. With 0.4 s
    // and a command sent at 10.0, a plain step at 10.3 is dropped and one at 10.5 goes out.
    if (jumpOp == JumpOp::None && isMoving == sentMoving && !forced &&
        time - m_lastSync_time < m_syncInterval)
        return;
    if (!hasDir)
    {
        const Ostrel::Vector3 moved = pos - m_lastSync_pos;
        // Without a given direction, the way from the last sent position counts, which also covers
        // the steps dropped in between. With no displacement the facing direction stands in.
        movedir = moved == Ostrel::Vector3() ? LocalForwardDir() : KTUtility::CompressDirH2(moved.x, moved.z);
    }
    const std::uint16_t facedir = LocalForwardDir();
    std::uint16_t extra = GP_MOVE_NONE;
    if (jumpOp == JumpOp::JumpStart)
        extra = GP_MOVE_STARTJUMP;
    else if (jumpOp == JumpOp::JumpLand)
        extra = GP_MOVE_JUMPLAND;
    if (m_isJumping)
        extra |= GP_MOVE_JUMPING;
    SendMoveCmd(isMoving, pos, movedir, facedir, moveSpeed, extra, time - m_lastSync_time, time);
}

void KTObjectMoveSync::ForceSyncMove()
{
    const float now = Ostrel::Time::ScaledTime();
    // A step recorded in an earlier frame is sent with its own position and dated one frame back.
    // With a step from this frame, or none yet (-1), the current time and transform position are
    // used.
    const bool earlierFrame =
        m_lastMove_frameCount >= 0 && m_lastMove_frameCount < static_cast<float>(Ostrel::Time::FrameCount());
    const float time = earlierFrame ? now - Ostrel::Time::DeltaTime() : now;
    // Nothing when a command already went out at the time this one would
    // carry, so that two calls at one game time send one command.
    if (time <= m_lastSync_time)
        return;
    const Ostrel::Vector3 pos = earlierFrame ? m_lastMove_pos : m_transform->LocalPosition();
    if (m_lastMove_isMoving)
        SendDecision(time, pos, false, 0, true, m_lastSync_isMoving, m_lastMove_moveSpeed, m_lastMove_jumpOp,
                     true);
    else
        SendDecision(time, pos, false, 0, false, m_lastSync_isMoving, 0.0f, JumpOp::None, true);
}

void KTObjectMoveSync::Calibrate(Ostrel::Vector3 pos)
{
    m_lastSync_pos = pos;
    m_lastMove_pos = pos;
    // Marking the sent state as standing makes the next moving step send a start-of-move command
    // again, from the calibrated position.
    m_lastSync_isMoving = false;
    m_lastSync_time = Ostrel::Time::ScaledTime();
}

VEXO::PlayerMove KTObjectMoveSync::MakeMoveCmd(bool isMoving, const Ostrel::Vector3& pos,
                                               std::uint16_t movedir, std::uint16_t facedir, float moveSpeed,
                                               std::uint16_t extraMoveFlags, float usedTime)
{
    VEXO::PlayerMove cmd;
    cmd.x = pos.x;
    cmd.y = pos.y;
    cmd.z = pos.z;
    cmd.timestamp = KTGame::Instance().TimeMgr.GetSeverTimeStampDelta();
    std::uint16_t flags = extraMoveFlags | (isMoving ? GP_MOVE_WALK : GP_MOVE_STOP);
    if (std::abs(static_cast<int>(movedir) - static_cast<int>(facedir)) >= 4)
        flags |= GP_MOVE_DIR_DIFF;
    cmd.flags = flags;
    cmd.move_dir = movedir;
    cmd.face_dir = facedir;
    // Clamped before narrowing, since 70000 ms would otherwise wrap to 4464. The first command's
    // used time is huge because m_lastSync_time starts near the lowest float, so it reports 999.
    const std::int32_t usedMs = TruncateSaturating<std::int32_t>(std::ceil(usedTime * 1000.0f));
    cmd.use_time = static_cast<std::uint16_t>(std::clamp(usedMs, 0, 999));
    // Adding 0.5 rounds to the nearest 1/256: a speed of 5.3 gives 1356.8 and is sent as 1357.
    cmd.speed = TruncateSaturating<std::uint16_t>(moveSpeed * 256.0f + 0.5f);
    cmd.move_stamp = KTTimeManager::MoveStampSn;
    return cmd;
}

void KTObjectMoveSync::SendMoveCmd(bool isMoving, const Ostrel::Vector3& pos, std::uint16_t movedir,
                                   std::uint16_t facedir, float moveSpeed, std::uint16_t extraMoveFlags,
                                   float usedTime, float syncTime)
{
    const VEXO::PlayerMove cmd =
        MakeMoveCmd(isMoving, pos, movedir, facedir, moveSpeed, extraMoveFlags, usedTime);
    if (const CommandSink& sink = Sink())
        sink(cmd);
    else
        KTGameSession::Instance()->SendGameData(cmd);
    // Takes the caller's time, not the clock, so that after a back-dated command the next used
    // time counts from that earlier moment. Callers work out usedTime before this overwrites the
    // old value.
    m_lastSync_time = syncTime;
    m_lastSync_pos = pos;
    m_lastSync_isMoving = isMoving;
}

const HostType& KTObjectMoveSync::GetHostType() const
{
    return TypeOf<KTObjectMoveSync>();
}

KT_BIND_CLASS(
    KTObjectMoveSync, HostObject, "KTObjectMoveSync", true,
    LuaBind::Method<&KTObjectMoveSync::SyncMove>("SyncMove"),
    LuaBind::Method<&KTObjectMoveSync::SyncMoveEx>("SyncMoveEx"),
    LuaBind::Method<&KTObjectMoveSync::ForceSyncMove>("ForceSyncMove"),
    LuaBind::Method<&KTObjectMoveSync::Calibrate>("Calibrate"),
    LuaBind::Property<&KTObjectMoveSync::GetSyncInterval, &KTObjectMoveSync::SetSyncInterval>("syncInterval"),
    LuaBind::StaticMethod<&KTObjectMoveSync::ClearStaticState>("ClearStaticState"));
