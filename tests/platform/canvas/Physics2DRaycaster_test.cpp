// The 2D physics ray caster: its camera, its masks, its place in the list of
// ray casters, and no hits without 2D colliders.
#include "platform/canvas/Camera.h"
#include "platform/canvas/Physics2DRaycaster.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/SceneObject.h"

#include <algorithm>

#include <gtest/gtest.h>

using namespace Ostrel;

namespace
{

using Physics2DRaycasterTest = EngineTesting::EngineFixture;

// Checks which camera and masks a 2D ray caster works with, and when it appears in the shared list
// of ray casters. Listed copies that list anew at each call, so its answer holds for the moment it
// is asked, before or after the caster is disabled. No test runs a frame: masks, listing and
// unlisting have to take effect at once.
bool Listed(const Events::BaseRaycaster* raycaster)
{
    const std::vector<Events::BaseRaycaster*> all = Events::BaseRaycaster::Raycasters();
    return std::find(all.begin(), all.end(), raycaster) != all.end();
}

TEST_F(Physics2DRaycasterTest, MasksFollowTheCameraOfItsObject)
{
    struct Case
    {
        bool withCamera;
        int cullingMask;
        int eventMask;
        int finalMask;
    };
    // With a camera the final mask is the culling mask and the event mask combined bit by bit: all
    // but bit 5, with bits 5 and 8 asked for, leaves bit 8. Without a camera the event mask stands
    // alone and the row's culling mask is not used.
    const Case cases[] = {
        {false, 0, -1, -1},
        {false, 0, 1 << 5, 1 << 5},
        {true, -1, -1, -1},
        {true, ~(1 << 5), -1, ~(1 << 5)},
        {true, ~(1 << 5), (1 << 5) | (1 << 8), 1 << 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.withCamera << " " << c.cullingMask << " " << c.eventMask);
        SceneObject* obj = SceneObject::Create("Camera");
        Camera* camera = nullptr;
        if (c.withCamera)
        {
            camera = obj->AddComponent<Camera>();
            camera->SetCullingMask(c.cullingMask);
        }
        auto* caster = obj->AddComponent<Events::Physics2DRaycaster>();
        EXPECT_EQ(caster->EventMask(), -1);
        caster->SetEventMask(c.eventMask);
        EXPECT_EQ(caster->EventCamera(), camera);
        EXPECT_EQ(caster->FinalEventMask(), c.finalMask);
        Object::DestroyImmediate(obj);
    }
}

TEST_F(Physics2DRaycasterTest, IsListedWhileEnabledAndHitsNothing)
{
    SceneObject* obj = SceneObject::Create("Camera");
    obj->AddComponent<Camera>();
    auto* caster = obj->AddComponent<Events::Physics2DRaycaster>();
    EXPECT_TRUE(Listed(caster));
    // One blank result is there beforehand, so a size of 1 afterwards shows that Raycast neither
    // added a hit nor cleared the caller's list.
    std::vector<Events::RaycastResult> hits(1);
    caster->Raycast({10.0f, 10.0f}, hits);
    EXPECT_EQ(hits.size(), 1u);
    caster->SetEnabled(false);
    EXPECT_FALSE(Listed(caster));
}

} // namespace
