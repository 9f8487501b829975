// The UI model nodes: the root's name, layer and place, node numbers one
// above the highest in use (names too short or not numbers count as 0), their
// world heights, and the reset that destroys the root.
#include "platform/engine/EngineFixture.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Transform.h"
#include "ui/ModelViewManager.h"
#include "util/StopGameCleaner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Ostrel;
using Ostrel::UI::ModelViewManager;

// The manager keeps its root in static state, which each test must drop before the engine is taken
// down, or the next test would start with it.
class ModelViewManagerTest : public EngineTesting::EngineFixture
{
protected:
    void TearDown() override
    {
        ModelViewManager::ClearStaticState();
        EngineFixture::TearDown();
    }
};

// Node n stands at world height -100 * n. The root's own -500 does not add to that, so the first
// node is 400 above the root in local terms.
TEST_F(ModelViewManagerTest, NodesStandAHundredApartBelowTheRoot)
{
    // Asked for before the root, to show that a new node brings the root into being.
    SceneObject* first = ModelViewManager::GetNewUIModelNode();
    SceneObject* root = ModelViewManager::GetUIModelRoot();
    EXPECT_EQ(root->Name(), "UI Model Root");
    EXPECT_EQ(root->Layer(), 8);
    EXPECT_EQ(root->GetTransform()->Position().y, -500.0f);
    EXPECT_EQ(first->Name(), "UIModel_1");
    EXPECT_EQ(first->GetTransform()->Parent(), root->GetTransform());
    EXPECT_EQ(first->GetTransform()->Position().y, -100.0f);
    EXPECT_EQ(first->Layer(), 0) << "the node keeps the default layer";
    SceneObject* second = ModelViewManager::GetNewUIModelNode();
    EXPECT_EQ(second->Name(), "UIModel_2");
    EXPECT_EQ(second->GetTransform()->Position().y, -200.0f);
    // Creating in advance when a root already exists must keep that root and its nodes.
    ModelViewManager::UIModelPreCreate();
    EXPECT_EQ(ModelViewManager::GetUIModelRoot(), root);
}

// The number is read from the ninth character on, and the characters before it are not compared
// with the usual prefix.
TEST_F(ModelViewManagerTest, TheNextNumberIsOneAboveTheHighestParsedName)
{
    struct Case
    {
        std::vector<std::string> children;
        std::string expected;
    };
    // "Anything7" has eight letters before its digit, so it counts as 7 and the next is 8. A
    // negative number parses but loses to 2, which gives 3.
    const Case cases[] = {
        {{}, "UIModel_1"},
        {{"UIModel_4", "UIModel_2"}, "UIModel_5"},
        {{"UIModel_x"}, "UIModel_1"},
        {{"UIModel_"}, "UIModel_1"},
        {{"short"}, "UIModel_1"},
        {{""}, "UIModel_1"},
        {{"Anything7"}, "UIModel_8"},
        {{"UIModel_-3", "UIModel_2"}, "UIModel_3"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        // The handle turns null once the object is destroyed, so it can be asked after the reset,
        // when a raw pointer could not.
        const Handle<SceneObject> root(ModelViewManager::GetUIModelRoot());
        for (const std::string& name : c.children)
            SceneObject::Create(name)->GetTransform()->SetParent(root->GetTransform(), false);
        EXPECT_EQ(ModelViewManager::GetNewUIModelNode()->Name(), c.expected);
        ModelViewManager::ClearStaticState();
        // The root goes by the end of a frame. The next case then starts with a new, empty root,
        // and no names are carried over.
        RunFrames(1);
        EXPECT_EQ(root.Get(), nullptr);
    }
}

// The manager's reset is also reached through the common clean-up, without a call to the manager
// itself.
TEST_F(ModelViewManagerTest, TheStopCleanerDestroysTheRoot)
{
    const Handle<SceneObject> root(ModelViewManager::GetUIModelRoot());
    StopGameCleaner::ClearAll();
    RunFrames(1);
    EXPECT_EQ(root.Get(), nullptr);
    // Asking again after the clean-up makes a new root, so the manager stays usable.
    EXPECT_NE(ModelViewManager::GetUIModelRoot(), nullptr);
}

} // namespace
