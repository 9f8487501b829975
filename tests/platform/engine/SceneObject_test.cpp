// Scene objects: find by path, scene loads with persistent objects, layers,
// component lookup and the rect-layout transform.
#include "EngineFixture.h"

#include "platform/engine/RectLayoutTransform.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Transform.h"

#include <gmock/gmock.h>

#include <map>
#include <stdexcept>
#include <string>

using namespace Ostrel;
using namespace EngineTesting;
using ::testing::ElementsAre;

namespace
{

class SceneObjectTest : public EngineFixture
{
protected:
    // Creates an object, hangs it under the parent if there is one and files it under the key.
    // Keys must differ within a test, as a repeated one replaces the earlier entry; names may
    // repeat, as "Canvas" does.
    SceneObject* Make(const std::string& key, const std::string& name, SceneObject* parent = nullptr)
    {
        SceneObject* obj = SceneObject::Create(name);
        if (parent != nullptr)
        {
            obj->GetTransform()->SetParent(parent->GetTransform(), false);
        }
        m_objects[key] = obj;
        return obj;
    }

    // Plain pointers for looking up expected results; the map does not own the objects.
    std::map<std::string, SceneObject*> m_objects;
};

struct FindCase
{
    // A leading slash ties the path to the root objects; without it the first name may match at
    // any depth.
    const char* path;
    const char* expected; // key of the object, or null
};

class SceneObjectFindTest : public SceneObjectTest, public ::testing::WithParamInterface<FindCase>
{
};

TEST_P(SceneObjectFindTest, FindsTheFirstActiveObjectOnThePath)
{
    Make("KTFunction", "KTFunction");
    SceneObject* ui = Make("UI", "UI");
    // The inner Make runs first as an argument, so the canvas exists before its panel is attached.
    Make("UI/Panel", "Panel", Make("UI/Canvas", "Canvas", ui));
    SceneObject* other = Make("Other", "Other");
    Make("Other/UI/Canvas", "Canvas", Make("Other/UI", "UI", other));
    SceneObject* hidden = Make("Hidden", "Hidden");
    Make("Hidden/Panel", "Panel", hidden);
    // Hides the child as well: "Hidden/Panel" finds nothing, and a plain "Panel" has to give the
    // one under UI.
    hidden->SetActive(false);

    const FindCase& c = GetParam();
    // With at, a mistyped key throws. The index operator would insert a null, which would pass for
    // "nothing expected".
    SceneObject* expected = c.expected != nullptr ? m_objects.at(c.expected) : nullptr;
    EXPECT_EQ(SceneObject::Find(c.path), expected) << c.path;
}

// "Canvas" is found below UI although "/Canvas" is not, since no root has that name.
// "/Other/Canvas" fails because each name must be a direct child of the one before it, and the UI
// level is skipped.
INSTANTIATE_TEST_SUITE_P(Paths, SceneObjectFindTest,
                         ::testing::Values(FindCase{"/KTFunction", "KTFunction"},
                                           FindCase{"KTFunction", "KTFunction"}, FindCase{"/Canvas", nullptr},
                                           FindCase{"Canvas", "UI/Canvas"},
                                           FindCase{"UI/Canvas/Panel", "UI/Panel"},
                                           FindCase{"Other/UI/Canvas", "Other/UI/Canvas"},
                                           FindCase{"/UI/Canvas", "UI/Canvas"},
                                           FindCase{"/Other/Canvas", nullptr}, FindCase{"Panel", "UI/Panel"},
                                           FindCase{"Hidden", nullptr}, FindCase{"Hidden/Panel", nullptr},
                                           FindCase{"", nullptr}, FindCase{"Missing", nullptr}));

TEST_F(SceneObjectTest, LoadingASceneKeepsOnlyThePersistentObjects)
{
    SceneObject* keep = SceneObject::Create("Keep");
    SceneObject* keepChild = SceneObject::Create("KeepChild");
    keepChild->GetTransform()->SetParent(keep->GetTransform());
    Scenes::DontDestroyOnLoad(keepChild->AddComponent<Recorder>()); // not a root: refused
    ASSERT_EQ(m_logs.size(), 1u);
    EXPECT_EQ(m_logs[0].type, LogType::Warning);
    Scenes::DontDestroyOnLoad(keep->AddComponent<Recorder>()); // through a component
    MakeRecorder("Drop");
    // Kept to ask about it after the load: the scene object stays readable and reports that it is
    // no longer loaded.
    Scene* first = Scenes::ActiveScene();
    // Drops the events from setting up, so the next check sees just what the load causes.
    TakeEvents();

    Scenes::LoadScene("Level");
    // Recorders sit on Keep and KeepChild too, but they log nothing: persistent objects are
    // neither disabled nor destroyed by the load.
    EXPECT_THAT(TakeEvents(), ElementsAre("Drop.OnDisable(Destroyed)", "Drop.OnDestroy"));
    EXPECT_FALSE(first->IsLoaded());
    // The child's own request was refused, yet it survives because its root does.
    EXPECT_EQ(SceneObject::Find("/Keep/KeepChild"), keepChild);
    EXPECT_EQ(keepChild->GetScene()->Name(), "DontDestroyOnLoad");
    // The scene holding the persistent objects is not counted, so Level is the only one and has
    // index 0.
    ASSERT_EQ(Scenes::SceneCount(), 1);
    EXPECT_EQ(Scenes::GetSceneAt(0)->Name(), "Level");
    EXPECT_EQ(SceneObject::Create("New")->GetScene()->Name(), "Level");

    // An additive load unloads nothing and leaves Level active; Extra is appended at index 1, so
    // index 2 is the first one out of range.
    Scenes::LoadScene("Extra", LoadSceneMode::Additive);
    ASSERT_EQ(Scenes::SceneCount(), 2);
    EXPECT_EQ(Scenes::GetSceneAt(1)->Name(), "Extra");
    EXPECT_EQ(Scenes::ActiveScene()->Name(), "Level");
    EXPECT_THROW(Scenes::GetSceneAt(2), std::out_of_range);
    // Keep is a root as well but belongs to the other scene, so it is not listed here.
    EXPECT_THAT(Scenes::GetSceneAt(0)->GetRootObjects(), ElementsAre(SceneObject::Find("/New")));
}

TEST_F(SceneObjectTest, LayersAreZeroToThirtyOne)
{
    SceneObject* obj = SceneObject::Create("O");
    EXPECT_EQ(obj->Layer(), 0);
    obj->SetLayer(31);
    EXPECT_EQ(obj->Layer(), 31);
    EXPECT_THROW(obj->SetLayer(32), std::out_of_range);
    EXPECT_THROW(obj->SetLayer(-1), std::out_of_range);
    // The refused values 32 and -1 leave the last valid layer in place.
    EXPECT_EQ(obj->Layer(), 31);
}

TEST_F(SceneObjectTest, ComponentsAreFoundByTypeInTheObjectItsChildrenAndItsParents)
{
    SceneObject* top = SceneObject::Create("Top");
    Recorder* topRecorder = top->AddComponent<Recorder>();
    SceneObject* child = SceneObject::Create("Child");
    child->GetTransform()->SetParent(top->GetTransform());
    // Also counts as a Recorder and as a Behaviour, so lookups by those base types find it.
    auto* early = child->AddComponent<OrderedRecorder<-5>>();
    Recorder* late = child->AddComponent<Recorder>();
    SceneObject* hidden = SceneObject::Create("Hidden");
    hidden->GetTransform()->SetParent(child->GetTransform());
    Recorder* hiddenRecorder = hidden->AddComponent<Recorder>();
    hidden->SetActive(false);

    EXPECT_EQ(child->GetComponent<Transform>(), child->GetTransform());
    // Two components match the base type; the first one is returned.
    EXPECT_EQ(child->GetComponent<Behaviour>(), early);
    EXPECT_EQ(child->GetComponent<RectLayoutTransform>(), nullptr);
    EXPECT_THAT(child->GetComponents<Recorder>(), ElementsAre(early, late));
    // The search starts with the object itself and goes on to its children. The inactive child is
    // skipped unless true is passed.
    EXPECT_THAT(top->GetComponentsInChildren<Recorder>(), ElementsAre(topRecorder, early, late));
    EXPECT_THAT(top->GetComponentsInChildren<Recorder>(true),
                ElementsAre(topRecorder, early, late, hiddenRecorder));
    EXPECT_EQ(child->GetComponentInChildren<OrderedRecorder<-5>>(), early);
    EXPECT_EQ(hidden->GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(hidden->GetComponentInChildren<Recorder>(true), hiddenRecorder);
    // The object is inactive, so its own recorder is passed over and the search goes up to its
    // parent.
    EXPECT_EQ(hidden->GetComponentInParent<Recorder>(), early);

    top->SetActive(false);
    // With the top inactive, the whole chain above is inactive too, so nothing qualifies. Passing
    // true lifts the condition, and the search then stops at the object's own recorder.
    EXPECT_EQ(hidden->GetComponentInParent<Recorder>(), nullptr);
    EXPECT_EQ(hidden->GetComponentInParent<Recorder>(true), hiddenRecorder);
}

TEST_F(SceneObjectTest, ARectLayoutObjectCarriesTheLayoutTransform)
{
    SceneObject* obj = SceneObject::Create("Rect", TransformKind::RectLayout);
    auto* rect = obj->GetComponent<RectLayoutTransform>();
    ASSERT_NE(rect, nullptr);
    // The layout transform is the object's one transform, not a second component beside a plain
    // one.
    EXPECT_EQ(static_cast<Transform*>(rect), obj->GetTransform());
    // A new layout transform starts anchored at the centre, with a size of 100 x 100.
    EXPECT_EQ(rect->AnchorMin(), Vector2(0.5f, 0.5f));
    EXPECT_EQ(rect->SizeDelta(), Vector2(100, 100));
    rect->SetPivot({0, 1});
    EXPECT_EQ(rect->Pivot(), Vector2(0, 1));
}

} // namespace
