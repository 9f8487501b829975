// The bonus effect's test keys: the show routine's waits and order, a
// missing missile child, overlapping shows, and the reset.
#include "platform/engine/EngineFixture.h"

#include "platform/engine/Input.h"
#include "platform/engine/Random.h"
#include "platform/engine/Transform.h"
#include "world/Fx_Bonus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

using Ostrel::SceneObject;
using Ostrel::Vector3;

namespace
{

// Drives an Fx_Bonus component through key presses and direct calls, on a scene of plain named
// objects, and reads the result from which objects are active. SetUp builds five direction objects
// with their missile and effect children, all hidden. The component gets them through
// directionObjs, while m_directions keeps its own pointers, so a test can null or shrink the
// component's list and still look at the objects. Tests run one frame before their first key or
// call; after that, time passes in RunFrames, including the one frame inside Press.
class FxBonusTest : public EngineTesting::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        m_clock->SetFrameDelta(0.05f);
        // A fixed seed makes the random choices of a show repeat from run to run.
        Ostrel::Random::InitState(7);
        SceneObject* root = SceneObject::Create("Bonus");
        m_background = SceneObject::Create("background");
        m_fx1 = SceneObject::Create("fx1");
        m_fx1->SetActive(false);
        m_bonus = root->AddComponent<Fx_Bonus>();
        m_bonus->backGroundFx = m_background;
        m_bonus->fx1 = m_fx1;
        for (int d = 0; d < 5; ++d)
        {
            SceneObject* dir = SceneObject::Create("dir" + std::to_string(d));
            // Direction d starts at x = d, so the reset test can tell whether each one went back
            // to its own place and not to a shared one.
            dir->GetTransform()->SetLocalPosition({static_cast<float>(d), 0, 0});
            for (int q = 0; q < Fx_Bonus::kQualityCount; ++q)
            {
                const auto index = static_cast<std::size_t>(q);
                // The right-hand direction has no green missile.
                if (!(d == 3 && q == 3))
                    AddChild(*dir, m_bonus->missleObjectName[index]);
                AddChild(*dir, m_bonus->fxObjectName[index]);
            }
            dir->SetActive(false);
            m_directions.push_back(dir);
            m_bonus->directionObjs.emplace_back(dir);
        }
    }

    static void AddChild(SceneObject& parent, const std::string& name)
    {
        SceneObject* child = SceneObject::Create(name);
        child->GetTransform()->SetParent(parent.GetTransform(), false);
        child->SetActive(false);
    }

    // How many of the direction objects are shown.
    int Shown() const
    {
        return static_cast<int>(std::count_if(m_directions.begin(), m_directions.end(),
                                              [](const SceneObject* d) { return d->ActiveSelf(); }));
    }

    // The frame has to run between press and release, or the component's update would not see the
    // key down. That frame counts as time too: a show begins in it, and later frames are counted
    // from there.
    static void Press(Ostrel::KeyCode key)
    {
        Ostrel::Input::PressKey(key);
        RunFrames(1);
        Ostrel::Input::ReleaseKey(key);
    }

    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> found;
        for (const auto& message : m_logs)
            if (message.type == Ostrel::LogType::Warning)
                found.push_back(message.condition);
        return found;
    }

    SceneObject* m_background = nullptr;
    SceneObject* m_fx1 = nullptr;
    Fx_Bonus* m_bonus = nullptr;
    std::vector<SceneObject*> m_directions;
};

TEST_F(FxBonusTest, TheStartKeyShowsTheDirectionsAfterTheirWaits)
{
    EXPECT_EQ(m_bonus->delay, 0.6f);
    EXPECT_EQ(m_bonus->eachDirectionDelay, (std::vector<float>{0.4f, 0.3f, 0.1f, 0.1f}));
    // Waits that frames of 1/8 s meet exactly: 0.5 s, then 0.25, 0.5,
    // 0.125 and 0.125 s after the directions; none after the last.
    m_clock->SetFrameDelta(0.125f);
    m_bonus->delay = 0.5f;
    m_bonus->eachDirectionDelay = {0.25f, 0.5f, 0.125f, 0.125f};
    RunFrames(1);
    EXPECT_TRUE(m_background->ActiveSelf());
    Press(Ostrel::KeyCode::T);
    EXPECT_TRUE(m_fx1->ActiveSelf());
    EXPECT_FALSE(m_background->ActiveSelf());
    // With 1/8 s frames the waits are 4, 2, 4, 1 and 1 frames, so the directions appear in frames
    // 4, 6, 10, 11 and 12 after the press. The thirteenth entry checks that nothing changes
    // afterwards.
    const int shownAfterFrame[] = {0, 0, 0, 1, 1, 2, 2, 2, 2, 3, 4, 5, 5};
    for (std::size_t frame = 0; frame < std::size(shownAfterFrame); ++frame)
    {
        RunFrames(1);
        EXPECT_EQ(Shown(), shownAfterFrame[frame]) << "frame " << frame + 1 << " after the press";
    }
    // Each shown direction shows one quality's effect child.
    for (const SceneObject* dir : m_directions)
    {
        int effects = 0;
        for (const std::string& name : m_bonus->fxObjectName)
            effects += dir->GetTransform()->Find(name)->GetSceneObject()->ActiveSelf() ? 1 : 0;
        // The quality is picked at random, so the test counts active effects instead of naming
        // one.
        EXPECT_EQ(effects, 1) << dir->Name();
    }
}

TEST_F(FxBonusTest, AMissingMissileIsWarnedAboutAndTheEffectStillShows)
{
    RunFrames(1);
    // Right and Green are both index 3, the one pair for which SetUp made no missile.
    m_bonus->PlaySubFx(SubFxDirection::Right, SubFxQuality::Green);
    EXPECT_EQ(Warnings(), std::vector<std::string>{"can't find missle Right   Green"});
    EXPECT_TRUE(m_directions[3]->ActiveSelf());
    EXPECT_TRUE(m_directions[3]->GetTransform()->Find("green")->GetSceneObject()->ActiveSelf());
    // A direction without an object shows nothing; indexes outside the
    // lists are errors.
    m_bonus->directionObjs[4] = nullptr;
    // A null entry is skipped without an exception, unlike an index past the end of the list.
    m_bonus->PlaySubFx(SubFxDirection::Bottom, SubFxQuality::White);
    EXPECT_FALSE(m_directions[4]->ActiveSelf());
    m_bonus->directionObjs.resize(2);
    EXPECT_THROW(m_bonus->PlaySubFx(SubFxDirection::Bottom, SubFxQuality::White), std::out_of_range);
    // Two directions are left, so this throw comes from the quality index. The check after it
    // shows that direction 0 was not activated on the way to the error.
    EXPECT_THROW(m_bonus->PlaySubFx(SubFxDirection::Left, static_cast<SubFxQuality>(5)), std::out_of_range);
    EXPECT_FALSE(m_directions[0]->ActiveSelf());
}

TEST_F(FxBonusTest, TwoQuickPressesOverlapAndTheResetKeyRestoresEverything)
{
    RunFrames(1);
    Press(Ostrel::KeyCode::T);
    RunFrames(3);
    Press(Ostrel::KeyCode::T);
    // The default waits add up to 1.5 s, or 30 frames of 0.05 s. The second show starts 4 frames
    // after the first, so 40 more frames carry both past their ends.
    RunFrames(40);
    EXPECT_EQ(Shown(), 5);
    // Moving the directions away first gives the reset something to restore; otherwise the
    // position check would pass even if the reset left positions alone.
    for (SceneObject* dir : m_directions)
        dir->GetTransform()->SetLocalPosition({9, 9, 9});
    Press(Ostrel::KeyCode::R);
    EXPECT_EQ(Shown(), 0);
    for (std::size_t d = 0; d < m_directions.size(); ++d)
    {
        EXPECT_EQ(m_directions[d]->GetTransform()->LocalPosition(), Vector3(static_cast<float>(d), 0, 0));
        for (const std::string& name : m_bonus->fxObjectName)
            EXPECT_FALSE(m_directions[d]->GetTransform()->Find(name)->GetSceneObject()->ActiveSelf());
    }
    EXPECT_TRUE(m_background->ActiveSelf());
    EXPECT_FALSE(m_fx1->ActiveSelf());
}

} // namespace
