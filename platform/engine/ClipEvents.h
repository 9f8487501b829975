// ClipEvents: the events a playing clip passes in one step of a player (the
// clip player Animation or the engine Animator), delivered by method name to
// the enabled MessageReceiver components of the animated object
// (MessageDelivery::Deliver). Runs in the frame's animation step.
#pragma once

#include "platform/engine/Assets.h"
#include "platform/engine/Handle.h"

#include <vector>

namespace Ostrel
{

class SceneObject;

// One clip's run in a step: from and to in seconds, unwrapped.
struct ClipPass
{
    Handle<AnimationClip> clip;
    float from = 0.0f;
    float to = 0.0f;
};

class ClipEvents
{
public:
    // The clip's time ran from fromTime to toTime seconds (unwrapped: a
    // looping clip counts on past its length). An event at time t < length
    // fires for every loop k with fromTime <= t + k * length < toTime; an
    // event at or past the clip's end fires once when fromTime < t <=
    // toTime. They fire in the order of their times (at one time, the
    // clip's end before the next loop's start). An event without a method name, or one that no receiver has,
    // logs a warning. Receivers may change or destroy anything: the events
    // are collected first and the delivery stops when target goes.
    static void Fire(SceneObject& target, const AnimationClip& clip, float fromTime, float toTime);
    // Fire for each pass in order, while target lives.
    static void FireAll(SceneObject& target, const std::vector<ClipPass>& passes);
};

} // namespace Ostrel
