// Lifecycle callbacks of behaviours across activation, deactivation,
// disabling and destruction, and the hierarchy and pause messages.
#include "EngineFixture.h"

#include "platform/engine/Transform.h"

#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace Ostrel;
using namespace EngineTesting;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{

// Drives behaviours through activation, disabling, reparenting, pausing and destruction, and
// compares the order of their callbacks. Recorder and ChildWatcher append to one shared event
// list, and TakeEvents returns that list and empties it, so each expectation covers only what
// happened since the previous call. Hooks on the behaviours let a test destroy or add objects from
// inside a callback.
class LifecycleTest : public EngineFixture
{
};

// Records its tag on a children change and runs its hook.
class ChildWatcher : public Behaviour
{
public:
    std::string tag;
    std::function<void()> onChange;

protected:
    void OnTransformChildrenChanged() override
    {
        // Recorded before the hook runs, so the list shows the call even if the hook destroys or
        // deactivates something.
        Events().push_back(tag);
        if (onChange)
            onChange();
    }
};

TEST_F(LifecycleTest, AwakeWaitsForTheFirstActivationAndEnableFollowsActivity)
{
    SceneObject* parent = SceneObject::Create("Parent");
    // The parent is inactive before the recorder is added below it, so the recorder has not been
    // active yet and gets no Awake.
    parent->SetActive(false);
    SceneObject* child = SceneObject::Create("Child");
    child->GetTransform()->SetParent(parent->GetTransform());
    child->AddComponent<Recorder>();
    EXPECT_THAT(TakeEvents(), IsEmpty());

    parent->SetActive(true);
    EXPECT_THAT(TakeEvents(), ElementsAre("Child.Awake", "Child.OnEnable"));
    parent->SetActive(false);
    EXPECT_THAT(TakeEvents(), ElementsAre("Child.OnDisable(ObjectDeactivated)"));
    parent->SetActive(true);
    // Awake comes once in a lifetime; later activations bring only OnEnable.
    EXPECT_THAT(TakeEvents(), ElementsAre("Child.OnEnable"));
}

TEST_F(LifecycleTest, OnDisableTellsWhyAndComesOnceAtMost)
{
    Recorder* r = MakeRecorder("R");
    // Drops the events of the creation itself.
    TakeEvents();

    r->SetEnabled(false);
    EXPECT_THAT(TakeEvents(), ElementsAre("R.OnDisable(ComponentDisabled)"));
    r->GetSceneObject()->SetActive(false); // already disabled
    EXPECT_THAT(TakeEvents(), IsEmpty());
    // OnEnable needs both the component enabled and its object active; it comes when the second of
    // the two becomes true, whichever that is.
    r->SetEnabled(true); // still inactive
    EXPECT_THAT(TakeEvents(), IsEmpty());
    r->GetSceneObject()->SetActive(true);
    EXPECT_THAT(TakeEvents(), ElementsAre("R.OnEnable"));
    EXPECT_TRUE(r->IsActiveAndEnabled());

    Object::DestroyImmediate(r);
    EXPECT_THAT(TakeEvents(), ElementsAre("R.OnDisable(Destroyed)", "R.OnDestroy"));
}

TEST_F(LifecycleTest, AMarkedObjectGetsNoFurtherFrameCallbacks)
{
    // The order of -1 puts Killer before behaviours of the default order, so its Start runs first
    // in the frame.
    Recorder* killer = SceneObject::Create("Killer")->AddComponent<OrderedRecorder<-1>>();
    Recorder* target = MakeRecorder("Target");
    SceneObject* targetChild = SceneObject::Create("TargetChild");
    targetChild->GetTransform()->SetParent(target->GetTransform());
    targetChild->AddComponent<Recorder>();
    // Marked before the others' Start: they get neither it nor any update.
    killer->onStart = [target](Recorder&) { Object::Destroy(target->GetSceneObject()); };
    TakeEvents();

    RunFrames(1);
    // The destruction waits until the frame's updates are over. Then OnDisable goes through the
    // whole subtree, parent before child, before the first OnDestroy.
    EXPECT_THAT(TakeEvents(), ElementsAre("Killer.Start", "Killer.Update", "Killer.LateUpdate",
                                          "Target.OnDisable(Destroyed)", "TargetChild.OnDisable(Destroyed)",
                                          "Target.OnDestroy", "TargetChild.OnDestroy"));
    EXPECT_EQ(SceneObject::Find("TargetChild"), nullptr);
}

TEST_F(LifecycleTest, DestroyingASceneObjectTakesItsComponentsAndChildren)
{
    SceneObject* holder = SceneObject::Create("Holder");
    holder->AddComponent<Recorder>();
    SceneObject* parent = SceneObject::Create("Parent");
    parent->GetTransform()->SetParent(holder->GetTransform());
    parent->AddComponent<Recorder>();
    SceneObject* child = SceneObject::Create("Child");
    child->GetTransform()->SetParent(parent->GetTransform());
    // Deactivated before its recorder is added, so that recorder never receives Awake.
    child->SetActive(false);
    const Handle<Recorder> neverAwake(child->AddComponent<Recorder>());
    const Handle<SceneObject> childHandle(child);
    TakeEvents();

    Object::DestroyImmediate(parent);
    // The inactive child's behaviour never woke, so it gets no OnDestroy.
    EXPECT_THAT(TakeEvents(),
                ElementsAre("Parent.OnDisable(Destroyed)", "Parent.OnDestroy", "Holder.ChildrenChanged"));
    // The child goes with its parent although it was inactive, and its handles are cleared without
    // any callback.
    EXPECT_FALSE(childHandle);
    EXPECT_FALSE(neverAwake);
    EXPECT_EQ(holder->GetTransform()->ChildCount(), 0);
}

TEST_F(LifecycleTest, ObjectsBeingDestroyedTakeNoComponentsOrNewParents)
{
    Recorder* r = MakeRecorder("R");
    SceneObject* other = SceneObject::Create("Other");
    // Starts as true so that the later false proves the hook ran and AddComponent returned null.
    bool added = true;
    r->onDestroy = [&added, other](Recorder& self)
    {
        added = self.GetSceneObject()->AddComponent<Recorder>() != nullptr;
        other->GetTransform()->SetParent(self.GetTransform());
    };
    Object::DestroyImmediate(r->GetSceneObject());
    EXPECT_FALSE(added);
    EXPECT_EQ(other->GetTransform()->Parent(), nullptr);
    // The two refused calls together leave a single error in the log.
    ASSERT_EQ(m_logs.size(), 1u);
    EXPECT_EQ(m_logs[0].type, LogType::Error);
}

TEST_F(LifecycleTest, ABehaviourCanDestroyItselfInsideItsOwnUpdate)
{
    Recorder* r = MakeRecorder("R");
    std::string nameAfter;
    r->onUpdate = [&nameAfter](Recorder& self)
    {
        // The callbacks run inside this call, but the memory is kept, so the running method can
        // still finish.
        Object::DestroyImmediate(&self);
        nameAfter = self.Name(); // the memory lives until the frame ends
    };
    TakeEvents();
    // The second frame shows that no update follows; LateUpdate of the first frame is skipped too.
    RunFrames(2);
    EXPECT_THAT(TakeEvents(), ElementsAre("R.Start", "R.Update", "R.OnDisable(Destroyed)", "R.OnDestroy"));
    EXPECT_EQ(nameAfter, "R");
}

TEST_F(LifecycleTest, ParentChangesReachTheMovedSubtreeAndBothParents)
{
    SceneObject* oldParent = SceneObject::Create("Old");
    oldParent->AddComponent<Recorder>();
    SceneObject* newParent = SceneObject::Create("New");
    newParent->AddComponent<Recorder>();
    SceneObject* moved = SceneObject::Create("Moved");
    moved->GetTransform()->SetParent(oldParent->GetTransform());
    moved->AddComponent<Recorder>();
    SceneObject* below = SceneObject::Create("Below");
    below->GetTransform()->SetParent(moved->GetTransform());
    below->AddComponent<Recorder>();
    TakeEvents();

    // The moved subtree hears first, from the top down, then the parent it left and last the
    // parent it joined.
    moved->GetTransform()->SetParent(newParent->GetTransform());
    EXPECT_THAT(TakeEvents(), ElementsAre("Moved.ParentChanged", "Below.ParentChanged", "Old.ChildrenChanged",
                                          "New.ChildrenChanged"));

    newParent->SetActive(false);
    TakeEvents();
    moved->GetTransform()->SetParent(nullptr); // leaves the inactive parent: becomes active
    // Activity is settled before the parent change is announced. Old no longer has this child and
    // New is inactive, so neither reports a children change.
    EXPECT_THAT(TakeEvents(), ElementsAre("Moved.OnEnable", "Below.OnEnable", "Moved.ParentChanged",
                                          "Below.ParentChanged"));
}

TEST_F(LifecycleTest, PauseReachesBehavioursOnActiveObjectsWhenTheStateChanges)
{
    Recorder* disabled = MakeRecorder("Disabled");
    // Pause depends on the object being active and not on the component being enabled, so this one
    // is still told.
    disabled->SetEnabled(false);
    MakeRecorder("Inactive")->GetSceneObject()->SetActive(false);
    MakeRecorder("Active");
    TakeEvents();

    Application::SetPaused(true);
    // Repeating the current state sends nothing.
    Application::SetPaused(true);
    Application::SetPaused(false);
    EXPECT_THAT(TakeEvents(), ElementsAre("Disabled.Pause(true)", "Active.Pause(true)",
                                          "Disabled.Pause(false)", "Active.Pause(false)"));
    EXPECT_FALSE(Application::IsPaused());
}

// The watchers of a parent are listed before the first one is called: what
// the first one's callback does to the others is seen, a watcher added by it
// waits for the next change.
TEST_F(LifecycleTest, ChildrenChangedListsTheWatchersBeforeTheFirstCall)
{
    struct Case
    {
        const char* what;
        // Run once, from inside the callback of watcher A.
        std::function<void(SceneObject* parent, ChildWatcher* second)> firstDoes;
        // The tags in the order in which the watchers were called. Destroying B leaves A and C,
        // and deactivating the parent stops everything after A.
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"nothing", [](SceneObject*, ChildWatcher*) {}, {"A", "B", "C"}},
        {"destroys the second",
         [](SceneObject*, ChildWatcher* second) { Object::DestroyImmediate(second); },
         {"A", "C"}},
        {"adds a watcher",
         [](SceneObject* parent, ChildWatcher*) { parent->AddComponent<ChildWatcher>()->tag = "D"; },
         {"A", "B", "C"}},
        {"deactivates the parent",
         [](SceneObject* parent, ChildWatcher*) { parent->SetActive(false); },
         {"A"}},
    };
    for (const Case& c : cases)
    {
        SceneObject* parent = SceneObject::Create("Parent");
        std::vector<ChildWatcher*> watchers;
        // Watchers are called in the order they were added, so A, whose hook does the work, comes
        // first.
        for (const char* tag : {"A", "B", "C"})
        {
            watchers.push_back(parent->AddComponent<ChildWatcher>());
            watchers.back()->tag = tag;
        }
        ChildWatcher* second = watchers[1];
        bool done = false;
        // References to c and done are captured, so the hook is valid only within this pass of the
        // loop.
        watchers[0]->onChange = [&c, &done, parent, second]
        {
            // The exchange sets the flag and returns its old value, so the action happens on the
            // first change only, even if A is called again.
            if (!std::exchange(done, true))
                c.firstDoes(parent, second);
        };
        // Giving the parent a child is the change that notifies the watchers.
        SceneObject::Create("Child")->GetTransform()->SetParent(parent->GetTransform());
        EXPECT_EQ(TakeEvents(), c.expected) << c.what;
        // Removes this case's watchers before the next case builds its own.
        Object::DestroyImmediate(parent);
    }
}

} // namespace
