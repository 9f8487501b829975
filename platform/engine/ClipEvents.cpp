// Finding the events a clip passed in a step and delivering them.
#include "platform/engine/ClipEvents.h"

#include "platform/engine/Assets.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Handle.h"
#include "platform/engine/MessageDelivery.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ScratchList.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

namespace Ostrel
{

namespace
{

struct Due
{
    double at;
    int rank;
    std::size_t index;
};

// Every time an event at t (< length) falls in [from, to).
void AddPasses(float t, float length, float from, float to, std::size_t index, std::vector<Due>& due)
{
    if (length <= 0.0f)
    {
        if (from <= t && t < to)
            due.push_back(Due{t, 1, index});
        return;
    }
    // The first loop k with t + k * length >= from, then each further one.
    const double k = std::max(0.0, std::ceil((static_cast<double>(from) - t) / length));
    for (double at = t + k * length; at < to; at += length)
        due.push_back(Due{at, 1, index});
}

} // namespace

void ClipEvents::Fire(SceneObject& target, const AnimationClip& clip, float fromTime, float toTime)
{
    if (clip.Events().empty() || !(toTime > fromTime))
        return;
    const float length = clip.Length();
    // By index (a receiver may add events to the clip), in the order of
    // their times; at one time an event at the clip's end comes before the
    // next loop's.
    ScratchList<Due> due;
    for (std::size_t index = 0; index < clip.Events().size(); ++index)
    {
        const float t = clip.Events()[index].time;
        if (t >= length)
        {
            if (fromTime < t && t <= toTime)
                due->push_back(Due{t, 0, index});
            continue;
        }
        AddPasses(t, length, fromTime, toTime, index, *due);
    }
    std::stable_sort(due->begin(), due->end(),
                     [](const Due& a, const Due& b)
                     { return a.at < b.at || (a.at == b.at && a.rank < b.rank); });
    // The clip is an engine asset held by its player; each event is copied
    // before its delivery in case a receiver lets the clip go.
    const Handle<SceneObject> object(&target);
    const Handle<AnimationClip> clipHandle(const_cast<AnimationClip*>(&clip));
    for (const Due& entry : *due)
    {
        const std::size_t index = entry.index;
        if (!object || !clipHandle || index >= clip.Events().size())
            return;
        const std::string method = clip.Events()[index].functionName;
        const std::string text = clip.Events()[index].stringParameter;
        if (method.empty())
        {
            EngineLog::LogWarning("AnimationEvent has no function name specified on object " + target.Name());
            continue;
        }
        if (!MessageDelivery::Deliver(target, method, text) && object)
            EngineLog::LogWarning("AnimationEvent '" + method + "' on animated object '" + target.Name() +
                                  "' has no receiver");
    }
}

void ClipEvents::FireAll(SceneObject& target, const std::vector<ClipPass>& passes)
{
    const Handle<SceneObject> object(&target);
    for (const ClipPass& pass : passes)
    {
        if (!object)
            return;
        if (const AnimationClip* clip = pass.clip.Get())
            Fire(target, *clip, pass.from, pass.to);
    }
}

} // namespace Ostrel
