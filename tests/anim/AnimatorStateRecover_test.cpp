// The engine animator's state saver: parameters and layer states across a
// hide and show, the next state of a transition, a state begun by name in
// the frame of the save, a changed layer count, the switch, and the
// parameter accessors with and without an initialised animator.
#include "AssistFixture.h"
#include "anim/AnimatorStateRecover.h"
#include "platform/engine/NameHash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using OstrelAssist::AnimatorStateRecover;
using OstrelAssist::ControllerParameters;

namespace
{

// Hides and shows a model and checks that the saver brings its animator back to where it was.
// Deactivating the object records the parameters and the state of each layer, activating it writes
// them back, and the record is then used up. OnBeginPlay can note a state begun by name, which
// counts only for a save in the same frame. The parameter accessors work on the saver's own list
// too, so they give answers while the animator has no controller.
class AnimatorStateRecoverTest : public AnimTesting::AssistFixture
{
protected:
    AnimatorStateRecover* AddRecover(Ostrel::Animator& animator)
    {
        auto* recover = m_model->AddComponent<AnimatorStateRecover>();
        // The saver handles only the parameters in its list, so they are copied here in the
        // controller's order: Speed at 0, Count at 1, Grounded at 2.
        for (const Ostrel::AnimatorControllerParameter& parameter : animator.Parameters())
            recover->parameters.emplace_back(parameter);
        return recover;
    }
    void HideAndShow()
    {
        m_model->SetActive(false);
        m_model->SetActive(true);
    }
};

TEST_F(AnimatorStateRecoverTest, TheParameterRecordCopiesTheEngineParameter)
{
    // The integer, float and boolean values are copied whatever the type is, and the hash is
    // worked out from the name.
    const ControllerParameters p(Ostrel::AnimatorControllerParameter{
        "Count", Ostrel::AnimatorControllerParameterType::Int, 1.5f, 4, true});
    EXPECT_EQ(p.type, Ostrel::AnimatorControllerParameterType::Int);
    EXPECT_EQ(p.name, "Count");
    EXPECT_EQ(p.nameHash, Ostrel::NameHash("Count"));
    EXPECT_EQ(p.savedInt, 4);
    EXPECT_FLOAT_EQ(p.savedFloat, 1.5f);
    EXPECT_TRUE(p.savedBool);
}

TEST_F(AnimatorStateRecoverTest, AHiddenModelResumesItsParametersAndStates)
{
    struct Case
    {
        const char* what;
        bool frameBetween; // a frame passes between OnBeginPlay and the hide
        const char* upperState;
        float upperTime; // < 0: where the layer was at the hide
    };
    const Case cases[] = {
        {"begun by name in the frame of the hide", false, "Upper.Wave", 0.3f},
        {"begun by name a frame before", true, "Upper.Wave", -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ostrel::Engine::Instance().Reset();
        Ostrel::Animator* animator = MakeModel();
        AnimatorStateRecover* recover = AddRecover(*animator);
        RunFrames(1);
        // These values differ from the controller's defaults, such as 0.5 for Speed and true for
        // Grounded, so a plain reset cannot pass for a restore.
        animator->SetFloat("Speed", 2.5f);
        animator->SetInteger("Count", 7);
        animator->SetBool("Grounded", false);
        animator->SetTrigger("Jump");
        // Leaves layer 0 between two states at the hide. The restore must end in Run, the target,
        // and not in Idle, where the transition began.
        ASSERT_TRUE(animator->BeginTransition(0, Ostrel::NameHash("Base.Run")));
        animator->Play("Wave", 1, 0.4f);
        // A zero step makes the Play take effect without moving its time on from 0.4.
        animator->Update(0.0f);
        // Given 0.3 while the animator stands at 0.4, so the restored time tells which source was
        // used. In the same frame it is 0.3; after a frame in between, the note is out of date and
        // the animator's own time counts.
        recover->OnBeginPlay(1, "Wave", 0.3f);
        if (c.frameBetween)
            RunFrames(1);
        // Must be read before the hide, since the frame in between has moved the layer on from
        // 0.4.
        const float expectedTime =
            c.upperTime >= 0.0f ? c.upperTime : animator->GetCurrentAnimatorStateInfo(1).normalizedTime;
        HideAndShow();
        EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), 2.5f);
        EXPECT_EQ(animator->GetInteger("Count"), 7);
        EXPECT_FALSE(animator->GetBool("Grounded"));
        EXPECT_FALSE(animator->GetBool("Jump")) << "triggers are not saved";
        EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).fullPathHash, Ostrel::NameHash("Base.Run"))
            << "the next state of the transition";
        const Ostrel::AnimatorStateInfo upper = animator->GetCurrentAnimatorStateInfo(1);
        EXPECT_EQ(upper.fullPathHash, Ostrel::NameHash(c.upperState));
        EXPECT_FLOAT_EQ(upper.normalizedTime, expectedTime);
        EXPECT_FALSE(recover->HasSavedValue()) << "a record is used once";
        EXPECT_TRUE(Warnings().empty());
    }
}

TEST_F(AnimatorStateRecoverTest, WithoutTheSaverOrWithItSwitchedOffHidingLosesTheState)
{
    for (const bool withSaver : {false, true})
    {
        SCOPED_TRACE(withSaver ? "switched off" : "no saver");
        Ostrel::Engine::Instance().Reset();
        Ostrel::Animator* animator = MakeModel();
        if (withSaver)
        {
            AnimatorStateRecover* recover = AddRecover(*animator);
            // Switched off, the saver must behave as if it were absent, so both rounds share the
            // same expectations.
            recover->EnableRecover(false);
        }
        animator->SetFloat("Speed", 2.5f);
        animator->Play("Run", 0, 0.5f);
        animator->Update(0.0f);
        HideAndShow();
        // The animator alone starts over when it is shown: Speed is back at its default 0.5 and
        // layer 0 at Idle.
        EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), 0.5f);
        EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).fullPathHash, Ostrel::NameHash("Base.Idle"));
    }
}

TEST_F(AnimatorStateRecoverTest, ARecoverAfterALayerCountChangeWarnsAndRestoresTheCommonLayers)
{
    Ostrel::Animator* animator = MakeModel(2);
    AddRecover(*animator);
    animator->Play("Jump", 0, 0.5f);
    animator->Play("Wave", 1, 0.5f);
    animator->Update(0.0f);
    // The order matters: two layers are recorded at the hide, the controller is swapped while the
    // model is hidden, and the restore then meets only one layer.
    m_model->SetActive(false);
    animator->SetRuntimeAnimatorController(Controller(1));
    m_model->SetActive(true);
    EXPECT_EQ(Warnings(), (std::vector<std::string>{"LoadState layer count dismatch, animator.layerCount: 1, "
                                                    "m_layerInfos.Length: 2, on SceneObject: Model"}));
    const Ostrel::AnimatorStateInfo base = animator->GetCurrentAnimatorStateInfo(0);
    // Layer 0 exists on both sides, so it is still restored with its state and time; the record of
    // layer 1 has no counterpart and is dropped.
    EXPECT_EQ(base.fullPathHash, Ostrel::NameHash("Base.Jump"));
    EXPECT_FLOAT_EQ(base.normalizedTime, 0.5f);
}

TEST_F(AnimatorStateRecoverTest, ABeginPlayOutsideTheLayersIsIgnored)
{
    Ostrel::Animator* animator = MakeModel(2);
    AnimatorStateRecover* recover = AddRecover(*animator);
    // With two layers the valid indexes are 0 and 1, so 2 is the first one past the end and -1
    // lies before the start.
    for (const int layer : {-1, 2, 5})
        recover->OnBeginPlay(layer, "Wave", 0.5f);
    ASSERT_EQ(recover->LayerInfos().size(), 2u);
    for (const auto& info : recover->LayerInfos())
        EXPECT_EQ(info.savedFrame, 0);
}

TEST_F(AnimatorStateRecoverTest, ParametersAreSetOnTheAnimatorAndKeptAsSavedValues)
{
    struct Case
    {
        const char* what;
        bool initialised;
    };
    for (const Case c : {Case{"initialised", true}, Case{"without a controller", false}})
    {
        SCOPED_TRACE(c.what);
        Ostrel::Engine::Instance().Reset();
        Ostrel::Animator* animator = MakeModel();
        AnimatorStateRecover* recover = AddRecover(*animator);
        // Removing the controller leaves the animator without parameters, but the saver's list was
        // filled before and still answers.
        if (!c.initialised)
            animator->SetRuntimeAnimatorController(nullptr);
        m_logs.clear();
        // Nothing has been set yet, so without a controller this value can come only from the
        // copied list.
        EXPECT_EQ(recover->GetBool("Grounded"), true) << "the default";
        recover->SetBool("Grounded", false);
        recover->SetFloat("Speed", 4.0f);
        recover->SetInteger("Count", 9);
        EXPECT_FALSE(recover->GetBool("Grounded"));
        EXPECT_FLOAT_EQ(recover->GetFloat("Speed"), 4.0f);
        EXPECT_EQ(recover->GetInteger("Count"), 9);
        // A set must reach the saved value as well as the animator, or the two would disagree at
        // the next hide.
        EXPECT_FALSE(recover->parameters[2].savedBool);
        EXPECT_FLOAT_EQ(recover->parameters[0].savedFloat, 4.0f);
        EXPECT_EQ(recover->parameters[1].savedInt, 9);
        if (c.initialised)
        {
            // With a controller present, the animator itself is asked too, because reading through
            // the saver alone would not show that the value was passed on.
            EXPECT_FALSE(animator->GetBool("Grounded"));
            EXPECT_EQ(animator->GetInteger("Count"), 9);
        }
        else
        {
            // Not listed: false and 0, and nothing logged.
            EXPECT_FALSE(recover->GetBool("Missing"));
            EXPECT_FLOAT_EQ(recover->GetFloat("Missing"), 0.0f);
            EXPECT_EQ(recover->GetInteger("Missing"), 0);
            EXPECT_TRUE(Warnings().empty());
        }
    }
}

} // namespace
