// The engine's list of live objects (every kind, creation order, destroyed
// ones left out, an engine reset emptying it) and the hide flags.
#include "EngineFixture.h"

#include "platform/engine/Transform.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <vector>

using namespace Ostrel;
using namespace EngineTesting;
using ::testing::ElementsAre;

namespace
{

class ObjectTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        m_before = Object::FindAllObjects().size();
    }
    // The live objects made by the test (the engine may hold some of its
    // own from the start).
    std::vector<Object*> Made() const
    {
        std::vector<Object*> all = Object::FindAllObjects();
        return std::vector<Object*>(all.begin() + static_cast<std::ptrdiff_t>(std::min(m_before, all.size())),
                                    all.end());
    }

    std::size_t m_before = 0;
};

TEST_F(ObjectTest, FindAllObjectsListsLiveObjectsInCreationOrder)
{
    SceneObject* a = SceneObject::Create("A");
    Recorder* r = a->AddComponent<Recorder>();
    SceneObject* b = SceneObject::Create("B");
    EXPECT_THAT(Made(), ElementsAre(a, a->GetTransform(), r, b, b->GetTransform()));
    EXPECT_THAT(Object::FindAllObjectsOfType<Transform>(), ElementsAre(a->GetTransform(), b->GetTransform()));

    Object::Destroy(a);
    EXPECT_EQ(Made().size(), 5u) << "Destroy takes effect at the end of the frame";
    RunFrames(1);
    EXPECT_THAT(Made(), ElementsAre(b, b->GetTransform()));
    Object::DestroyImmediate(b);
    EXPECT_TRUE(Made().empty());

    SceneObject* c = SceneObject::Create("C");
    c->SetActive(false);
    EXPECT_THAT(Made(), ElementsAre(c, c->GetTransform())) << "inactive objects are listed";
    Engine::Instance().Reset();
    EXPECT_TRUE(Made().empty());
}

TEST_F(ObjectTest, HideFlags)
{
    SceneObject* obj = SceneObject::Create("Hidden");
    EXPECT_EQ(obj->GetHideFlags(), HideFlags::None);
    obj->SetHideFlags(HideFlags::HideInHierarchy | HideFlags::DontSave);
    EXPECT_EQ(static_cast<int>(obj->GetHideFlags()), 5);
}

} // namespace
