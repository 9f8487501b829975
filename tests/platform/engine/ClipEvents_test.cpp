// Clip events: which events a step passes (loops, the clip's end, a zero
// step), their delivery by method name to the object's receivers with the
// warnings, and both players firing them.
#include "EngineFixture.h"

#include "platform/engine/Animation.h"
#include "platform/engine/Animator.h"
#include "platform/engine/AnimatorController.h"
#include "platform/engine/AssetStore.h"
#include "platform/engine/Assets.h"
#include "platform/engine/ClipEvents.h"
#include "platform/engine/MessageDelivery.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Ostrel;
using namespace EngineTesting;

namespace
{

// Takes "Hit" and "Step"; "Hit" with the text "die" destroys the object.
class EventListener : public Behaviour, public MessageReceiver
{
public:
    // Each entry is "method:text", in the order of delivery.
    std::vector<std::string> heard;

    // The return value tells the sender whether the message was taken; false for an unknown name
    // is what lets an event count as having no receiver.
    bool ReceiveMessage(const std::string& method, const std::string& text) override
    {
        if (method != "Hit" && method != "Step")
            return false;
        heard.push_back(method + ":" + text);
        // This destroys the object from inside its own callback, so the message is recorded first
        // and nothing but a constant return follows; no member may be touched after it.
        if (text == "die")
            Object::DestroyImmediate(GetSceneObject());
        return true;
    }
};

class ClipEventsTest : public EngineFixture
{
protected:
    // A clip of 1 s with Hit(a) at 0, Step(b) at 0.5 and Hit(end) at 1.
    AnimationClip* MakeClip(WrapMode wrap = WrapMode::Default)
    {
        AnimationClip* clip =
            AssetStore::Instance().Adopt(std::make_unique<AnimationClip>("swing", 1.0f, wrap));
        // Added out of time order on purpose: the expected lists below are in time order, so
        // delivery cannot depend on the order of adding.
        clip->AddEvent({1.0f, "Hit", "end"});
        clip->AddEvent({0.0f, "Hit", "a"});
        clip->AddEvent({0.5f, "Step", "b"});
        return clip;
    }

    // Matches on a part of the text and counts warnings only, so an error with the same words does
    // not raise the number.
    int Warnings(const std::string& part) const
    {
        int n = 0;
        for (const LoggedMessage& m : m_logs)
            n += m.type == LogType::Warning && m.condition.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
};

TEST_F(ClipEventsTest, StepsPassTheEventsInTheirWindow)
{
    struct Case
    {
        float from;
        float to;
        std::vector<std::string> heard;
    };
    // The window takes its start and leaves out its end, except that the clip's own end is taken:
    // 0.6 to 1.0 gives "Hit:end". From 0.4 to 2.6 the events fall at 0.5 (b), 1.0 (end, then a),
    // 1.5 (b), 2.0 (a) and 2.5 (b), with "Hit:end" expected at 1.0 alone. A window that is empty
    // or runs backwards gives nothing.
    const Case cases[] = {
        {0.0f, 0.4f, {"Hit:a"}},
        {0.0f, 0.5f, {"Hit:a"}}, // the window's end is not in it
        {0.4f, 0.6f, {"Step:b"}},
        {0.6f, 1.0f, {"Hit:end"}},
        {0.5f, 1.5f, {"Step:b", "Hit:end", "Hit:a"}}, // the end before the next loop
        {0.4f, 2.6f, {"Step:b", "Hit:end", "Hit:a", "Step:b", "Hit:a", "Step:b"}},
        {0.3f, 0.3f, {}},
        {0.6f, 0.3f, {}},
    };
    AnimationClip* clip = MakeClip();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        // A new listener for each case starts with an empty list, so no case sees the events of
        // the one before.
        auto* listener = SceneObject::Create("Hero")->AddComponent<EventListener>();
        ClipEvents::Fire(*listener->GetSceneObject(), *clip, c.from, c.to);
        EXPECT_EQ(listener->heard, c.heard);
    }
}

TEST_F(ClipEventsTest, EventsNobodyTakesWarnAndADestroyedObjectStopsTheRest)
{
    AnimationClip* clip = MakeClip();
    clip->AddEvent({0.2f, "", "x"});
    clip->AddEvent({0.3f, "Missing", "y"});
    auto* listener = SceneObject::Create("Hero")->AddComponent<EventListener>();
    m_logs.clear();
    // The window from 0.1 to 0.4 leaves out the clip's own events at 0, 0.5 and 1, so just the two
    // added ones at 0.2 and 0.3 are passed, each with its own kind of warning.
    ClipEvents::Fire(*listener->GetSceneObject(), *clip, 0.1f, 0.4f);
    EXPECT_TRUE(listener->heard.empty());
    EXPECT_EQ(Warnings("has no function name"), 1);
    EXPECT_EQ(Warnings("AnimationEvent 'Missing' on animated object 'Hero' has no receiver"), 1);

    AnimationClip* deadly = AssetStore::Instance().Adopt(std::make_unique<AnimationClip>("die", 1.0f));
    deadly->AddEvent({0.1f, "Hit", "die"});
    deadly->AddEvent({0.2f, "Hit", "after"});
    SceneObject* victim = SceneObject::Create("Victim");
    victim->AddComponent<EventListener>();
    m_logs.clear();
    ClipEvents::Fire(*victim, *deadly, 0.0f, 0.5f);
    // The victim is gone after the event at 0.1, so its list cannot be read. The absence of
    // warnings is the evidence instead: had the event at 0.2 still been sent, it would have found
    // no receiver and warned.
    EXPECT_EQ(Warnings("AnimationEvent"), 0);
}

TEST_F(ClipEventsTest, BothPlayersFireTheEventsOfTheirPlayingClips)
{
    AnimationClip* clip = MakeClip(WrapMode::Loop);
    {
        SceneObject* obj = SceneObject::Create("Legacy");
        auto* listener = obj->AddComponent<EventListener>();
        auto* animation = obj->AddComponent<Animation>();
        animation->AddClip(clip, "swing");
        ASSERT_TRUE(animation->Play("swing"));
        // One step from 0 to 0.6 passes the events at 0 and 0.5 and stops short of the end.
        animation->Sample(0.6f);
        EXPECT_EQ(listener->heard, (std::vector<std::string>{"Hit:a", "Step:b"}));
        animation->Stop();
        animation->Sample(1.0f);
        EXPECT_EQ(listener->heard.size(), 2u); // a stopped state fires nothing
    }
    {
        AnimatorLayerDefinition layer{"Base Layer", 1.0f, {}};
        layer.states.push_back({"Swing", "", 0.0f, true, 1.0f, "", Handle<AnimationClip>(clip), {}});
        SceneObject* obj = SceneObject::Create("Engine");
        auto* listener = obj->AddComponent<EventListener>();
        auto* animator = obj->AddComponent<Animator>();
        animator->SetRuntimeAnimatorController(AnimatorController::Create("Swinger", {}, {layer}));
        // A step of zero length is an empty window, so even the event at time 0 waits for the next
        // update.
        animator->Update(0.0f);
        EXPECT_TRUE(listener->heard.empty());
        animator->Update(0.6f);
        // The first step covers 0 to 0.6 (a, b), the second 0.6 to 1.2, which crosses the end at
        // 1.0 and so gives "Hit:end" and then the next loop's "Hit:a".
        animator->Update(0.6f);
        EXPECT_EQ(listener->heard, (std::vector<std::string>{"Hit:a", "Step:b", "Hit:end", "Hit:a"}));
    }
}

} // namespace
