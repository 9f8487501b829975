// Debug texts: scene-object paths (nesting, the scene prefix with two
// scenes, a destroyed object), trees to each depth, collections with a null
// element, and the weak list (each live object once, collected ones gone,
// use from several threads).
#include "host/OstrelDebugHelper.h"

#include "luabridge/CoreHostTypes.h"
#include "luabridge/EngineHostTypes.h"

#include "platform/engine/EngineFixture.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Transform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using OstrelDebugHelperTest = EngineTesting::EngineFixture;

// The tests build small hierarchies and lists of host values and compare the helper's texts with
// exact strings. Paths are read from the root down to the object, and trees from an object down to
// its children, so this function, which hangs a new object under a parent, sets up both. The weak
// list is shared by the whole process and keeps its entries between tests; the tests on it take
// its size first and check only what they add. They also control who still owns an object, as that
// decides whether the list gives it back.
Ostrel::SceneObject* Child(Ostrel::SceneObject* parent, const std::string& name)
{
    Ostrel::SceneObject* obj = Ostrel::SceneObject::Create(name);
    obj->GetTransform()->SetParent(parent->GetTransform());
    return obj;
}

TEST_F(OstrelDebugHelperTest, PathOfNestedObjects)
{
    Ostrel::SceneObject* player = Ostrel::SceneObject::Create("Player");
    Ostrel::SceneObject* hand = Child(Child(player, "Body"), "Hand");
    EXPECT_EQ(OstrelDebugHelper::FormatSceneObjectPath(player), "Player");
    EXPECT_EQ(OstrelDebugHelper::FormatSceneObjectPath(hand), "Player/Body/Hand");

    Ostrel::Scenes::LoadScene("Second", Ostrel::LoadSceneMode::Additive);
    // The prefix is the name of the scene that holds the object, not of the one just loaded. It
    // appears once two scenes are loaded, as a path alone could then fit objects in both.
    const std::string scene = player->GetScene()->Name();
    EXPECT_EQ(OstrelDebugHelper::FormatSceneObjectPath(player), scene + "::Player");
    EXPECT_EQ(OstrelDebugHelper::FormatSceneObjectPath(hand), scene + "::Player/Body/Hand");
}

TEST_F(OstrelDebugHelperTest, DestroyedOrNullObjectFails)
{
    Ostrel::SceneObject* obj = Ostrel::SceneObject::Create("Gone");
    // The handle is made while the object is alive; after the destruction it is what lets the
    // helper notice that the object is gone. A null pointer ends in the same error.
    Ostrel::Handle<Ostrel::SceneObject> handle(obj);
    Ostrel::Object::DestroyImmediate(obj);
    EXPECT_THROW(OstrelDebugHelper::FormatSceneObjectPath(handle), Ostrel::DestroyedObjectError);
    EXPECT_THROW(OstrelDebugHelper::FormatSceneObjectPath(nullptr), Ostrel::DestroyedObjectError);
}

TEST_F(OstrelDebugHelperTest, TreesToEachDepth)
{
    Ostrel::SceneObject* player = Ostrel::SceneObject::Create("Player");
    Ostrel::SceneObject* body = Child(player, "Body");
    Ostrel::SceneObject* hand = Child(body, "Hand");
    Child(player, "Cape");
    // The children exist already and move along, so Body and Cape show the same position as
    // Player.
    player->GetTransform()->SetPosition(Ostrel::Vector3(1.0f, 0.5f, -3.24f));
    // Sets the position in the world, so the parent's offset does not show in the text. One
    // decimal is kept: 2.06 becomes 2.1, and -3.24 above becomes -3.2.
    hand->GetTransform()->SetPosition(Ostrel::Vector3(2.06f, 0.0f, 0.0f));
    const std::string top = "Player (1.0, 0.5, -3.2)\n";
    const std::string level1 = "  Body (1.0, 0.5, -3.2)\n";
    const std::string handLine = "    Hand (2.1, 0.0, 0.0)\n";
    const std::string cape = "  Cape (1.0, 0.5, -3.2)\n";
    struct Case
    {
        int maxDepth;
        std::string tree;
    };
    // Depth 0 is the object alone, and -1 sets no limit. Children follow their parent directly, so
    // Hand stands before Cape although it lies deeper.
    const Case cases[] = {
        {0, top},
        {1, top + level1 + cape},
        {2, top + level1 + handLine + cape},
        {-1, top + level1 + handLine + cape},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OstrelDebugHelper::FormatSceneObjectTree(player, c.maxDepth), c.tree) << c.maxDepth;
    EXPECT_EQ(OstrelDebugHelper::FormatSceneObjectTree(nullptr), "(null)\n");
}

TEST_F(OstrelDebugHelperTest, DeepHierarchiesNeedNoDeepStack)
{
    Ostrel::SceneObject* root = Ostrel::SceneObject::Create("n");
    Ostrel::SceneObject* leaf = root;
    // Makes one chain of 5001 objects, deep enough to strain a formatter that calls itself for
    // each level.
    for (int i = 0; i < 5000; ++i)
    {
        Ostrel::SceneObject* next = Ostrel::SceneObject::Create("n");
        next->GetTransform()->SetParent(leaf->GetTransform(), false);
        leaf = next;
    }
    // 5001 names of one letter and the 5000 slashes between them make 10001 characters.
    EXPECT_EQ(OstrelDebugHelper::FormatSceneObjectPath(leaf).size(), 2u * 5001u - 1u);
    // Each line is "n (0.0, 0.0, 0.0)" and a line end, 18 characters. The indent is two spaces per
    // level, and the sum over levels 0 to 5000 is 5000 * 5001.
    EXPECT_EQ(OstrelDebugHelper::FormatSceneObjectTree(root).size(), 5001u * 18u + 5000u * 5001u);
    EXPECT_EQ(OstrelDebugHelper::FormatSceneObjectTree(root, 1), "n (0.0, 0.0, 0.0)\n  n (0.0, 0.0, 0.0)\n");
}

TEST_F(OstrelDebugHelperTest, CollectionsAndTheirNullElement)
{
    Ostrel::SceneObject* obj = Ostrel::SceneObject::Create("Thing");
    // One element of each kind: a whole double is printed without decimals (3.0 gives "3"), a
    // boolean as "True", an engine object with its type, and a boxed integer as its number.
    const HostList items = {HostValue(MakeKTString("text")),
                            HostValue(2.5),
                            HostValue(3.0),
                            HostValue(true),
                            HostValue(ObjectRef(obj)),
                            HostValue::Box(std::int64_t{7})};
    EXPECT_EQ(OstrelDebugHelper::FormatCollection(items),
              "text\n2.5\n3\nTrue\nThing (Ostrel.SceneObject)\n7\n");
    EXPECT_EQ(OstrelDebugHelper::FormatCollection({}), "");
    // One null element fails the whole call, even after an element that could be printed.
    EXPECT_THROW(OstrelDebugHelper::FormatCollection({HostValue(1.0), HostValue()}), std::invalid_argument);
}

TEST_F(OstrelDebugHelperTest, WeakListGivesEachLiveObjectOnce)
{
    // Other tests may have left live objects in the list, so all the sizes below are relative to
    // this one.
    const std::size_t before = OstrelDebugHelper::GetAllWeakLiveObjs().size();
    Ostrel::SceneObject* kept = Ostrel::SceneObject::Create("Kept");
    Ostrel::SceneObject* gone = Ostrel::SceneObject::Create("Gone");
    auto host = std::make_shared<Boxed<Ostrel::Vector3>>(Ostrel::Vector3(1.0f, 2.0f, 3.0f));
    OstrelDebugHelper::AddWeakReference(HostValue(ObjectRef(kept)));
    OstrelDebugHelper::AddWeakReference(HostValue(ObjectRef(gone)));
    // The same object a second time: it is logged again but must not get a second entry.
    OstrelDebugHelper::AddWeakReference(HostValue(ObjectRef(kept)));
    OstrelDebugHelper::AddWeakReference(HostValue(ObjectRef(host)));
    // A number and an empty value are logged like the rest but add no entry, so six calls leave
    // three objects.
    OstrelDebugHelper::AddWeakReference(HostValue(4.0));
    OstrelDebugHelper::AddWeakReference(HostValue());
    ASSERT_GE(m_logs.size(), 1u);
    EXPECT_EQ(m_logs.front().condition, "AddWeakReference: Kept (Ostrel.SceneObject)");
    EXPECT_EQ(m_logs.back().condition, "AddWeakReference: ");

    HostList live = OstrelDebugHelper::GetAllWeakLiveObjs();
    ASSERT_EQ(live.size(), before + 3);
    // The new entries follow the older ones in the order they were added, so they can be read by
    // position.
    EXPECT_EQ(live[before].TryGet<ObjectRef>()->GetEngineObject(), kept);
    EXPECT_EQ(live[before + 1].TryGet<ObjectRef>()->GetEngineObject(), gone);
    EXPECT_EQ(live[before + 2].TryGet<ObjectRef>()->GetHostObject(), host);

    Ostrel::Object::DestroyImmediate(gone);
    // The fetched list refers to the host object too, so it is emptied along with the test's own
    // pointer; otherwise the object would stay alive and still be listed.
    live.clear();
    host.reset();
    live = OstrelDebugHelper::GetAllWeakLiveObjs();
    // The destroyed engine object and the released host object are both gone, which leaves Kept as
    // the only new entry.
    ASSERT_EQ(live.size(), before + 1);
    EXPECT_EQ(live[before].TryGet<ObjectRef>()->GetEngineObject(), kept);
}

TEST_F(OstrelDebugHelperTest, WeakListFromSeveralThreads)
{
    // Keeps the four objects alive to the end of the test, so none can drop out of the weak list
    // before the last count.
    std::vector<std::shared_ptr<Boxed<std::int32_t>>> objects;
    for (int i = 0; i < 4; ++i)
        objects.push_back(std::make_shared<Boxed<std::int32_t>>(i));
    const std::size_t before = OstrelDebugHelper::GetAllWeakLiveObjs().size();
    std::vector<std::thread> threads;
    for (const auto& object : objects)
        threads.emplace_back(
            [object]
            {
                // Adding and listing alternate on four threads, so additions meet listings in
                // progress. The 200 additions concern four objects, and each may appear once.
                for (int i = 0; i < 50; ++i)
                {
                    OstrelDebugHelper::AddWeakReference(HostValue(ObjectRef(object)));
                    (void)OstrelDebugHelper::GetAllWeakLiveObjs();
                }
            });
    // The final count is taken after all threads have ended, so no addition can still be missing
    // from it.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(OstrelDebugHelper::GetAllWeakLiveObjs().size(), before + objects.size());
}

} // namespace
