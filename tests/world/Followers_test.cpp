// The followers and orienters: the spring arm's placement, clamp and
// rotation lag; the look-at rig's frame, its turn-only mode and its
// invalidation event; the direction aligner; the point follower's axes and
// reset; the yaw canceller; zero look directions; the template settings of
// the trail and the followers.
#include "platform/engine/EngineFixture.h"

#include "platform/engine/Transform.h"
#include "world/Followers.h"
#include "world/LookAndTransform.h"
#include "world/SimpleTrail.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using Ostrel::Quaternion;
using Ostrel::Vector3;

namespace
{

class FollowersTest : public EngineTesting::EngineFixture
{
protected:
    // Returns the transform rather than the scene object, because the tests mostly move and turn
    // their objects. Use GetSceneObject to activate or destroy one.
    static Ostrel::Transform* MakeObject(const char* name, const Vector3& position = Vector3::Zero())
    {
        Ostrel::Transform* t = Ostrel::SceneObject::Create(name)->GetTransform();
        t->SetPosition(position);
        return t;
    }
};

struct SpringCase
{
    float speed;
    // The greatest distance the arm may have from its goal after a frame, whatever the speed.
    float maxLen;
};

TEST_F(FollowersTest, TheSpringArmStartsAtItsGoalAndStaysWithinMaxLenOfIt)
{
    // A slow arm with a loose clamp, a fast arm, and a slow arm with a tight clamp. The bound has
    // to hold both where the speed does the work and where the clamp does.
    const SpringCase cases[] = {{0.1f, 5.0f}, {3.0f, 5.0f}, {0.1f, 1.0f}};
    for (const SpringCase& c : cases)
    {
        SCOPED_TRACE(c.speed);
        Ostrel::Transform* target = MakeObject("Target", {1, 0, 0});
        target->SetRotation(Quaternion::Euler(0, 90, 0));
        target->SetLocalScale({2, 2, 2});
        // The arms of earlier passes stay in the scene with their targets destroyed, so they keep
        // being updated while the later cases run.
        auto* arm = Ostrel::SceneObject::Create("Arm")->AddComponent<SpringArm>();
        arm->SetTarget(target);
        arm->offset = {1, 0, 0};
        arm->speed = c.speed;
        arm->maxLen = c.maxLen;
        RunFrames(1);
        // The offset is scaled and turned by the target: x becomes -2z.
        EXPECT_EQ(arm->GetTransform()->Rotation(), target->Rotation());
        for (int frame = 0; frame < 4; ++frame)
        {
            // A jump of 10 is longer than either maxLen, so a slow arm without the clamp would
            // fall behind by more than is allowed.
            target->SetPosition(target->Position() + Vector3(10, 0, 0));
            RunFrames(1);
            // The goal is the target's position plus the turned offset: (1,0,0) scaled by 2 is
            // (2,0,0), and a yaw of 90 degrees takes it to (0,0,-2). The small tolerance below
            // absorbs rounding.
            const Vector3 now = target->Position() + Vector3(0, 0, -2);
            EXPECT_LE(Vector3::Distance(arm->GetTransform()->Position(), now), c.maxLen + 1e-4f);
        }
        Ostrel::Object::DestroyImmediate(target->GetSceneObject());
        RunFrames(1); // a destroyed target leaves the arm alone
    }
}

TEST_F(FollowersTest, TheSpringArmLagsItsRotationOnlyWhenAsked)
{
    m_clock->SetFrameDelta(0.25f);
    Ostrel::Transform* target = MakeObject("Target");
    auto* arm = Ostrel::SceneObject::Create("Arm")->AddComponent<SpringArm>();
    arm->SetTarget(target);
    arm->angleSpeed = 2.0f; // half the way per 0.25 s frame
    // This first frame gives the arm the target's rotation, still the identity, as the starting
    // point for what follows.
    RunFrames(1);
    target->SetRotation(Quaternion::Euler(0, 90, 0));
    RunFrames(1);
    // With the flag off, the later turn isn't followed at all. Only the first frame copies the
    // rotation.
    EXPECT_EQ(arm->GetTransform()->Rotation(), Quaternion::Identity());
    arm->enableRotaionLag = true;
    RunFrames(1);
    // 0.25 s times an angleSpeed of 2 is 0.5, so one frame covers half of the 90 degrees.
    EXPECT_EQ(arm->GetTransform()->Rotation(), Quaternion::Euler(0, 45, 0));
}

class LookAndTransformTest : public FollowersTest
{
protected:
    // The look-at object lies at (0,5,3) from the base. The zero x keeps the expected directions
    // in the YZ plane, and the height of 5 makes horizontal and full directions differ.
    void SetUp() override
    {
        FollowersTest::SetUp();
        m_base = MakeObject("Base", {1, 0, 1});
        m_lookAt = MakeObject("LookAt", {1, 5, 4});
        m_rig = Ostrel::SceneObject::Create("Rig")->AddComponent<LookAndTransform>();
        m_rig->SetBaseObj(m_base->GetSceneObject());
        m_rig->SetLookAtObj(m_lookAt->GetSceneObject());
        // The listener captures the fixture, so a test can read m_invalidated at any point to
        // learn how often the event has fired since the set-up.
        m_rig->OnLookAtInvalidate().AddListener([this] { ++m_invalidated; });
    }

    Ostrel::Transform* m_base = nullptr;
    Ostrel::Transform* m_lookAt = nullptr;
    LookAndTransform* m_rig = nullptr;
    int m_invalidated = 0;
};

TEST_F(LookAndTransformTest, AnIdentityMatrixSitsAtTheBaseAndLooksAlongTheDirection)
{
    m_rig->m_isHorizontal = true;
    RunFrames(1);
    EXPECT_EQ(m_rig->GetTransform()->Position(), Vector3(1, 0, 1));
    // Horizontal mode drops the height before normalising: (0,5,3) becomes (0,0,3) and then
    // (0,0,1).
    EXPECT_EQ(m_rig->GetTransform()->Forward(), Vector3(0, 0, 1));
    // The matrix places the object in the frame: one unit up and two ahead.
    m_rig->m_transformMatrix = Ostrel::Matrix4x4::Translate({0, 1, 2});
    m_rig->m_isHorizontal = false;
    RunFrames(1);
    const Vector3 along = Vector3(0, 5, 3).Normalized();
    EXPECT_EQ(m_rig->GetTransform()->Forward(), along);
    // The frame's up is square to the view direction, not the world's up. For a direction along
    // (0,5,3) the cross product points along (0,3,-5), so one unit up also moves the object back.
    const Vector3 up = Vector3::Cross(along, Vector3(1, 0, 0));
    EXPECT_EQ(m_rig->GetTransform()->Position(), Vector3(1, 0, 1) + up + along * 2.0f);
    // Looking along the base's forward needs no look-at object.
    m_rig->SetLookAtObj(nullptr);
    m_rig->m_isLookForward = true;
    m_rig->m_transformMatrix = Ostrel::Matrix4x4::Identity();
    m_base->SetRotation(Quaternion::Euler(0, 90, 0));
    RunFrames(1);
    EXPECT_EQ(m_rig->GetTransform()->Forward(), Vector3(1, 0, 0));
    // Clearing the look-at object through the setter is not a loss, so the event stays silent.
    EXPECT_EQ(m_invalidated, 0);
}

TEST_F(LookAndTransformTest, ChangeTypeOneOnlyTurnsAndAZeroDirectionGivesTheIdentity)
{
    m_rig->m_TransformChangeType = 1;
    // A position away from the base shows two things: type 1 never writes it, and the direction is
    // still measured from the base to the look-at object, not from the rig.
    m_rig->GetTransform()->SetPosition({7, 7, 7});
    RunFrames(1);
    EXPECT_EQ(m_rig->GetTransform()->Position(), Vector3(7, 7, 7));
    EXPECT_EQ(m_rig->GetTransform()->Forward(), Vector3(0, 5, 3).Normalized());
    // Both objects now share a position, so there is no direction to look along. The rotation
    // falls back to the identity instead of keeping its last value.
    m_lookAt->SetPosition(m_base->Position());
    RunFrames(1);
    EXPECT_EQ(m_rig->GetTransform()->Rotation(), Quaternion::Identity());
    m_rig->m_TransformChangeType = 0;
    // The turn of 30 degrees makes the next check meaningful: the identity found afterwards must
    // have been written by the frame. Type 0 also moves the rig to the base.
    m_rig->GetTransform()->SetRotation(Quaternion::Euler(0, 30, 0));
    RunFrames(1);
    EXPECT_EQ(m_rig->GetTransform()->Position(), m_base->Position());
    EXPECT_EQ(m_rig->GetTransform()->Rotation(), Quaternion::Identity());
}

TEST_F(LookAndTransformTest, ADeactivatedLookAtObjectFiresTheEventOncePerLoss)
{
    // One frame with both objects active comes first, so that the deactivation below is a change
    // from a valid state.
    RunFrames(1);
    m_lookAt->GetSceneObject()->SetActive(false);
    // Three frames pass without the object, but only the first of them may fire.
    RunFrames(3);
    EXPECT_EQ(m_invalidated, 1);
    // The return of the object fires nothing, but it arms the event again. Losing the base then
    // counts as a new loss, although the event is named after the look-at object.
    m_lookAt->GetSceneObject()->SetActive(true);
    RunFrames(2);
    EXPECT_EQ(m_invalidated, 1);
    m_base->GetSceneObject()->SetActive(false);
    RunFrames(2);
    EXPECT_EQ(m_invalidated, 2);
}

TEST_F(FollowersTest, RotateToDirectionAlignsAlongADirectionOrTowardsATarget)
{
    auto* aligner = Ostrel::SceneObject::Create("Aligner")->AddComponent<RotateToDirection>();
    Ostrel::Transform* own = aligner->GetTransform();
    // A new aligner already lists its own transform, so it turns itself unless told otherwise.
    ASSERT_EQ(aligner->transforms.size(), 1u);
    EXPECT_EQ(own->Rotation(), Quaternion::Identity());
    // The height is flattened away by default: (1,1,0) becomes (1,0,0).
    aligner->direction = {1, 1, 0};
    RunFrames(1);
    EXPECT_EQ(own->Forward(), Vector3(1, 0, 0));
    aligner->direction = {0, 1, 0}; // nothing left once flattened
    RunFrames(1);
    EXPECT_EQ(own->Rotation(), Quaternion::Identity());

    // Towards a target, and nothing without one.
    aligner->alignType = RotateToDirection::AlignType::Transform;
    // A visible turn, so that leaving the rotation alone can be told from resetting it to the
    // identity, which is what a zero direction did above.
    own->SetRotation(Quaternion::Euler(0, 30, 0));
    RunFrames(1);
    EXPECT_EQ(own->Rotation(), Quaternion::Euler(0, 30, 0));
    aligner->target = MakeObject("Target", {-3, 4, 0});
    RunFrames(1);
    EXPECT_EQ(own->Forward(), Vector3(-1, 0, 0));
    // Without the flattening the height counts: (-3,4,0) has length 5, which gives (-0.6,0.8,0).
    aligner->onlyYAxis = false;
    RunFrames(1);
    EXPECT_EQ(own->Forward(), Vector3(-0.6f, 0.8f, 0));
}

TEST_F(FollowersTest, PointFollowFollowsTheChosenAxesAndResets)
{
    Ostrel::Transform* target = MakeObject("Target", {3, 4, 5});
    auto* follower = Ostrel::SceneObject::Create("Follower")->AddComponent<PointFollow>();
    follower->GetTransform()->SetPosition({0, 1, 2});
    follower->followYPosition = false;
    follower->offset = {0, 0, 1};
    follower->SetTarget(target->GetSceneObject());
    RunFrames(1);
    // X is copied from the target, Y stays at the follower's own 1 because its axis is off, and Z
    // is 5 plus the offset of 1.
    EXPECT_EQ(follower->GetTransform()->Position(), Vector3(3, 1, 6));
    follower->followYPosition = true;
    follower->followZPosition = false;
    follower->offset = Vector3::Zero();
    target->SetPosition({-1, -2, -3});
    // A direct call works at once, without a frame. Z is now the axis left out, so it keeps the 6
    // from before.
    follower->FollowTarget();
    EXPECT_EQ(follower->GetTransform()->Position(), Vector3(-1, -2, 6));
    follower->SetEnabled(false);
    target->SetPosition({9, 9, 9});
    // A disabled follower ignores even a direct call, not just the update of the frame.
    follower->FollowTarget();
    EXPECT_EQ(follower->GetTransform()->Position(), Vector3(-1, -2, 6));

    // Reset drops the target and turns both axes back on. Z was off until here, so its check shows
    // a real change.
    follower->Reset();
    EXPECT_EQ(follower->GetTarget(), nullptr);
    EXPECT_TRUE(follower->followYPosition);
    EXPECT_TRUE(follower->followZPosition);
}

TEST_F(FollowersTest, TheYawCancelerKeepsTheTiltAndRemovesTheTurn)
{
    auto* canceler = Ostrel::SceneObject::Create("Yaw")->AddComponent<YawCanceler>();
    Ostrel::Transform* own = canceler->GetTransform();
    own->SetRotation(Quaternion::Euler(0, 70, 0));
    RunFrames(1);
    EXPECT_EQ(own->Rotation(), Quaternion::Identity());
    own->SetRotation(Quaternion::Euler(30, 70, 0));
    // Read before the frame, because the canceler overwrites the rotation it is taken from.
    const Vector3 up = own->Up();
    RunFrames(1);
    EXPECT_EQ(own->Up(), up);
    // What remains is the shortest rotation from the world's up to the tilted up, which has no
    // turn of its own around the vertical.
    EXPECT_EQ(own->Rotation(), Quaternion::FromToRotation(Vector3::Up(), up));
}

} // namespace

namespace
{

struct SettingCase
{
    const char* name;
    Ostrel::TemplateComponents::Properties properties;
    bool accepted;
};

TEST_F(FollowersTest, TemplateSettingsConfigureTheTrailAndTheFollowers)
{
    // All components below sit on one object, and no frame is run: the test checks only what
    // Configure parses and stores, not how the components behave together.
    Ostrel::SceneObject* root = Ostrel::SceneObject::Create("Root");
    Ostrel::SceneObject* target = Ostrel::SceneObject::Create("Target");
    const std::map<std::string, Ostrel::SceneObject*> nodes{{"", root}, {"Target", target}};
    const Ostrel::TemplateContext context(nodes, nullptr);

    auto* arm = root->AddComponent<SpringArm>();
    // Settings arrive as text and are parsed by the type of their field. The target is a node
    // name, looked up in the context's map.
    SpringArm::Configure(*arm,
                         {{"target", "Target"},
                          {"offset", "1,2,3"},
                          {"speed", "4"},
                          {"maxLen", "7"},
                          {"enableRotaionLag", "true"},
                          {"angleSpeed", "0.5"}},
                         context);
    EXPECT_EQ(arm->GetTarget(), target->GetTransform());
    EXPECT_EQ(arm->offset, Vector3(1, 2, 3));
    EXPECT_EQ(arm->speed, 4.0f);
    EXPECT_EQ(arm->maxLen, 7.0f);
    EXPECT_TRUE(arm->enableRotaionLag);
    EXPECT_EQ(arm->angleSpeed, 0.5f);

    auto* follower = root->AddComponent<PointFollow>();
    // Both spellings of a false value are accepted, "0" and "false". The true ones, "1" and
    // "true", occur in the other settings.
    PointFollow::Configure(
        *follower,
        {{"target", "Target"}, {"offset", "0,1,0"}, {"followYPosition", "0"}, {"followZPosition", "false"}},
        context);
    EXPECT_EQ(follower->GetTarget(), target);
    EXPECT_FALSE(follower->followYPosition);
    EXPECT_FALSE(follower->followZPosition);

    auto* trail = root->AddComponent<SimpleTrail>();
    Ostrel::TemplateComponent settings{"SimpleTrail",
                                       {{"time", "0.5"},
                                        {"minVertexDistance", "0.1"},
                                        {"width", "3"},
                                        {"flipUV", "1"},
                                        {"curveBia", "0.25"},
                                        {"maxInterpolationCount", "2"}},
                                       {{"curve", Ostrel::AnimationCurve::Linear(0, 1, 1, 0.5f)}}};
    SimpleTrail::Configure(*trail, settings, context);
    EXPECT_EQ(trail->time, 0.5f);
    EXPECT_EQ(trail->width, 3.0f);
    EXPECT_TRUE(trail->flipUV);
    EXPECT_EQ(trail->maxInterpolationCount, 2);
    // The line runs from 1 at time 0 to 0.5 at time 1, so its end value tells it from a constant
    // curve.
    EXPECT_EQ(trail->GetCurve()->Evaluate(1.0f), 0.5f);
    // The trail has a number called width but accepts no curve of that name, so a known key in the
    // wrong group is refused too.
    settings.curves = {{"width", Ostrel::AnimationCurve()}};
    EXPECT_ANY_THROW(SimpleTrail::Configure(*trail, settings, context));
    // Without clearing the curves, the next call would throw because of them and prove nothing
    // about the point lists.
    settings.curves.clear();
    settings.pointLists = {{"curve", {}}};
    EXPECT_ANY_THROW(SimpleTrail::Configure(*trail, settings, context));

    // One refusal for each kind of mistake: a misspelt key, a value that is not a number, and a
    // node that is not in the map.
    const SettingCase refused[] = {
        {"unknown arm key", {{"lenght", "1"}}, false},
        {"arm number", {{"speed", "fast"}}, false},
        {"missing node", {{"target", "Nobody"}}, false},
    };
    for (const SettingCase& c : refused)
        EXPECT_ANY_THROW(SpringArm::Configure(*arm, c.properties, context)) << c.name;
    EXPECT_ANY_THROW(PointFollow::Configure(*follower, {{"follow", "1"}}, context));

    auto* aligner = root->AddComponent<RotateToDirection>();
    RotateToDirection::Configure(*aligner,
                                 {{"alignType", "1"},
                                  {"onlyYAxis", "false"},
                                  {"transforms", "Target,."},
                                  {"direction", "1,0,0"},
                                  {"target", "Target"},
                                  {"alwaysUpdate", "true"}},
                                 context);
    EXPECT_EQ(aligner->alignType, RotateToDirection::AlignType::Transform);
    // The setting replaces the default entry instead of adding to it, or there would be three. The
    // order of the text is kept, and "." stands for the root.
    ASSERT_EQ(aligner->transforms.size(), 2u);
    EXPECT_EQ(aligner->transforms[1].Get(), root->GetTransform());
    EXPECT_EQ(aligner->target.Get(), target->GetTransform());
    EXPECT_ANY_THROW(RotateToDirection::Configure(*aligner, {{"alignType", "2"}}, context));

    auto* slot = root->AddComponent<CkSlotConfig>();
    // This Configure takes no context, since its settings are plain numbers and flags that name no
    // node.
    CkSlotConfig::Configure(*slot, {{"CookType", "6"}, {"Id", "12"}, {"WayPointId", "3"}, {"CanClick", "1"}});
    EXPECT_EQ(slot->CookType, CkSlotConfig::COOKTYPE::COUNTER);
    EXPECT_EQ(slot->Id, 12);
    EXPECT_EQ(slot->WayPointId, 3);
    EXPECT_TRUE(slot->CanClick);
    // One above the accepted 6 is refused rather than cast to a value without a name.
    EXPECT_ANY_THROW(CkSlotConfig::Configure(*slot, {{"CookType", "7"}}));

    auto* rig = root->AddComponent<LookAndTransform>();
    LookAndTransform::Configure(*rig,
                                {{"isHorizontal", "1"},
                                 {"isLookForward", "0"},
                                 {"baseObj", "."},
                                 {"lookAtObj", "Target"},
                                 {"transformChangeType", "1"},
                                 {"transformMatrix", "1,0,0,4,0,1,0,5,0,0,1,6,0,0,0,1"}},
                                context);
    EXPECT_TRUE(rig->m_isHorizontal);
    EXPECT_EQ(rig->GetBaseObj(), root);
    EXPECT_EQ(rig->GetLookAtObj(), target);
    EXPECT_EQ(rig->m_TransformChangeType, 1);
    // The sixteen numbers are read row by row, so the translation is the last number of each of
    // the first three rows: 4, 5 and 6.
    EXPECT_EQ(rig->m_transformMatrix, Ostrel::Matrix4x4::Translate({4, 5, 6}));
    // Exactly sixteen numbers are required: three are too few, and the second text has seventeen.
    for (const char* bad : {"1,2,3", "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1,9"})
        EXPECT_ANY_THROW(LookAndTransform::Configure(*rig, {{"transformMatrix", bad}}, context)) << bad;
    EXPECT_ANY_THROW(SimpleTrail::Configure(*trail, {"SimpleTrail", {{"colour", "red"}}}, context));
}

} // namespace
