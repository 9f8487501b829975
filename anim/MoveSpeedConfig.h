// The movement speeds of a model (world units per second), a plain record
// that model templates carry and the animation speed is chosen from.
#pragma once

struct MoveSpeedConfig
{
    float walkSpeed = 0.0F;
    float runSpeed = 0.0F;
    float sprintSpeed = 0.0F;
    // Kept for the scripts; the host reads nothing from it.
    bool bTuneAnimtionSpeed = false;
};
