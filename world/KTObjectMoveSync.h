// KTObjectMoveSync: tells the game server how the host's own character
// moves. The scripts report every movement step; the synchroniser sends a
// player_move for each step that must go out (a start or stop, a jump
// operation, a forced sync) and for at most one other step per syncInterval
// seconds, sends a back-dated start-of-move command when the character
// starts moving, and hands every command to the game session. One per world
// object, made by its component; main thread only.
#pragma once

#include "luabridge/HostObject.h"
#include "net/vexo/Command.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Transform.h"
#include "platform/engine/Vector3.h"

#include <cstdint>
#include <functional>

class KTObjectMoveSync : public HostObject
{
public:
    enum class JumpOp : std::int32_t
    {
        None = 0,
        JumpStart = 1,
        JumpLand = 2,
    };

    // The command's flags; the synchroniser sets START_MOVE, STARTJUMP,
    // JUMPING, JUMPLAND, STOP, WALK and DIR_DIFF, the rest belong to the
    // protocol.
    enum GP_MOVE_FLAG : std::uint16_t
    {
        GP_MOVE_NONE = 0,
        GP_MOVE_START_MOVE = 1,
        GP_MOVE_STARTJUMP = 4,
        GP_MOVE_JUMPING = 8,
        GP_MOVE_JUMPLAND = 16,
        GP_MOVE_NO_OPERATE = 32,
        GP_MOVE_NORMAL_SHIFT = 16,
        GP_MOVE_STOP = 64,
        GP_MOVE_WALK = 128,
        GP_MOVE_POS_NOTIFY = 256,
        GP_MOVE_RUN = 512,
        GP_MOVE_KNOCKBACK = 1024,
        GP_MOVE_DIR_DIFF = 2048,
        GP_MOVE_SHIFT_LEFT = 4096,
        GP_MOVE_EXTRA_SYNCPOS = 8192,
        GP_MOVE_SHIFT_RIGHT = 16384,
    };

    // Where the commands go: the game session unless a test watches them.
    using CommandSink = std::function<void(const VEXO::PlayerMove&)>;

    // The synchroniser of the object whose transform this is.
    explicit KTObjectMoveSync(Ostrel::Transform* transform);

    // ---- Bound to Lua ----
    // A step at the current local position, no jump operation, no direction.
    void SyncMove(bool isMoving, float moveSpeed);
    // A step at pos with the given 16-bit move direction; a jump start or
    // landing first sets or clears the jumping state.
    void SyncMoveEx(bool isMoving, float moveSpeed, JumpOp jumpOp, Ostrel::Vector3 pos, std::int32_t movedir);
    // The last reported state now, past the throttle; once per game time.
    void ForceSyncMove();
    // After the server placed the host: pos is the last sent and reported
    // position, standing, sent now. Sends nothing.
    void Calibrate(Ostrel::Vector3 pos);
    static float GetSyncInterval() { return m_syncInterval; }
    static void SetSyncInterval(float seconds) { m_syncInterval = seconds; }
    static void ClearStaticState() { m_syncInterval = kDefaultSyncInterval; }

    // ---- Host side ----
    // The send step: fills a player_move, hands it on, and records the sync
    // time, position and moving flag as the last sent ones.
    void SendMoveCmd(bool isMoving, const Ostrel::Vector3& pos, std::uint16_t movedir, std::uint16_t facedir,
                     float moveSpeed, std::uint16_t extraMoveFlags, float usedTime, float syncTime);
    // The command SendMoveCmd sends: the walk or stop flag, the direction
    // flag when the 16-bit directions differ by 4 or more, the used time in
    // milliseconds rounded up and held at 0..999, the speed in 8.8 fixed
    // point held at 0..65535 (NaN gives 0 for both).
    static VEXO::PlayerMove MakeMoveCmd(bool isMoving, const Ostrel::Vector3& pos, std::uint16_t movedir,
                                        std::uint16_t facedir, float moveSpeed, std::uint16_t extraMoveFlags,
                                        float usedTime);
    // An empty sink restores the game session.
    static void SetCommandSink(CommandSink sink);

    const HostType& GetHostType() const override;

    static constexpr float kDefaultSyncInterval = 0.4f;

private:
    void Step(bool isMoving, float moveSpeed, JumpOp jumpOp, const Ostrel::Vector3& pos, bool hasDir,
              std::uint16_t movedir);
    void BackfillStartOfMove(bool isMoving);
    void SendDecision(float time, const Ostrel::Vector3& pos, bool hasDir, std::uint16_t movedir,
                      bool isMoving, bool sentMoving, float moveSpeed, JumpOp jumpOp, bool forced);
    std::uint16_t LocalForwardDir() const;
    static bool ClientMoves();

    bool m_isJumping = false;
    Ostrel::Handle<Ostrel::Transform> m_transform;
    float m_lastMove_frameCount = -1;
    bool m_lastMove_isMoving = false;
    JumpOp m_lastMove_jumpOp = JumpOp::None;
    float m_lastMove_moveSpeed = 0;
    Ostrel::Vector3 m_lastMove_pos;
    float m_lastSync_time = -3.4028235e38f;
    Ostrel::Vector3 m_lastSync_pos;
    bool m_lastSync_isMoving = false;

    static inline float m_syncInterval = kDefaultSyncInterval;
};

KT_HOST_TYPE(KTObjectMoveSync);
