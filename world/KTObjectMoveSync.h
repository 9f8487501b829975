// KTObjectMoveSync: the movement synchronisation of the host's own world
// object. For now its least form: the movement command sent to the game
// server and the last synchronised time, position and moving state. Main
// thread only.
#pragma once

#include "net/vexo/Command.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Vector3.h"

#include <cstdint>

class KTObjectMoveSync : public Ostrel::Behaviour
{
public:
    // Sends a player_move with the position, the directions (16-bit packed),
    // the speed (8.8 fixed point) and the used time (milliseconds, rounded
    // up, 0..999); the face direction goes along when the two directions
    // differ by more than 3. Then records the sync.
    void SendMoveCmd(bool isMoving, float x, float y, float z, int movedir, int facedir, float moveSpeed,
                     int extraMoveFlags, float usedTime, float syncTime);
    // The command SendMoveCmd sends for these values.
    static VEXO::PlayerMove MakeMoveCmd(bool isMoving, float x, float y, float z, int movedir, int facedir,
                                        float moveSpeed, int extraMoveFlags, float usedTime);

    float m_lastSyncTime = 0;
    Ostrel::Vector3 m_lastSyncPos;
    bool m_lastSyncMoving = false;
};
