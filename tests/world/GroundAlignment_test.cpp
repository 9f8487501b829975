// The ground tilt of four-legged world objects over box grounds on the
// support-plane layer: both probes (smoothed, with the outlier rule), one,
// none, the turn limit per frame, objects on their feet, and the reset.
#include "world/KTObjectComponent.h"

#include "platform/engine/Collider.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/SceneObject.h"
#include "util/KTUtility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using Ostrel::Vector3;

namespace
{

constexpr int kGroundLayer = 8;

class GroundAlignmentTest : public EngineTesting::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        m_mask = KTUtility::SupportPlaneRaycastMask;
        KTUtility::SupportPlaneRaycastMask = 1 << kGroundLayer;
        RunFrames(1); // frames of 0.25 s: a turn limit of 22.5 degrees
    }

    void TearDown() override
    {
        KTUtility::SupportPlaneRaycastMask = m_mask;
        KTObjectComponent::m_maxUpAdjustSpeed = 90.0f;
        EngineFixture::TearDown();
    }

    // Ground under the front probe (z 0.1 to 0.9) or the rear one (z -0.9 to
    // -0.1), its top at height.
    static void Ground(float z, float height, int layer = kGroundLayer)
    {
        Ostrel::SceneObject* go = Ostrel::SceneObject::Create("Ground");
        go->SetLayer(layer);
        go->GetTransform()->SetPosition({0.0f, height - 0.5f, z});
        go->AddComponent<Ostrel::BoxCollider>()->SetSize({1.0f, 1.0f, 0.8f});
    }

    static void ClearGround()
    {
        for (Ostrel::BoxCollider* box : Ostrel::Object::FindAllObjectsOfType<Ostrel::BoxCollider>())
            Ostrel::Object::DestroyImmediate(box->GetSceneObject());
    }

    static KTObjectComponent* Walker()
    {
        KTObjectComponent* component = Ostrel::SceneObject::Create("Wolf")->AddComponent<KTObjectComponent>();
        component->IsFourfeet = true;
        return component;
    }

    static void ExpectNear(const Vector3& actual, const Vector3& expected, const char* what)
    {
        EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
        EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
        EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
    }

    int m_mask = 0;
};

TEST_F(GroundAlignmentTest, TargetUpFromTheProbesThatHit)
{
    struct Case
    {
        const char* what;
        std::optional<float> front, rear; // ground heights
        Vector3 up;
    };
    const Case cases[] = {
        {"flat", 0.0f, 0.0f, Vector3::Up()},
        {"both: the slope between them", 0.3f, 0.2f, Vector3(0.0f, 0.4f, -0.1f).Normalized()},
        {"front outlier: from the rear alone", 0.6f, 0.1f, Vector3(0.0f, 0.2f, 0.1f).Normalized()},
        {"rear outlier: from the front alone", 0.1f, 0.6f, Vector3(0.0f, 0.2f, -0.1f).Normalized()},
        {"front only", 0.3f, std::nullopt, Vector3(0.0f, 0.2f, -0.3f).Normalized()},
        {"rear only", std::nullopt, 0.3f, Vector3(0.0f, 0.2f, 0.3f).Normalized()},
        {"none", std::nullopt, std::nullopt, Vector3::Up()},
        {"other layers are no ground", std::nullopt, std::nullopt, Vector3::Up()},
    };
    KTObjectComponent::m_maxUpAdjustSpeed = 1e6f; // no turn limit here
    for (const Case& c : cases)
    {
        ClearGround();
        if (c.front)
            Ground(0.5f, *c.front);
        if (c.rear)
            Ground(-0.5f, *c.rear);
        if (std::string(c.what) == "other layers are no ground")
            Ground(0.5f, 0.3f, 0);
        KTObjectComponent* wolf = Walker();
        wolf->AdjustDirectionBySupportPlane();
        ExpectNear(wolf->LastUpAfterAdjust(), c.up, c.what);
        ExpectNear(wolf->GetTransform()->Up(), c.up, c.what);
        // The heading stays: the forward only pitches.
        EXPECT_NEAR(wolf->GetTransform()->Forward().x, 0.0f, 1e-5f) << c.what;
        EXPECT_GE(wolf->GetTransform()->Forward().z, 0.0f) << c.what;
    }
}

TEST_F(GroundAlignmentTest, HeightsAreSmoothedOverFrames)
{
    Ground(0.5f, 0.3f);
    Ground(-0.5f, 0.2f);
    KTObjectComponent::m_maxUpAdjustSpeed = 1e6f;
    KTObjectComponent* wolf = Walker();
    wolf->m_smoothHeightSpeed = 2.0f; // half the way per 0.25 s frame
    wolf->AdjustDirectionBySupportPlane();
    // front 0.15, rear 0.1: the slope (0, 0.05, 0.4)
    ExpectNear(wolf->LastUpAfterAdjust(), Vector3(0.0f, 0.4f, -0.05f).Normalized(), "first");
    wolf->AdjustDirectionBySupportPlane();
    // front 0.225, rear 0.15
    ExpectNear(wolf->LastUpAfterAdjust(), Vector3(0.0f, 0.4f, -0.075f).Normalized(), "second");
}

TEST_F(GroundAlignmentTest, TurnIsLimitedPerFrameAndReturnsToWorldUp)
{
    Ground(0.5f, 0.4f);
    Ground(-0.5f, 0.2f);
    KTObjectComponent* wolf = Walker();
    const float full = std::atan(0.5f) * 57.29578f; // 26.57 degrees, tilted back
    wolf->AdjustDirectionBySupportPlane();
    EXPECT_NEAR(wolf->LastUpAngle(), -full, 1e-3f);
    const Vector3 up = wolf->LastUpAfterAdjust();
    EXPECT_NEAR(std::acos(up.y) * 57.29578f, 22.5f, 1e-3f); // the limit of one frame
    EXPECT_LT(up.z, 0.0f);
    // Same target again: the angle did not change, so no limit.
    wolf->AdjustDirectionBySupportPlane();
    ExpectNear(wolf->LastUpAfterAdjust(), Vector3(0.0f, 0.4f, -0.2f).Normalized(), "reached");

    // The ground goes: back toward world up, 10 degrees a frame.
    ClearGround();
    wolf = Walker();
    wolf->AdjustDirectionBySupportPlane(); // flat start
    Ground(0.5f, 0.4f);
    Ground(-0.5f, 0.2f);
    KTObjectComponent::m_maxUpAdjustSpeed = 1e6f;
    wolf->AdjustDirectionBySupportPlane();
    KTObjectComponent::m_maxUpAdjustSpeed = 40.0f; // 10 degrees a frame
    ClearGround();
    wolf->AdjustDirectionBySupportPlane();
    EXPECT_NEAR(std::acos(wolf->LastUpAfterAdjust().y) * 57.29578f, full - 10.0f, 1e-3f);
    EXPECT_EQ(wolf->LastUpAngle(), 0.0f);
    wolf->AdjustDirectionBySupportPlane();
    ExpectNear(wolf->LastUpAfterAdjust(), Vector3::Up(), "back up");
}

TEST_F(GroundAlignmentTest, ObjectsOnTheirFeetOnlyResetAndStopResets)
{
    Ground(0.5f, 0.4f);
    Ground(-0.5f, 0.2f);
    KTObjectComponent* wolf = Walker();
    KTObjectComponent::m_maxUpAdjustSpeed = 1e6f;
    wolf->AdjustDirectionBySupportPlane();
    EXPECT_NE(wolf->LastUpAngle(), 0.0f);
    wolf->StopAdjustDirectionBySupportPlane();
    EXPECT_EQ(wolf->LastUpAngle(), 0.0f);
    EXPECT_EQ(wolf->LastUpAfterAdjust(), Vector3::Up());

    KTObjectComponent* dog = Walker();
    dog->AdjustDirectionBySupportPlane();
    dog->IsFourfeet = false;
    const Ostrel::Quaternion tilted = dog->GetTransform()->Rotation();
    dog->AdjustDirectionBySupportPlane();
    EXPECT_EQ(dog->LastUpAfterAdjust(), Vector3::Up());
    EXPECT_EQ(dog->GetTransform()->Rotation(), tilted); // the transform is left alone

    // SetDirection turns first, then aligns: facing -z the same ground is a
    // way down, and the up tilts ahead.
    KTObjectComponent* cat = Walker();
    cat->SetDirection({0.0f, 0.0f, -1.0f});
    ExpectNear(cat->LastUpAfterAdjust(), Vector3(0.0f, 0.4f, -0.2f).Normalized(), "facing back");
}

} // namespace
