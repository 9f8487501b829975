// Scene-object debug paths: nesting, the scene prefix with two scenes and a
// destroyed object.
#include "host/OstrelDebugHelper.h"

#include "platform/engine/EngineFixture.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Transform.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using OstrelDebugHelperTest = EngineTesting::EngineFixture;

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
    const std::string scene = player->GetScene()->Name();
    EXPECT_EQ(OstrelDebugHelper::FormatSceneObjectPath(player), scene + "::Player");
    EXPECT_EQ(OstrelDebugHelper::FormatSceneObjectPath(hand), scene + "::Player/Body/Hand");
}

TEST_F(OstrelDebugHelperTest, DestroyedOrNullObjectFails)
{
    Ostrel::SceneObject* obj = Ostrel::SceneObject::Create("Gone");
    Ostrel::Handle<Ostrel::SceneObject> handle(obj);
    Ostrel::Object::DestroyImmediate(obj);
    EXPECT_THROW(OstrelDebugHelper::FormatSceneObjectPath(handle), Ostrel::DestroyedObjectError);
    EXPECT_THROW(OstrelDebugHelper::FormatSceneObjectPath(nullptr), Ostrel::DestroyedObjectError);
}

} // namespace
