// The tween library's enumerations: which drive moves a tween, on which
// update it moves, what a component does when its tween completes, and the
// ease set's methods.
#pragma once

#include <cstdint>

namespace TarlinAnimation::Core
{

enum class DriveEnum : std::int32_t
{
    Custom = 0, // the drive component given in the options
    Globa = 1,  // the shared drive
};

enum class UpdaterTypeEnum : std::int32_t
{
    Update = 0,         // every frame, scaled time
    FixedUpdate = 1,    // every fixed step
    Coroutine = 2,      // a routine resumed every frame, scaled time
    UnscaledUpdate = 3, // every frame, unscaled time
};

enum class TarlinEaseMethod : std::int32_t
{
    Linear = 0,
    Spring = 1,
    InBack = 2,
    OutBack = 3,
    InOutBack = 4,
    InQuad = 5,
    OutQuad = 6,
    InOutQuad = 7,
    InCubic = 8,
    OutCubic = 9,
    InOutCubic = 10,
    InQuart = 11,
    OutQuart = 12,
    InOutQuart = 13,
    InQuint = 14,
    OutQuint = 15,
    InOutQuint = 16,
    InSine = 17,
    OutSine = 18,
    InOutSine = 19,
    InExpo = 20,
    OutExpo = 21,
    InOutExpo = 22,
    InCirc = 23,
    OutCirc = 24,
    InOutCirc = 25,
    InBounce = 26,
    OutBounce = 27,
    InOutBounce = 28,
    InElastic = 29,
    OutElastic = 30,
    InOutElastic = 31,
};

} // namespace TarlinAnimation::Core

namespace TarlinAnimation
{

enum class PlayEndAction : std::int32_t
{
    None = 0,
    Disable = 1,
    Destory = 2,
    DestoryAnimation = 3,
    PlayAudio = 4,
};

} // namespace TarlinAnimation
