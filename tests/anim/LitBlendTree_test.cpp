// Blend trees: the one-dimensional weights, weights multiplied down the
// tree, the hand-over to the clip player with its 0.01 cut-off, the
// normalised time before any blend, unequal or out-of-range arrays, and a
// blend-tree state entered by a transition and re-weighed on a change.
#include "AnimFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using namespace AnimTesting;

// Checks how a blend tree turns float parameters into clip weights and how those reach the clip
// player. Calculate1DWeight splits a value between neighbouring thresholds, CalculateWeights
// assembles the flat node arrays and multiplies the splits down to the clips, and CrossFade or
// ApplyWeight plays the clips whose weight is large enough. The tests go from the bare weight
// function through a nested tree to a full animator, where a parameter change drives all of these
// steps.
struct WeightCase
{
    std::vector<float> thresholds;
    float value;
    std::vector<float> weights;
};

class Calculate1DWeightTable : public ::testing::TestWithParam<WeightCase>
{
};

TEST_P(Calculate1DWeightTable, BlendsTheTwoNeighbouringThresholds)
{
    // Starts with a stale entry, so the function must resize and overwrite its output; with no
    // thresholds the result has to be empty.
    std::vector<float> weights{9.0f};
    ChildTree::Calculate1DWeight(GetParam().value, GetParam().thresholds, weights);
    EXPECT_EQ(weights, GetParam().weights);
}

// Between thresholds the weight is linear: 1.5 lies halfway from 1 to 2, so both get 0.5. Values
// outside the range go wholly to the nearest end. Equal thresholds give the first one everything
// instead of dividing by zero, and NaN gives no weight at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, Calculate1DWeightTable,
    ::testing::Values(WeightCase{{0, 1, 2}, 1.5f, {0, 0.5f, 0.5f}}, WeightCase{{0, 1, 2}, 1.0f, {0, 1, 0}},
                      WeightCase{{0, 1, 2}, -1.0f, {1, 0, 0}}, WeightCase{{0, 1, 2}, 5.0f, {0, 0, 1}},
                      WeightCase{{1, 1}, 1.0f, {1, 0}}, WeightCase{{3}, -7.0f, {1}},
                      WeightCase{{3}, 70.0f, {1}}, WeightCase{{}, 1.0f, {}},
                      WeightCase{{0, 1}, std::numeric_limits<float>::quiet_NaN(), {0, 0}}));

class LitBlendTreeTest : public AnimFixture
{
protected:
    // Root on "P" over (0, 1): clip a and a node on "Q" over (0, 1) with
    // clips b and c.
    std::shared_ptr<LitBlendTreeSerialization> NestedTree()
    {
        auto tree = std::make_shared<LitBlendTreeSerialization>();
        auto root = std::make_shared<ChildTree>();
        root->blendParameter = "P";
        root->thresholds = {0, 1};
        auto inner = std::make_shared<ChildTree>();
        inner->blendParameter = "Q";
        inner->thresholds = {0, 1};
        tree->childTrees = {root, inner};
        // Parent -1 marks the root and 0 hangs the inner node under it. The local ID is the slot
        // among the parent's children, shared by clips and nodes: clip a takes slot 0 of the root
        // and the inner node slot 1.
        tree->parentTreeIDs = {-1, 0};
        tree->treeLocalIDs = {0, 1};
        for (const char* name : {"a", "b", "c"})
        {
            auto clip = std::make_shared<ChildClip>();
            clip->clip = Clip(name, 1.0f);
            tree->childClips.push_back(clip);
        }
        // Clip a belongs to node 0; b and c belong to node 1 in slots 0 and 1, matching its two
        // thresholds.
        tree->clipParentID = {0, 1, 1};
        tree->clipLocalIDs = {0, 0, 1};
        tree->parametersNames = {"P", "Q"};
        return tree;
    }
    LitFloatParameters Floats(float p, float q)
    {
        m_p = Param(LitAnimatorParameterType::Float, "P");
        m_p->defaultFloat = p;
        m_q = Param(LitAnimatorParameterType::Float, "Q");
        m_q->defaultFloat = q;
        // The list holds raw pointers, so the fixture members keep the parameters alive; a second
        // call replaces them and the earlier list must no longer be used.
        return {m_p.get(), m_q.get()};
    }
    std::shared_ptr<LitAnimatorParameter> m_p;
    std::shared_ptr<LitAnimatorParameter> m_q;
};

TEST_F(LitBlendTreeTest, NestedWeightsMultiplyDownTheTree)
{
    auto tree = NestedTree();
    const LitFloatParameters floats = Floats(0.25f, 0.5f);
    tree->CalculateWeights(&floats);
    EXPECT_EQ(tree->GetClipNames(), (std::vector<std::string>{"a", "b", "c"}));
    // P at 0.25 leaves 0.75 for a and 0.25 for the inner node; Q at 0.5 halves that to 0.125 each
    // for b and c.
    EXPECT_EQ(tree->clipWeights, (std::vector<float>{0.75f, 0.125f, 0.125f}));
    EXPECT_TRUE(tree->IsAssembled());
    // Assembled once: a second calculation adds no children.
    tree->CalculateWeights(&floats);
    EXPECT_EQ(tree->childTrees[0]->childTrees.size(), 1u);
}

TEST_F(LitBlendTreeTest, MissingInputsAreLogged)
{
    auto tree = NestedTree();
    tree->CalculateWeights(nullptr);
    EXPECT_TRUE(Logged(Ostrel::LogType::Error, "parameter null"));
    LitBlendTreeSerialization empty;
    const LitFloatParameters floats = Floats(0, 0);
    empty.CalculateWeights(&floats);
    EXPECT_TRUE(Logged(Ostrel::LogType::Error, "rootTree missing"));
    // The inner node still blends on Q, which now has no entry in the name list; this gives a
    // warning, not an exception.
    tree->parametersNames = {"P"};
    tree->CalculateWeights(&floats);
    EXPECT_TRUE(Logged(Ostrel::LogType::Warning, "Can't find Q   @ parameterNameToID"));
}

TEST_F(LitBlendTreeTest, UnequalOrOutOfRangeArraysAreLoggedAndSkipped)
{
    auto tree = NestedTree();
    // One parent for two nodes, a clip whose parent 5 does not exist and a clip in slot 9 are all
    // wrong at once. Clip a stays valid and must still get 1 - 0.25 = 0.75.
    tree->parentTreeIDs = {-1};
    tree->clipParentID = {0, 5, 1};
    tree->clipLocalIDs = {0, 0, 9};
    const LitFloatParameters floats = Floats(0.25f, 0.5f);
    tree->m_ownerName = "Hero";
    tree->CalculateWeights(&floats);
    EXPECT_TRUE(Logged(Ostrel::LogType::Error, "node arrays of unequal length @ Hero"));
    EXPECT_TRUE(Logged(Ostrel::LogType::Error, "clip 1 has no valid parent @ Hero"));
    EXPECT_EQ(tree->clipWeights[0], 0.75f);
}

TEST_F(LitBlendTreeTest, OtherNodeTypesAreNotImplemented)
{
    auto tree = NestedTree();
    tree->childTrees[0]->type = static_cast<BlendTreeType>(1);
    const LitFloatParameters floats = Floats(0, 0);
    EXPECT_THROW(tree->CalculateWeights(&floats), std::logic_error);
}

TEST_F(LitBlendTreeTest, CrossFadeBlendsFromOneHundredthAndStopsBelow)
{
    auto tree = NestedTree();
    Ostrel::SceneObject* obj = Ostrel::SceneObject::Create("Player");
    auto* player = obj->AddComponent<Ostrel::Animation>();
    for (const auto& c : tree->childClips)
        player->AddClip(c->clip.Get());
    EXPECT_EQ(tree->GetNormalizedTime(*player), 1.0f) << "before any blend";
    // b is playing beforehand, so its stopping below shows that CrossFade ends clips under the
    // cut-off and does not merely leave them unstarted.
    player->Play("b");
    tree->GetClipNames();
    // Set by hand to sit on both sides of the limit: 0.01 still plays, 0.009 does not.
    tree->clipWeights = {0.01f, 0.009f, 0.0f};
    tree->CrossFade(*player, 0.5f);
    EXPECT_TRUE(player->IsPlaying("a"));
    EXPECT_FLOAT_EQ(player->GetState("a")->Weight(), 0.01f);
    EXPECT_FALSE(player->IsPlaying("b"));
    EXPECT_EQ(tree->lastClipName, "a");
    EXPECT_EQ(player->SyncLayerCount(), 3);
    // GetNormalizedTime reads the clip that CrossFade recorded as the last one, so moving a's time
    // moves the tree's time.
    player->GetState("a")->SetNormalizedTime(0.4f);
    EXPECT_FLOAT_EQ(tree->GetNormalizedTime(*player), 0.4f);
    tree->clipWeights = {0.0f, 0.5f, 0.5f};
    tree->ApplyWeight(*player);
    EXPECT_FALSE(player->IsPlaying("a"));
    EXPECT_TRUE(player->IsPlaying("c"));
    EXPECT_EQ(tree->lastClipName, "a") << "ApplyWeight leaves the last clip";
    EXPECT_EQ(player->SyncLayerCount(), 3);
}

TEST_F(LitBlendTreeTest, ABlendTreeStateIsWeighedOnEntryAndOnEveryChange)
{
    auto tree = NestedTree();
    auto idle = std::make_shared<LitAnimatorState>(Clip("idle", 1.0f), "Idle");
    idle->transitions = {Trans(1, {Cond(LitAnimatorConditionMode::Greater, "P", 0.1f)}, 0.0f)};
    auto move = std::make_shared<LitAnimatorState>(tree, "Move");
    // The player is given the idle clip and the three clips of the tree, the same four that the
    // machine reports at the end.
    std::vector<Ostrel::AnimationClip*> clips{idle->clip.Get()};
    for (const auto& c : tree->childClips)
        clips.push_back(c->clip.Get());
    Build({idle, move},
          {Param(LitAnimatorParameterType::Float, "P"), Param(LitAnimatorParameterType::Float, "Q")}, clips);
    Activate();
    // Q goes first because setting P to 0.25 passes the 0.1 condition and enters Move at once; the
    // entry weights then already use Q at 0.5.
    m_animator->SetFloat("Q", 0.5f);
    m_animator->SetFloat("P", 0.25f);
    EXPECT_EQ(Current(), "Move");
    EXPECT_FLOAT_EQ(m_player->GetState("a")->Weight(), 0.75f);
    EXPECT_FLOAT_EQ(m_player->GetState("b")->Weight(), 0.125f);
    // No frame runs in between: SetFloat itself weighs the tree again. P at 1 gives the inner node
    // everything, so a stops and c gets 1 * 0.5.
    m_animator->SetFloat("P", 1.0f);
    EXPECT_FALSE(m_player->IsPlaying("a"));
    EXPECT_FLOAT_EQ(m_player->GetState("c")->Weight(), 0.5f);
    m_animator->SetSpeed(0.5f);
    EXPECT_EQ(m_player->GetState("c")->Speed(), 0.5f);
    EXPECT_EQ(Machine().GetClips().size(), 4u);
}

} // namespace
