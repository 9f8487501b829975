// The frame's fixed steps (their place between Start and Update, their
// count and time, the fixed delta's checks) and the renderer's own material
// with its colour.
#include "platform/engine/EngineFixture.h"

#include "platform/engine/AssetStore.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace Ostrel;

// Checks two separate parts of the engine: how many fixed steps a frame runs and where they fall,
// and how a renderer comes to have a material of its own. For the steps, a behaviour lists its
// callbacks with the fixed time at each, and the tests change the frame delta and the time scale
// between frames. For the materials, two renderers share one material, so a change that leaks
// through the copy would be seen.
class StepRecorder final : public Behaviour
{
public:
    std::vector<std::string> seen;

protected:
    void Start() override { seen.push_back("Start"); }
    // std::to_string writes six decimals, hence "Fixed 0.125000" in the expected lists.
    void FixedUpdate() override { seen.push_back("Fixed " + std::to_string(Time::FixedTime())); }
    void Update() override { seen.push_back("Update"); }
};

class FixedStepTest : public EngineTesting::EngineFixture
{
};

TEST_F(FixedStepTest, StepsRunAfterStartAndBeforeUpdateAsGameTimeAsks)
{
    m_clock->SetFrameDelta(0.25f);
    // Powers of two are exact in binary, so the sums carry no rounding that could shift a step
    // into another frame.
    Time::SetFixedDeltaTime(0.125f);
    auto* r = SceneObject::Create("Steps")->AddComponent<StepRecorder>();
    RunFrames(1);
    // A frame of 0.25 holds two steps of 0.125, and both run after Start and before Update.
    EXPECT_EQ(r->seen, (std::vector<std::string>{"Start", "Fixed 0.125000", "Fixed 0.250000", "Update"}));
    r->seen.clear();
    m_clock->SetFrameDelta(0.0625f);
    RunFrames(2);
    // Time left over is kept: the first frame brings game time to 0.3125, short of the next step
    // at 0.375, and the second reaches it exactly.
    EXPECT_EQ(r->seen, (std::vector<std::string>{"Update", "Fixed 0.375000", "Update"}));
    r->seen.clear();
    Time::SetTimeScale(0.0f);
    RunFrames(3);
    // At scale 0 game time stands still, so no step falls due, yet Update still runs in each
    // frame.
    EXPECT_EQ(r->seen, (std::vector<std::string>{"Update", "Update", "Update"}));
}

TEST_F(FixedStepTest, FixedDeltaMustBeFiniteAndPositive)
{
    EXPECT_FLOAT_EQ(Time::FixedDeltaTime(), 0.02f);
    // NaN compares false with everything, so a check for "zero or less" alone would let it
    // through.
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::nanf("")})
        EXPECT_THROW(Time::SetFixedDeltaTime(bad), std::out_of_range) << bad;
    // A refused value leaves the old delta in place.
    EXPECT_FLOAT_EQ(Time::FixedDeltaTime(), 0.02f);
}

TEST_F(FixedStepTest, TheRenderersOwnMaterialIsACopyMadeOnce)
{
    auto* shared = AssetStore::Instance().Adopt(std::make_unique<Material>("Skin", "Lit"));
    shared->SetFloat("_Glow", 2.0f);
    EXPECT_EQ(shared->GetColor().r, 1.0f);
    auto* renderer = SceneObject::Create("Body")->AddComponent<MeshRenderer>();
    auto* other = SceneObject::Create("Other")->AddComponent<MeshRenderer>();
    renderer->SetSharedMaterial(shared);
    other->SetSharedMaterial(shared);
    // The first call copies the shared material and puts the copy in its place on this renderer,
    // so SharedMaterial returns the copy from then on and a second call makes no other.
    Material* own = renderer->GetMaterial();
    ASSERT_NE(own, shared);
    EXPECT_EQ(own->Name(), "Skin (Instance)");
    EXPECT_EQ(own->GetFloat("_Glow"), 2.0f);
    EXPECT_EQ(renderer->SharedMaterial(), own);
    EXPECT_EQ(renderer->GetMaterial(), own);
    own->SetColor({0.0f, 0.5f, 0.0f, 1.0f});
    // Green is 0.5 on the copy and still 1 on the original, which the other renderer goes on
    // using.
    EXPECT_EQ(shared->GetColor().g, 1.0f);
    EXPECT_EQ(shared->GetColor().r, 1.0f);
    EXPECT_EQ(other->SharedMaterial(), shared);

    // A new shared material is copied anew; none gives a white one.
    renderer->SetSharedMaterial(shared);
    EXPECT_NE(renderer->GetMaterial(), own);
    auto* bare = SceneObject::Create("Bare")->AddComponent<MeshRenderer>();
    Material* made = bare->GetMaterial();
    ASSERT_NE(made, nullptr);
    // With no material to copy, the name is the suffix alone.
    EXPECT_EQ(made->Name(), " (Instance)");
    EXPECT_EQ(made->GetColor().a, 1.0f);
}

} // namespace
