// A beam inside an effect instance: its shared mesh keeps a duplicate of the
// instance's resource id, and the game-stop reset releases that id with the
// beam still live, so the manager holds no more ids than before the beam.
#include "tests/world/FxFixture.h"

#include "platform/canvas/Camera.h"
#include "platform/engine/SceneObject.h"
#include "resources/ResourceManager.h"
#include "util/StopGameCleaner.h"
#include "world/FxLinkingEffectDrawCall.h"
#include "world/FxLinkingEffectMan.h"
#include "world/FxTemplateComponents.h"

#include <gtest/gtest.h>

namespace
{

class BeamEffects : public FxFixture
{
protected:
    void SetUp() override
    {
        FxFixture::SetUp();
        RegisterFxTemplateComponents();
        Mount({Effect("beamfx", "FxLinkingEffectMan{m_allLinkingEffects=Strip}",
                      "node Strip FxLinkingEffect{material=glow;numSegments=3;randomFreq=0}\n"
                      "material glow Additive\n")});
        Ostrel::SceneObject* eye = Ostrel::SceneObject::Create("Main Camera");
        eye->SetTag("MainCamera");
        eye->GetTransform()->SetPosition({0, 5, -20});
        eye->AddComponent<Ostrel::Camera>();
    }
};

TEST_F(BeamEffects, TheSharedMeshHoldsTheEffectsIdUntilTheGameStops)
{
    FxOne* fxone = RequestLoaded("beamfx", 1);
    ASSERT_NE(fxone, nullptr);
    fxone->Play2(10.0f, 0, 0);
    ASSERT_NE(fxone->mFx, nullptr);
    auto* man = fxone->mFx->GetComponent<FxLinkingEffectMan>();
    ASSERT_NE(man, nullptr);
    Ostrel::Transform* from = Ostrel::SceneObject::Create("from")->GetTransform();
    Ostrel::Transform* to = Ostrel::SceneObject::Create("to")->GetTransform();
    to->SetPosition({0, 0, 10});
    const int before = ResourceManager::ManualResourceCount();
    man->SetLinkingTransforms(from, to);
    man->Play();
    FxLinkingEffectDrawCall* call = FxLinkingEffectDrawCall::Find("glow");
    ASSERT_NE(call, nullptr);
    EXPECT_NE(call->ResId(), 0);
    EXPECT_EQ(ResourceManager::ManualResourceCount(), before + 1);
    RunSeconds(0.5f);

    StopGameCleaner::ClearAll();
    EXPECT_EQ(FxLinkingEffectDrawCall::Count(), 0u);
    RunSeconds(0.5f);
    EXPECT_EQ(FxLinkingEffectDrawCall::Find("glow"), nullptr);
    EXPECT_LE(ResourceManager::ManualResourceCount(), before);
}

} // namespace
