// The model settings: the animator's "speed" chosen from a movement speed,
// the destruction warning, and the template settings of the model
// components.
#include "world/KTModelConfig.h"
#include "world/ModelParam.h"

#include "platform/engine/AnimatorController.h"
#include "platform/engine/AssetBundle.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/SceneObject.h"

#include <gmock/gmock.h>

#include <string>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace
{

// Checks the number KTModelConfig writes to the animator's "speed", the log entry it leaves when
// destroyed, and the values it and ModelParam take from an object template. The speed tests put a
// marker value into the animator, call SetupAnimationSpeed and read the parameter back, so a call
// that writes nothing can be told from one that writes 0. The log tests read the messages gathered
// in m_logs, which they clear when earlier ones would get in the way.
class KTModelConfigTest : public EngineTesting::EngineFixture
{
protected:
    // A model with an initialised animator that has the float "speed".
    KTModelConfig* MakeModel(float scale = 1.0f, bool withAnimator = true)
    {
        Ostrel::SceneObject* go = Ostrel::SceneObject::Create("Model");
        go->GetTransform()->SetLocalScale({scale, scale, scale});
        if (withAnimator)
        {
            // The animator is added before KTModelConfig, so it is already on the object when that
            // component arrives. m_animator refers to the latest animator made; a model without
            // one leaves it pointing at the earlier model's.
            m_animator = go->AddComponent<Ostrel::Animator>();
            m_animator->SetRuntimeAnimatorController(Ostrel::AnimatorController::Create(
                "walker", {Ostrel::AnimatorControllerParameter{"speed"}}, {}));
        }
        return go->AddComponent<KTModelConfig>();
    }

    // "speed" after SetupAnimationSpeed, which starts from 42.
    float SpeedAfter(KTModelConfig& model, float moveSpeed)
    {
        // None of the expected results is 42, so reading it back means that nothing was written.
        m_animator->SetFloat("speed", 42.0f);
        model.SetupAnimationSpeed(moveSpeed);
        return m_animator->GetFloat("speed");
    }

    // Exceptions are collected too, so a test that expects no warnings also fails on a logged
    // exception.
    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> warnings;
        for (const EngineTesting::LoggedMessage& m : m_logs)
        {
            if (m.type == Ostrel::LogType::Warning || m.type == Ostrel::LogType::Exception)
                warnings.push_back(m.condition);
        }
        return warnings;
    }

    Ostrel::Animator* m_animator = nullptr;
};

TEST_F(KTModelConfigTest, AnimationSpeedFollowsTheModelsSpeeds)
{
    struct Case
    {
        float scale;
        float moveSpeed;
        float expected;
    };
    // walk 2, run 1 (counts as 3.6), sprint 6.
    const Case cases[] = {
        {1.0f, 0.0005f, 0.0f}, {1.0f, -0.0005f, 0.0f}, {1.0f, -2.0f, -1.0f},
        {1.0f, 1.0f, 1.0f},    {1.0f, 2.68f, 1.0f}, // 7.18 <= 2 x 3.6
        {1.0f, 2.7f, 2.0f},                         // 7.29 > 7.2, below 3.6 x 6
        {1.0f, 4.65f, 3.0f},                        // 21.6 <= 21.62
        {2.0f, 5.3f, 1.0f},                         // 28.09 <= 4 x 7.2
        {2.0f, 6.0f, 2.0f},    {2.0f, 9.3f, 3.0f},
    };
    KTModelConfig* model = MakeModel();
    model->MoveSpeedConfig = MoveSpeedConfig{2.0f, 1.0f, 6.0f, false};
    for (const Case& c : cases)
    {
        // Just the x scale varies, so it alone must scale the speeds. At 2 they double and the
        // limits on the squared speed grow fourfold, to 28.8 and 86.4.
        model->GetTransform()->SetLocalScale({c.scale, 1.0f, 1.0f});
        EXPECT_EQ(SpeedAfter(*model, c.moveSpeed), c.expected) << c.scale << " " << c.moveSpeed;
    }
}

TEST_F(KTModelConfigTest, SprintNeedsASprintSpeedAndWalkAWalkSpeed)
{
    KTModelConfig* model = MakeModel();
    model->MoveSpeedConfig = MoveSpeedConfig{0.0f, 4.0f, 0.0f, false};
    // With a walk speed of 0 even a slow 0.5 counts as running. Below, 50 stays at 2 as well:
    // without a sprint speed the product is 0, and the comparison alone would pick sprint.
    EXPECT_EQ(SpeedAfter(*model, 0.5f), 2.0f);
    EXPECT_EQ(SpeedAfter(*model, 50.0f), 2.0f);
}

TEST_F(KTModelConfigTest, NothingIsWrittenWithoutSpeedsOrAnInitialisedAnimator)
{
    KTModelConfig* model = MakeModel();
    EXPECT_EQ(SpeedAfter(*model, 0.0005f), 0.0f); // no speeds: still 0 for a standstill
    EXPECT_EQ(SpeedAfter(*model, 3.0f), 42.0f);
    model->MoveSpeedConfig = MoveSpeedConfig{2.0f, 4.0f, 6.0f, false};
    // The marker is written while the animator is still enabled, since a write after the next line
    // would itself be warned about. SpeedAfter can't be used from here on for the same reason.
    m_animator->SetFloat("speed", 42.0f);
    m_animator->SetEnabled(false);
    m_logs.clear();
    // A write to an animator that is not initialised would be warned about.
    model->SetupAnimationSpeed(0.0f);
    model->SetupAnimationSpeed(3.0f);
    EXPECT_THAT(Warnings(), IsEmpty());
    KTModelConfig* bare = MakeModel(1.0f, false);
    bare->MoveSpeedConfig = MoveSpeedConfig{2.0f, 4.0f, 6.0f, false};
    // Without an animator the call has to return quietly; there is no parameter to read back.
    bare->SetupAnimationSpeed(3.0f);
    EXPECT_EQ(bare->Animator(), nullptr);
}

TEST_F(KTModelConfigTest, DestructionWarnsWhenAskedWithTheTrace)
{
    KTModelConfig* quiet = MakeModel(1.0f, false);
    Ostrel::Object::DestroyImmediate(quiet->GetSceneObject());
    EXPECT_THAT(Warnings(), IsEmpty());

    for (const std::string trace : {"", "at the script"})
    {
        m_logs.clear();
        Ostrel::SceneObject* parent = Ostrel::SceneObject::Create("Root");
        KTModelConfig* model = MakeModel(1.0f, false);
        // The parent is what gets destroyed, so the warning must also come when the model goes
        // down with its hierarchy, and its path must still include the root.
        model->GetTransform()->SetParent(parent->GetTransform());
        model->SetWarnDestroy(true);
        model->m_destroyTrace = trace;
        // The id is that of the transform, and it has to be read before the object is gone.
        const std::string id = std::to_string(model->GetTransform()->GetInstanceId());
        Ostrel::Object::DestroyImmediate(parent);
        // Exactly one message is expected. The line break is added just when there is a trace to
        // follow it.
        EXPECT_THAT(Warnings(), ElementsAre("KTModel destroyed unexpectly: Root/Model(" + id + ")" +
                                            (trace.empty() ? "" : "\n" + trace)));
    }
}

TEST_F(KTModelConfigTest, TemplatesGiveTheModelComponentsTheirSettings)
{
    // The template names its components as text, so their types must be registered before it is
    // instantiated.
    RegisterModelTemplateComponents();
    Ostrel::BundleBody body{"models", false, {}, 0};
    Ostrel::BundleAssetRecord model;
    model.kind = Ostrel::AssetKind::ObjectTemplate;
    model.name = "wolf";
    model.nodes.resize(1);
    model.nodes[0].components = {
        {"KTModelConfig",
         {{"IsPlayerModel", "true"}, {"runSpeed", "5.5"}, {"walkSpeed", "2"}, {"WarnDestroy", "0"}}},
        {"ModelParam", {{"PreScale", "1.25"}, {"InvisibleModel", "true"}, {"SwimHeight", "0.5"}}},
    };
    body.assets.push_back(model);
    // Writing the bundle and loading it again sends the settings through the stored format, and
    // not straight from the record to the components.
    Ostrel::AssetBundle* bundle = Ostrel::AssetBundle::LoadFromMemory(Ostrel::AssetBundleFormat::Write(body));
    ASSERT_NE(bundle, nullptr);
    auto* tree = Ostrel::Instantiate(static_cast<Ostrel::ObjectTemplate*>(bundle->LoadAllAssets().at(0)));
    ASSERT_NE(tree, nullptr);
    const KTModelConfig* config = tree->GetComponent<KTModelConfig>();
    ASSERT_NE(config, nullptr);
    EXPECT_TRUE(config->IsPlayerModel);
    EXPECT_FALSE(config->IsHostModel);
    ASSERT_TRUE(config->MoveSpeedConfig.has_value());
    EXPECT_EQ(config->MoveSpeedConfig->walkSpeed, 2.0f);
    EXPECT_EQ(config->MoveSpeedConfig->runSpeed, 5.5f);
    EXPECT_EQ(config->MoveSpeedConfig->sprintSpeed, 0.0f);
    const ModelParam* param = tree->GetComponent<ModelParam>();
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->PreScale, 1.25f);
    EXPECT_TRUE(param->InvisibleModel);
    EXPECT_EQ(param->SwimHeight, 0.5f);
    // A setting the template does not mention keeps the component's own default, here 1 and not 0.
    EXPECT_EQ(param->SimpleShadowExtraScaleX, 1.0f);
}

} // namespace
