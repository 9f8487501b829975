// Spring bones on stand-in transforms: the ratio and threshold that leave
// the animated pose, the spring length at start, the collider push-out, the
// wind (and an inactive wind clearing every force), frames of no time, the
// ratio of a bone without a manager above it, the force curves spread over
// the bones, and the settings object templates give the classes.
#include "anim/AnimTemplateComponents.h"
#include "anim/RandomWind.h"
#include "anim/SpringBone.h"
#include "anim/SpringCollider.h"
#include "anim/SpringManager.h"
#include "platform/engine/Assets.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/FloatMath.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/TemplateComponents.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

using Brisa::RandomWind;
using Brisa::SpringBone;
using Brisa::SpringCollider;
using Brisa::SpringManager;
using Ostrel::Quaternion;
using Ostrel::SceneObject;
using Ostrel::Transform;
using Ostrel::Vector3;

bool IsFinite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsFinite(const Quaternion& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

class SpringBoneTest : public EngineTesting::EngineFixture
{
protected:
    // A model root at position with a manager of this ratio.
    static SpringManager* Model(const std::string& name, float ratio, const Vector3& position = {})
    {
        SceneObject* root = SceneObject::Create(name);
        root->GetTransform()->SetPosition(position);
        auto* manager = root->AddComponent<SpringManager>();
        manager->dynamicRatio = ratio;
        return manager;
    }

    // A bone under parent (none: a root) at the local position, with the
    // tip at tipOffset from it in world axes and gravity of this strength;
    // listed in manager's bones when one is given.
    static SpringBone* Bone(Transform* parent, const Vector3& localPosition, const Vector3& tipOffset,
                            SpringManager* manager, float gravity = 0.05f)
    {
        SceneObject* obj = SceneObject::Create("Bone");
        if (parent != nullptr)
            obj->GetTransform()->SetParent(parent, false);
        obj->GetTransform()->SetLocalPosition(localPosition);
        auto* bone = obj->AddComponent<SpringBone>();
        bone->child_offset = tipOffset;
        bone->springForce = Vector3(0.0f, -gravity, 0.0f);
        if (manager != nullptr)
            manager->springBones.push_back(bone);
        return bone;
    }

    // The rest direction of bone's axis (the bone is turned only by the
    // springs in these tests).
    static Vector3 AimedAxis(const SpringBone* bone) { return bone->trs->Rotation() * bone->boneAxis; }
};

struct RatioCase
{
    float ratio;
    bool moves;
};

TEST_F(SpringBoneTest, RatioZeroOrNotAboveTheThresholdLeavesTheAnimatedPose)
{
    const RatioCase cases[] = {{0.0f, false}, {0.005f, false}, {0.01f, false}, {0.1f, true}, {1.0f, true}};
    for (const RatioCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "ratio " << c.ratio);
        SpringManager* manager = Model("Model", c.ratio);
        SpringBone* bone = Bone(manager->GetTransform(), {0, 1, 0}, {-0.5f, 0, 0}, manager);
        const Quaternion rest = Quaternion::Euler(0, 0, 10);
        bone->GetTransform()->SetLocalRotation(rest);
        // The rest pose is the one at creation; the animated pose is set anew.
        bone->localRotation = rest;
        RunFrames(1);
        const Vector3 startTip = bone->currTipPos;
        RunFrames(4);
        if (c.moves)
        {
            EXPECT_NE(bone->currTipPos, startTip);
            EXPECT_FALSE(bone->GetTransform()->LocalRotation() == rest);
        }
        else
        {
            EXPECT_EQ(bone->currTipPos, startTip);
            EXPECT_EQ(bone->prevTipPos, startTip);
            EXPECT_TRUE(bone->GetTransform()->LocalRotation() == rest);
        }
        Ostrel::Object::DestroyImmediate(manager->GetSceneObject());
    }
}

TEST_F(SpringBoneTest, SpringLengthAndTipAtStart)
{
    SpringManager* manager = Model("Model", 1.0f, {1, 2, 3});
    // Childless: the offset's length, the tip at the offset in world axes
    // whatever the bone's rotation.
    SpringBone* childless = Bone(manager->GetTransform(), {0, 0, 0}, {0, -0.2f, 0}, nullptr);
    childless->GetTransform()->SetLocalRotation(Quaternion::Euler(0, 0, 90));
    // With a child: the distance to it and the child's position.
    SpringBone* withChild = Bone(manager->GetTransform(), {1, 0, 0}, {5, 5, 5}, nullptr);
    SceneObject* tip = SceneObject::Create("Tip");
    tip->GetTransform()->SetParent(withChild->GetTransform(), false);
    tip->GetTransform()->SetLocalPosition({0, 0.3f, 0.4f});
    withChild->child = tip->GetTransform();
    RunFrames(1);
    EXPECT_FLOAT_EQ(childless->springLength, 0.2f);
    EXPECT_EQ(childless->currTipPos, Vector3(1, 1.8f, 3));
    EXPECT_FLOAT_EQ(withChild->springLength, 0.5f);
    EXPECT_EQ(withChild->currTipPos, Vector3(2, 2.3f, 3.4f));
    EXPECT_EQ(withChild->prevTipPos, withChild->currTipPos);
    EXPECT_EQ(withChild->managerRef.Get(), manager);
    EXPECT_EQ(withChild->trs, withChild->GetTransform());
}

TEST_F(SpringBoneTest, TipInsideAColliderEndsOnItsSurfaceAtTheSpringLength)
{
    // The tip rests at t; the collider's centre lies on the line from the
    // point q (on the spring's sphere) through t, at the reach from q, so
    // the push-out lands on q.
    const Vector3 t(-1, 0, 0);
    const Vector3 q(-0.8f, 0.6f, 0);
    const float reach = 1.0f;
    const Vector3 centre = t - (q - t).Normalized() * (reach - Vector3::Distance(q, t));

    SpringManager* manager = Model("Model", 1.0f);
    SpringBone* bone = Bone(manager->GetTransform(), {0, 0, 0}, t, manager, 0.0f);
    bone->stiffnessForce = 0.0f;
    bone->dragForce = 0.0f;
    SceneObject* sphere = SceneObject::Create("Sphere");
    sphere->GetTransform()->SetPosition(centre);
    auto* collider = sphere->AddComponent<SpringCollider>();
    collider->radius = reach - bone->radius;
    // A missing entry and a destroyed one are passed over.
    auto* gone = SceneObject::Create("Gone")->AddComponent<SpringCollider>();
    bone->colliders = {nullptr, gone, collider};
    Ostrel::Object::DestroyImmediate(gone->GetSceneObject());

    RunFrames(1);
    EXPECT_NEAR(Vector3::Distance(bone->currTipPos, centre), reach, 1e-4f);
    EXPECT_NEAR(bone->currTipPos.Magnitude(), 1.0f, 1e-5f);
    EXPECT_NEAR(Vector3::Distance(bone->currTipPos, q), 0.0f, 1e-4f);
    // The bone aims at the tip (full ratio).
    EXPECT_NEAR(Vector3::Distance(AimedAxis(bone), q), 0.0f, 1e-4f);
}

TEST_F(SpringBoneTest, WindSetsEveryForceAndAnInactiveWindClearsThem)
{
    for (const bool active : {true, false})
    {
        SCOPED_TRACE(active ? "active" : "inactive");
        SpringManager* manager = Model("Model", 1.0f);
        std::vector<SpringBone*> bones;
        for (int i = 0; i < 3; ++i)
            bones.push_back(Bone(manager->GetTransform(), {0, 0.5f * static_cast<float>(i), 0}, {-0.3f, 0, 0},
                                 manager, 0.001f * static_cast<float>(i + 1)));
        auto* wind = manager->GetSceneObject()->AddComponent<RandomWind>();
        wind->isWindActive = active;
        wind->WindForce = 0.5f;
        for (int frame = 0; frame < 3; ++frame)
        {
            RunFrames(1);
            const Vector3 expected =
                active
                    ? Vector3(Ostrel::FloatMath::PerlinNoise(Ostrel::Time::ScaledTime(), 0.0f) * 0.5f, 0, 0)
                    : Vector3::Zero();
            for (const SpringBone* bone : bones)
            {
                EXPECT_EQ(bone->springForce.x, expected.x);
                EXPECT_EQ(bone->springForce.y, 0.0f);
                EXPECT_EQ(bone->springForce.z, 0.0f);
            }
        }
        EXPECT_EQ(wind->springBones.size(), 3u);
        Ostrel::Object::DestroyImmediate(manager->GetSceneObject());
    }
}

TEST_F(SpringBoneTest, FramesOfNoTimeStepAsAnyOtherAndStayFinite)
{
    // The same model at time scale 1 and 0: the step does not depend on the
    // frame's length, and no time gives no NaN.
    std::vector<Vector3> tips[2];
    for (int pass = 0; pass < 2; ++pass)
    {
        Ostrel::Time::SetTimeScale(pass == 0 ? 1.0f : 0.0f);
        SpringManager* manager = Model("Model", 1.0f);
        SpringBone* bone = Bone(manager->GetTransform(), {0, 1, 0}, {-0.5f, 0, 0}, manager);
        for (int frame = 0; frame < 6; ++frame)
        {
            RunFrames(1);
            tips[pass].push_back(bone->currTipPos);
            ASSERT_TRUE(IsFinite(bone->currTipPos));
            ASSERT_TRUE(IsFinite(bone->prevTipPos));
            ASSERT_TRUE(IsFinite(bone->GetTransform()->Rotation()));
        }
        EXPECT_EQ(Ostrel::Time::DeltaTime(), pass == 0 ? 0.25f : 0.0f);
        Ostrel::Object::DestroyImmediate(manager->GetSceneObject());
    }
    for (std::size_t i = 0; i < tips[0].size(); ++i)
        EXPECT_EQ(tips[0][i], tips[1][i]) << "frame " << i;
    // The tip fell and the bone kept its length.
    EXPECT_LT(tips[1].back().y, 1.0f);
}

TEST_F(SpringBoneTest, ATipOnTheBoneStaysFinite)
{
    SpringManager* manager = Model("Model", 1.0f);
    SpringBone* bone = Bone(manager->GetTransform(), {0, 1, 0}, {0, 0, 0}, manager, 0.0f);
    bone->stiffnessForce = 0.0f;
    RunFrames(3);
    EXPECT_EQ(bone->springLength, 0.0f);
    EXPECT_EQ(bone->currTipPos, Vector3(0, 1, 0));
    EXPECT_TRUE(IsFinite(bone->GetTransform()->Rotation()));
}

TEST_F(SpringBoneTest, ADisabledBoneIsNotStepped)
{
    SpringManager* manager = Model("Model", 1.0f);
    SpringBone* bone = Bone(manager->GetTransform(), {0, 1, 0}, {-0.5f, 0, 0}, manager);
    RunFrames(1);
    bone->SetEnabled(false);
    const Vector3 tip = bone->currTipPos;
    const Quaternion rotation = bone->GetTransform()->LocalRotation();
    RunFrames(3);
    EXPECT_EQ(bone->currTipPos, tip);
    EXPECT_TRUE(bone->GetTransform()->LocalRotation() == rotation);
}

TEST_F(SpringBoneTest, ABoneWithoutAManagerAboveTakesTheUpdatingManagersRatio)
{
    for (const float ratio : {1.0f, 0.5f})
    {
        SCOPED_TRACE(testing::Message() << "ratio " << ratio);
        // The same bone twice: once under its manager, once a root of its own
        // listed by that manager.
        SpringManager* manager = Model("Model", ratio);
        SpringBone* owned = Bone(manager->GetTransform(), {0, 1, 0}, {-0.5f, 0, 0}, manager);
        SpringBone* orphan = Bone(nullptr, {0, 1, 0}, {-0.5f, 0, 0}, manager);
        EXPECT_EQ(orphan->managerRef.Get(), nullptr);
        RunFrames(4);
        EXPECT_EQ(orphan->currTipPos, owned->currTipPos);
        EXPECT_TRUE(orphan->GetTransform()->Rotation() == owned->GetTransform()->Rotation());
        EXPECT_FALSE(orphan->GetTransform()->Rotation() == Quaternion::Identity());
        Ostrel::Object::DestroyImmediate(manager->GetSceneObject());
        Ostrel::Object::DestroyImmediate(orphan->GetSceneObject());
    }
}

TEST_F(SpringBoneTest, ABoneTakesTheRatioOfItsOwnManagerWhenAnotherUpdatesIt)
{
    SpringManager* own = Model("Own", 0.5f);
    SpringManager* reference = Model("Reference", 0.5f);
    SpringManager* updater = Model("Updater", 1.0f);
    SpringBone* bone = Bone(own->GetTransform(), {0, 1, 0}, {-0.5f, 0, 0}, updater);
    SpringBone* same = Bone(reference->GetTransform(), {0, 1, 0}, {-0.5f, 0, 0}, reference);
    RunFrames(4);
    EXPECT_TRUE(bone->GetTransform()->Rotation() == same->GetTransform()->Rotation());
}

struct SpreadCase
{
    int bones;
    int ownSettings; // the bone that keeps its own forces, -1 none
};

TEST_F(SpringBoneTest, CurvesSpreadOverTheBonesSkippingThoseWithTheirOwnSettings)
{
    const SpreadCase cases[] = {{1, -1}, {5, -1}, {5, 2}, {2, 0}};
    for (const SpreadCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.bones << " bones, own settings " << c.ownSettings);
        SpringManager* manager = Model("Model", 1.0f);
        for (int i = 0; i < c.bones; ++i)
        {
            SpringBone* bone = Bone(manager->GetTransform(), {}, {-0.5f, 0, 0}, manager);
            bone->isUseEachBoneForceSettings = i == c.ownSettings;
            bone->stiffnessForce = -1.0f;
            bone->dragForce = -2.0f;
        }
        // A straight line from (1, 1) to (3, 0.2) and one from (0, 0.5) to
        // (2, 1.5).
        manager->stiffnessForce = 0.02f;
        manager->stiffnessCurve = Ostrel::AnimationCurve::Linear(1.0f, 1.0f, 3.0f, 0.2f);
        manager->dragForce = 0.8f;
        manager->dragCurve = Ostrel::AnimationCurve::Linear(0.0f, 0.5f, 2.0f, 1.5f);
        manager->UpdateParameters();
        for (int i = 0; i < c.bones; ++i)
        {
            const SpringBone* bone = manager->springBones[static_cast<std::size_t>(i)].Get();
            if (i == c.ownSettings)
            {
                EXPECT_EQ(bone->stiffnessForce, -1.0f);
                EXPECT_EQ(bone->dragForce, -2.0f);
                continue;
            }
            const float along = c.bones > 1 ? static_cast<float>(i) / static_cast<float>(c.bones - 1) : 0.0f;
            EXPECT_NEAR(bone->stiffnessForce, 0.02f * (1.0f - 0.8f * along), 1e-6f) << "bone " << i;
            EXPECT_NEAR(bone->dragForce, 0.8f * (0.5f + along), 1e-5f) << "bone " << i;
        }
        Ostrel::Object::DestroyImmediate(manager->GetSceneObject());
    }
}

TEST_F(SpringBoneTest, SpreadingByNameReachesEachFloatSettingAndNothingElse)
{
    SpringManager* manager = Model("Model", 1.0f);
    SpringBone* bone = Bone(manager->GetTransform(), {}, {-0.5f, 0, 0}, manager);
    const Ostrel::AnimationCurve flat = Ostrel::AnimationCurve::Linear(0.0f, 2.0f, 1.0f, 2.0f);
    manager->UpdateParameter("radius", 0.5f, flat);
    manager->UpdateParameter("threshold", 0.25f, flat);
    EXPECT_FLOAT_EQ(bone->radius, 1.0f);
    EXPECT_FLOAT_EQ(bone->threshold, 0.5f);
    // An unknown name, a field that is not a float setting and a curve
    // without keys change nothing.
    manager->UpdateParameter("springLength", 3.0f, flat);
    manager->UpdateParameter("nothing", 3.0f, flat);
    manager->UpdateParameter("dragForce", 3.0f, Ostrel::AnimationCurve());
    EXPECT_FLOAT_EQ(bone->springLength, 0.0f);
    EXPECT_FLOAT_EQ(bone->dragForce, 0.4f);
    EXPECT_EQ(bone->FloatField("stiffnessForce"), &bone->stiffnessForce);
    EXPECT_EQ(bone->FloatField("debug"), nullptr);
}

// A model template: the root with a manager and a wind, a hair bone whose
// tip is its child node, and a head collider.
std::vector<Ostrel::TemplateNode> ModelTemplate(Ostrel::TemplateComponents::Properties boneSettings)
{
    std::vector<Ostrel::TemplateNode> nodes(4);
    nodes[0].components = {{"SpringManager",
                            {{"dynamicRatio", "0.5"},
                             {"stiffnessForce", "0.03"},
                             {"dragForce", "0.2"},
                             {"springBones", "Hair"}}},
                           {"RandomWind", {{"isWindActive", "false"}, {"WindForce", "0.004"}}}};
    nodes[1].path = "Hair";
    nodes[1].components = {{"SpringBone", std::move(boneSettings)}};
    nodes[2].path = "Hair/End";
    nodes[3].path = "Head";
    nodes[3].components = {{"SpringCollider", {{"radius", "0.2"}, {"debug", "0"}}}};
    return nodes;
}

TEST_F(SpringBoneTest, TemplatesGiveEverySetting)
{
    RegisterAnimTemplateComponents();
    const Ostrel::ObjectTemplate model("Model", ModelTemplate({{"child", "Hair/End"},
                                                               {"child_offset", "0,-0.2,0"},
                                                               {"boneAxis", "0,-1,0"},
                                                               {"springForce", "0,-0.001,0"},
                                                               {"radius", "0.07"},
                                                               {"stiffnessForce", "0.02"},
                                                               {"dragForce", "0.3"},
                                                               {"threshold", "0.1"},
                                                               {"isUseEachBoneForceSettings", "true"},
                                                               {"debug", "false"},
                                                               {"colliders", "Head"}}));
    SceneObject* made = Ostrel::Instantiate(&model);
    ASSERT_NE(made, nullptr);
    auto* manager = made->GetComponent<SpringManager>();
    auto* wind = made->GetComponent<RandomWind>();
    SceneObject* hair = made->GetTransform()->Find("Hair")->GetSceneObject();
    auto* bone = hair->GetComponent<SpringBone>();
    auto* collider = made->GetTransform()->Find("Head")->GetSceneObject()->GetComponent<SpringCollider>();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(wind, nullptr);
    ASSERT_NE(bone, nullptr);
    ASSERT_NE(collider, nullptr);
    EXPECT_FLOAT_EQ(manager->dynamicRatio, 0.5f);
    EXPECT_FLOAT_EQ(manager->stiffnessForce, 0.03f);
    EXPECT_FLOAT_EQ(manager->dragForce, 0.2f);
    ASSERT_EQ(manager->springBones.size(), 1u);
    EXPECT_EQ(manager->springBones[0].Get(), bone);
    EXPECT_FALSE(wind->isWindActive);
    EXPECT_FLOAT_EQ(wind->WindForce, 0.004f);
    EXPECT_EQ(bone->child.Get(), made->GetTransform()->Find("Hair/End"));
    EXPECT_EQ(bone->child_offset, Vector3(0, -0.2f, 0));
    EXPECT_EQ(bone->boneAxis, Vector3(0, -1, 0));
    EXPECT_EQ(bone->springForce, Vector3(0, -0.001f, 0));
    EXPECT_FLOAT_EQ(bone->radius, 0.07f);
    EXPECT_FLOAT_EQ(bone->stiffnessForce, 0.02f);
    EXPECT_FLOAT_EQ(bone->dragForce, 0.3f);
    EXPECT_FLOAT_EQ(bone->threshold, 0.1f);
    EXPECT_TRUE(bone->isUseEachBoneForceSettings);
    EXPECT_FALSE(bone->debug);
    ASSERT_EQ(bone->colliders.size(), 1u);
    EXPECT_EQ(bone->colliders[0].Get(), collider);
    EXPECT_FLOAT_EQ(collider->radius, 0.2f);
    EXPECT_FALSE(collider->debug);
    // The bone found the root's manager when the tree woke.
    EXPECT_EQ(bone->managerRef.Get(), manager);
    RunFrames(1);
    // The inactive wind cleared the template's force.
    EXPECT_EQ(bone->springForce, Vector3::Zero());
    EXPECT_EQ(wind->springBones.size(), 1u);
    Ostrel::Object::DestroyImmediate(made);
}

TEST_F(SpringBoneTest, ASettingThatDoesNotReadIsTheTemplatesError)
{
    RegisterAnimTemplateComponents();
    const Ostrel::TemplateComponents::Properties cases[] = {
        {{"springLength", "1"}}, {{"radius", "wide"}}, {{"child_offset", "1,2"}}, {{"debug", "maybe"}}};
    for (const auto& settings : cases)
    {
        SCOPED_TRACE(settings[0].first);
        m_logs.clear();
        const Ostrel::ObjectTemplate model("Model", ModelTemplate(settings));
        SceneObject* made = Ostrel::Instantiate(&model);
        bool logged = false;
        for (const auto& m : m_logs)
            logged = logged ||
                     (m.type == Ostrel::LogType::Error && m.condition.find("Model") != std::string::npos);
        EXPECT_TRUE(logged);
        if (made != nullptr)
            Ostrel::Object::DestroyImmediate(made);
    }
}

} // namespace
