// Shared lightmap coordinates: the entries' equality, update and text, and
// Load's start index (given, from the renderer, from the terrain, neither)
// with the targets gathered under "UV2BatchRoot0".
#include "AssistFixture.h"
#include "anim/UV2ShareManager.h"
#include "platform/engine/Transform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Ostrel::Vector4;

namespace
{

// The tests build their targets and sources with Renderer and read back what was logged through
// Errors, which rests on the base fixture's captured messages.
class UV2ShareManagerTest : public AnimTesting::AssistFixture
{
protected:
    // The default of -1 differs from every index the Load test expects, so a renderer that Load
    // passed over would fail the check.
    static Ostrel::MeshRenderer* Renderer(const std::string& name, int lightmapIndex = -1)
    {
        auto* renderer = Ostrel::SceneObject::Create(name)->AddComponent<Ostrel::MeshRenderer>();
        renderer->SetLightmapIndex(lightmapIndex);
        return renderer;
    }
    std::vector<std::string> Errors() const { return Messages(Ostrel::LogType::Error); }
};

TEST_F(UV2ShareManagerTest, EntriesAreEqualByTargetAndUpdateTheirSourceSide)
{
    Ostrel::MeshRenderer* target = Renderer("Wall");
    Ostrel::MeshRenderer* source = Renderer("Floor");
    UV2Data a;
    a.targetObj = target;
    // The two IDs differ on purpose: a and b must be equal by targetObj alone, whatever the other
    // fields hold.
    a.targetObjInstanceID = 11;
    UV2Data b;
    b.targetObj = target;
    b.targetObjInstanceID = 12;
    b.sourceObj = source;
    b.sourceObjInstanceID = 21;
    b.lightmapIndex = 3;
    b.lightmapScaleOffset = Vector4(0.5f, 0.5f, 0.25f, 0);
    UV2Data other;
    // The target here is b's source, so a match on the wrong side of the entry would show up.
    other.targetObj = source;
    EXPECT_TRUE(a == b) << "the same target";
    EXPECT_FALSE(a == other);

    a.UpdateValue(b);
    EXPECT_EQ(a.sourceObj.Get(), source);
    EXPECT_EQ(a.sourceObjInstanceID, 21);
    EXPECT_EQ(a.lightmapIndex, 3);
    EXPECT_EQ(a.lightmapScaleOffset, Vector4(0.5f, 0.5f, 0.25f, 0));
    EXPECT_EQ(a.targetObjInstanceID, 11) << "the target side stays";
}

TEST_F(UV2ShareManagerTest, TextFormListsEveryFieldOnItsOwnLine)
{
    UV2Data entry;
    entry.targetObj = Renderer("Wall");
    entry.targetObjInstanceID = 42;
    entry.lightmapIndex = -1;
    // The values pin fixed notation with six decimals: 0.1234565 rounds up to 0.123457, and 1e-7
    // prints as 0.000000, not with an exponent.
    entry.lightmapScaleOffset = Vector4(1.0f, 0.1234565f, -2.5f, 1e-7f);
    entry.sourceObjInstanceID = 7;
    // The source was left unset, so its line ends right after the colon while its ID still prints;
    // the last line has a line break too.
    EXPECT_EQ(entry.ToString(), "targetObj:Wall\r\n"
                                "targetObjInstanceID:42\r\n"
                                "lightmapIndex:-1\r\n"
                                "lightmapScaleOffset:(1.000000, 0.123457, -2.500000, 0.000000)\r\n"
                                "sourceObj:\r\n"
                                "sourceObjInstanceID:7\r\n");
}

TEST_F(UV2ShareManagerTest, LoadTakesItsStartIndexFromTheCallOrTheData)
{
    // A start of -2 stands for "not given". The call's 5 wins over both components (5 + 2 = 7),
    // the renderer's 3 wins over the terrain's 8 (3 + 2 = 5), and with neither the start is 0 and
    // an error is logged. The 2 is the first entry's own lightmapIndex.
    const struct
    {
        const char* what;
        int start;
        bool withRenderer;
        bool withTerrain;
        int expectedFirst;
        bool error;
    } cases[] = {
        {"given", 5, true, true, 5 + 2, false},
        {"from the renderer", -2, true, true, 3 + 2, false},
        {"from the terrain alone", -2, false, true, 8 + 2, false},
        {"neither", -2, false, false, 0 + 2, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The fixture is made once per test, not once per case, so messages would carry over from
        // one case to the next.
        m_logs.clear();
        Ostrel::SceneObject* holder = Ostrel::SceneObject::Create("Holder");
        auto* manager = holder->AddComponent<UV2ShareManager>();
        if (c.withRenderer)
            manager->index0Renderer = Renderer("Index0", 3);
        if (c.withTerrain)
        {
            auto* terrain = Ostrel::SceneObject::Create("Ground")->AddComponent<Ostrel::Terrain>();
            terrain->SetLightmapIndex(8);
            manager->index0Terrain = terrain;
        }
        Ostrel::MeshRenderer* first = Renderer("First");
        // Disabled first, so that the Enabled check below proves that Load switched it on.
        first->SetEnabled(false);
        Ostrel::MeshRenderer* second = Renderer("Second");
        Ostrel::MeshRenderer* gone = Renderer("Gone");
        // The two unusable entries, one without a target and one whose target is destroyed, lie
        // between the good ones; a Load that stopped at the first of them would never reach the
        // second renderer.
        manager->data.resize(4);
        manager->data[0].targetObj = first;
        manager->data[0].lightmapIndex = 2;
        manager->data[0].lightmapScaleOffset = Vector4(0.5f, 0.5f, 0, 0);
        manager->data[1].lightmapIndex = 9; // no target
        manager->data[2].targetObj = gone;
        manager->data[3].targetObj = second;
        manager->data[3].lightmapIndex = 0;
        // This must come before Load, so that the entry refers to a destroyed object; gone must
        // not be used afterwards.
        Ostrel::Object::DestroyImmediate(gone->GetSceneObject());

        manager->Load(c.start);
        Ostrel::Transform* root = holder->GetTransform()->Find("UV2BatchRoot0");
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->ChildCount(), 2);
        EXPECT_EQ(first->GetTransform()->Parent(), root);
        EXPECT_TRUE(first->Enabled());
        EXPECT_EQ(first->LightmapIndex(), c.expectedFirst);
        EXPECT_EQ(first->LightmapScaleOffset(), Vector4(0.5f, 0.5f, 0, 0));
        // This entry's own index is 0, so it gets the bare start index, for example 7 - 2 = 5 in
        // the first case.
        EXPECT_EQ(second->LightmapIndex(), c.expectedFirst - 2);
        const std::vector<std::string> expectedErrors =
            c.error ? std::vector<std::string>{"UV2ShareManager.Load: field index0Renderer and index0Terrain "
                                               "is null,Set lightmapStartIndex to 0!"}
                    : std::vector<std::string>{};
        // The whole list is compared, so an error logged for one of the skipped entries would fail
        // the case as well.
        EXPECT_EQ(Errors(), expectedErrors);
    }
}

} // namespace
