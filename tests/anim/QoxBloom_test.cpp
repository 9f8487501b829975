// The settings queue and its blend, the choice of renderer, the LUT
// renderer's global properties, blended LUT, keywords and counters, the
// second camera pass, and a lighting script driving it all from Lua.
#include "PostFxFixture.h"
#include "anim/AnimTemplateComponents.h"
#include "anim/MainPostCamera.h"
#include "luabridge/LightingHostTypes.h"
#include "platform/canvas/UIPackage.h"
#include "platform/engine/AssetStore.h"
#include "platform/engine/TemplateComponents.h"

#include <gtest/gtest.h>

using namespace Ostrel;

namespace
{

using Settings = QoxBloom::Settings;

// Checks the path from queued lighting settings to the screen: Blend mixes the two entries of
// m_settingsQueue into currentSettings and switches BloomRenderer and CcPsRenderer on or off to
// suit. Tests of that path call MakeRig first, because the rig pointers are null until then; tests
// of the LUT renderer alone put it on bare cameras. CcPsRenderer keeps its counters and last
// keyword state in statics shared by its instances, so those expectations depend on the order of
// enabling, rendering and disabling. The closing tests drive the same components from Lua and from
// an object template.
class QoxBloomTest : public AnimTesting::PostFxFixture
{
protected:
    static std::shared_ptr<Settings> WithLut(Texture2D* lut, float amount)
    {
        auto settings = QoxBloom::defaultSettings();
        // This is the entry's own switch; the component has one of the same name, which a test
        // must set on m_qox as well.
        settings->enableColorCC = true;
        settings->lutTexture = lut;
        settings->lutAmount = amount;
        return settings;
    }
};

TEST_F(QoxBloomTest, BlendWithALutOnlyInTheNewEntryFadesItIn)
{
    MakeRig();
    m_qox->enableColorCC = true;
    Texture2D* lut = Lut();
    auto old = QoxBloom::defaultSettings();
    auto fresh = WithLut(lut, 0.8f);
    fresh->bloomIntensity = 2.5f;
    m_qox->ReplaceSettingsAtIndex(old, 0);
    m_qox->ReplaceSettingsAtIndex(fresh, 1);
    // Entry 0 has no LUT to mix with, so the new LUT is shown alone in slot B with lutBlend 1 and
    // fades in through its amount: 0.25 * 0.8 = 0.2. The intensity goes from the default 0.5
    // towards 2.5, giving 1.0 at a quarter.
    m_qox->Blend(0.25f);
    const Settings& cur = *m_qox->currentSettings();
    EXPECT_TRUE(cur.enableColorCC);
    EXPECT_EQ(cur.lutTexture.Get(), nullptr);
    EXPECT_EQ(cur.lutTextureB.Get(), lut);
    EXPECT_FLOAT_EQ(cur.lutBlend, 1.0f);
    EXPECT_FLOAT_EQ(cur.lutAmount, 0.25f * 0.8f);
    EXPECT_FLOAT_EQ(cur.bloomIntensity, 0.5f + 0.25f * 2.0f);
    EXPECT_TRUE(m_qox->Enabled());
    // Both present: the amount is blended and the blend is t.
    m_qox->ReplaceSettingsAtIndex(WithLut(Lut(), 0.4f), 0);
    // Halfway between the amounts 0.4 and 0.8 lies 0.6.
    m_qox->Blend(0.5f);
    EXPECT_FLOAT_EQ(cur.lutAmount, 0.6f);
    EXPECT_FLOAT_EQ(cur.lutBlend, 0.5f);
    // Nothing to show: the component and both renderers switch off.
    m_qox->ReplaceSettingsAtIndex(QoxBloom::defaultSettings(), 0);
    m_qox->ReplaceSettingsAtIndex(QoxBloom::defaultSettings(), 1);
    // No frame runs before the checks: Blend itself does the switching.
    m_qox->Blend(1.0f);
    EXPECT_FALSE(m_qox->Enabled());
    EXPECT_FALSE(m_bloom->Enabled());
    EXPECT_FALSE(m_lut->Enabled());
}

TEST_F(QoxBloomTest, TheQueueIsFilledWithCopiesAndShiftsAndReplacesOnlyInRange)
{
    MakeRig();
    // A value other than the default, so that the entry filled in below can be recognised as taken
    // from the current settings.
    m_bloom->currentSettings->bloomIntensity = 3.0f;
    auto first = QoxBloom::defaultSettings();
    m_qox->AddSettings(first);
    // One call leaves two entries: an empty queue first gets the current state as the starting
    // point of the blend, then the new settings.
    ASSERT_EQ(m_qox->m_settingsQueue.size(), 2u);
    // The filled entry is the state then, not the live current settings.
    EXPECT_NE(m_qox->m_settingsQueue[0], m_bloom->currentSettings);
    EXPECT_FLOAT_EQ(m_qox->m_settingsQueue[0]->bloomIntensity, 3.0f);
    EXPECT_EQ(m_qox->m_settingsQueue[1], first);
    auto second = QoxBloom::defaultSettings();
    m_qox->AddSettings(second);
    // The queue stays at two entries, so a further one pushes out the oldest and the former target
    // becomes the start.
    EXPECT_EQ(m_qox->m_settingsQueue[0], first);
    EXPECT_EQ(m_qox->m_settingsQueue[1], second);
    struct Case
    {
        int index;
        bool replaced;
    };
    const Case cases[] = {{2, false}, {-1, false}, {0, true}, {1, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        // Taken anew in each round, since the replacements of earlier rounds remain in the queue.
        const std::vector<std::shared_ptr<Settings>> before = m_qox->m_settingsQueue;
        auto other = QoxBloom::defaultSettings();
        m_qox->ReplaceSettingsAtIndex(other, c.index);
        // The pointers are compared, so a replaced entry must be the very object passed in and not
        // a copy.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(m_qox->m_settingsQueue[i], c.replaced && i == c.index ? other : before[i]);
    }
    EXPECT_THROW(m_qox->AddSettings(nullptr), LuaArgError);
}

TEST_F(QoxBloomTest, TheRenderersAreNeededByTheseRules)
{
    using Mode = QoxBloom::ColorCorrectMode;
    struct Case
    {
        bool camera;
        bool bloom;
        bool cc;
        Mode mode;
        bool distortion;
        bool settingsOn;
        bool queueLut;
        bool override;
        bool bloomNeeded;
        bool lutNeeded;
    };
    // Row 0: a disabled camera needs neither renderer, whatever else is on. Rows 3 and 4 differ
    // only in the mode: the same LUT is the bloom renderer's work in PostProcessing and the LUT
    // renderer's in PixelShader. Row 5 lacks a queued LUT and row 6 has the current settings off,
    // and each alone is enough to stop it. Row 7: distortion by itself needs the bloom renderer.
    // Row 8: an override LUT needs the LUT renderer even with everything else off.
    const Case cases[] = {
        {false, true, true, Mode::PostProcessing, true, true, true, true, false, false},
        {true, true, false, Mode::PixelShader, false, true, false, false, true, false},
        {true, false, false, Mode::PixelShader, false, true, false, false, false, false},
        {true, false, true, Mode::PostProcessing, false, true, true, false, true, false},
        {true, false, true, Mode::PixelShader, false, true, true, false, false, true},
        {true, false, true, Mode::PixelShader, false, true, false, false, false, false},
        {true, false, true, Mode::PixelShader, false, false, true, false, false, false},
        {true, false, false, Mode::PixelShader, true, true, false, false, true, false},
        {true, false, false, Mode::PixelShader, false, false, false, true, false, true},
    };
    MakeRig();
    Texture2D* lut = Lut();
    for (const Case& c : cases)
    {
        // The pointer difference is the row's index, so a failure names its row.
        SCOPED_TRACE(static_cast<int>(&c - cases));
        m_camera->SetEnabled(c.camera);
        m_qox->enableBloom = c.bloom;
        m_qox->enableColorCC = c.cc;
        m_qox->colorCCMode = c.mode;
        m_qox->enableDistortion = c.distortion;
        Settings& cur = *m_qox->currentSettings();
        cur.enableBloom = cur.enableColorCC = cur.enableDistortion = c.settingsOn;
        // The queue is assigned directly, without Blend, so the current settings keep the flags
        // set above. The LUT is put only in the queue, which is where the need for it is decided.
        m_qox->m_settingsQueue = {QoxBloom::defaultSettings(),
                                  c.queueLut ? WithLut(lut, 1.0f) : QoxBloom::defaultSettings()};
        m_qox->isOverrideLutTextureEnabled = c.override;
        // The override texture is present in every row; only its flag varies.
        m_qox->overrideLutTexture = lut;
        EXPECT_EQ(m_qox->IsBloomRendererNeeded(), c.bloomNeeded);
        EXPECT_EQ(m_qox->IsLutRendererNeeded(), c.lutNeeded);
    }
}

TEST_F(QoxBloomTest, TheLutRendererBindsOrBlendsByLutBlend)
{
    struct Case
    {
        float blend;
        int texture; // 0 first, 1 second, 2 the blended LUT
    };
    const Case cases[] = {{0.0f, 0}, {1.0f, 1}, {0.5f, 2}, {0.25f, 2}};
    Camera* camera = SceneObject::Create("Cam")->AddComponent<Camera>();
    CcPsRenderer* lut = camera->GetSceneObject()->AddComponent<CcPsRenderer>();
    Texture2D* a = Lut();
    Texture2D* b = Lut();
    lut->setLutTextureA(a);
    lut->setLutTextureB(b);
    lut->lutAmount = 0.6f;
    // Enabled only after a LUT is set, since an instance without one switches itself off.
    lut->SetEnabled(true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.blend);
        lut->lutBlend = c.blend;
        // Cleared in each round, so the draws counted below come from this Apply alone.
        Graphics::ClearRecords();
        lut->Apply();
        EXPECT_TRUE(CcPsRenderer::ccEnabled);
        // The size of one texel in a 1024 x 32 LUT, then the height less one, then the amount.
        EXPECT_EQ(Shader::GetGlobalVector("kv_lut_scale_offset"),
                  Vector4(1.0f / 1024.0f, 1.0f / 32.0f, 31.0f, 0.6f));
        Texture2D* bound = Shader::GetGlobalTexture("kv_lut_tex");
        // At 0 or 1 a single LUT is wanted, so it is bound as it is and nothing is drawn.
        if (c.texture < 2)
        {
            EXPECT_EQ(bound, c.texture == 0 ? a : b);
            EXPECT_TRUE(Graphics::Records().empty());
            continue;
        }
        RenderTexture* blended = lut->blendedLutTexture();
        ASSERT_NE(blended, nullptr);
        EXPECT_EQ(bound, blended);
        EXPECT_EQ(blended->Name(), "lut texture RT");
        EXPECT_EQ(blended->Width(), 1024);
        EXPECT_EQ(blended->Height(), 32);
        EXPECT_EQ(blended->Depth(), 0);
        ASSERT_EQ(Graphics::Records().size(), 1u);
        const BlitRecord& draw = Graphics::Records()[0];
        EXPECT_EQ(draw.shader, kBlendShader);
        // The second LUT is the source and the first the base, so the shader gets the complement:
        // a lutBlend of 0.25 is passed as 0.75.
        EXPECT_EQ(draw.source.Get(), b);
        EXPECT_EQ(draw.destination.Get(), blended);
        EXPECT_FLOAT_EQ(draw.Float("_Blend"), 1.0f - c.blend);
        EXPECT_EQ(draw.Texture("_BaseTex"), a);
        // The bound texture already holds the mix, and the global blend stays at 0.
        EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("kv_lut_blend"), 0.0f);
    }
}

TEST_F(QoxBloomTest, AMissingBlendShaderIsWarnedAboutAndDrawsNothing)
{
    // The path is static and shared by all instances, so it is put back right after Apply for the
    // tests that follow.
    const std::string path = CcPsRenderer::blendShaderPath;
    CcPsRenderer::blendShaderPath = "Hidden/Test/NotShipped";
    CcPsRenderer* lut = SceneObject::Create("Cam")->AddComponent<CcPsRenderer>();
    lut->setLutTextureA(Lut());
    lut->setLutTextureB(Lut());
    lut->lutBlend = 0.5f;
    lut->SetEnabled(true);
    // Dropped so that the exact comparison of warnings below sees only what Apply logs.
    m_logs.clear();
    Graphics::ClearRecords();
    lut->Apply();
    CcPsRenderer::blendShaderPath = path;
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Blend Shader == null"});
    EXPECT_TRUE(Graphics::Records().empty());
    EXPECT_EQ(lut->blendedLutTexture(), nullptr);
}

TEST_F(QoxBloomTest, KeywordsPerCameraOnlyOnAChangeAndNeverForTheUiCamera)
{
    Camera* world = SceneObject::Create("World")->AddComponent<Camera>();
    CcPsRenderer* lut = world->GetSceneObject()->AddComponent<CcPsRenderer>();
    // Without a LUT it switches itself off at once.
    EXPECT_FALSE(lut->Enabled());
    // Switching itself off leaves the count balanced at 0.
    EXPECT_EQ(CcPsRenderer::ccEnableCount, 0);
    EXPECT_TRUE(Shader::IsKeywordEnabled("KV_PS_LUT_OFF"));
    lut->setLutTextureA(Lut());
    lut->lutAmount = 1.0f;
    lut->SetEnabled(true);
    EXPECT_EQ(CcPsRenderer::ccEnableCount, 1);
    // lastCC is 1 after a camera that wanted the keywords on, 0 after one that wanted them off,
    // and -1 while no camera has decided, so the next one has to set them.
    EXPECT_EQ(CcPsRenderer::lastCC, -1);
    Camera* ui = SceneObject::Create("UI")->AddComponent<Camera>();
    // Layer 5 marks it as the UI camera, and the higher depth makes it render after the world
    // camera. It has no LUT renderer, so lastCC would end at 0 if it were not left out.
    ui->GetSceneObject()->SetLayer(5);
    ui->SetDepth(5.0f);
    RunFrames(1);
    // The UI camera rendered last and changed nothing.
    EXPECT_EQ(CcPsRenderer::lastCC, 1);
    EXPECT_TRUE(Shader::IsKeywordEnabled("KV_PS_LUT_ON"));
    EXPECT_FALSE(Shader::IsKeywordEnabled("KV_PS_LUT_OFF"));
    // The same wanted state switches nothing: a keyword set meanwhile stays.
    Shader::EnableKeyword("KV_PS_LUT_BLEND");
    RunFrames(1);
    EXPECT_TRUE(Shader::IsKeywordEnabled("KV_PS_LUT_BLEND"));
    // A camera without the renderer wants them off; amount 0 too.
    struct Case
    {
        float amount;
        bool worldOn;
    };
    const Case cases[] = {{0.0f, false}, {0.5f, true}};
    Camera* other = SceneObject::Create("Other")->AddComponent<Camera>();
    // Renders after the world camera and before the UI camera at depth 5.
    other->SetDepth(1.0f);
    for (const Case& c : cases)
    {
        lut->lutAmount = c.amount;
        // Read after the renderer's own handler has seen the world camera.
        int worldState = -2;
        // By the end of the frame "Other" has overwritten lastCC, so the world camera's result is
        // sampled in the middle of it. The start value -2 is none of the states, so a handler that
        // never ran would fail the check.
        const int id = Camera::AddPreRenderHandler(world->GetSceneObject(),
                                                   [&worldState, world](Camera& camera)
                                                   {
                                                       if (&camera == world)
                                                           worldState = CcPsRenderer::lastCC;
                                                   });
        RunFrames(1);
        // The handler refers to worldState, which ends with this round, so it must be removed
        // before the next.
        Camera::RemovePreRenderHandler(id);
        EXPECT_EQ(worldState, c.worldOn ? 1 : 0) << c.amount;
        // The last camera with a say, "Other", wants them off.
        EXPECT_EQ(CcPsRenderer::lastCC, 0);
        EXPECT_TRUE(Shader::IsKeywordEnabled("KV_PS_LUT_OFF"));
        // Going from on to off is a change, so the keyword set by hand above is now cleared too.
        EXPECT_FALSE(Shader::IsKeywordEnabled("KV_PS_LUT_BLEND"));
    }
}

TEST_F(QoxBloomTest, TheCountersOverTwoCameras)
{
    Camera* first = SceneObject::Create("First")->AddComponent<Camera>();
    Camera* second = SceneObject::Create("Second")->AddComponent<Camera>();
    CcPsRenderer* lutFirst = first->GetSceneObject()->AddComponent<CcPsRenderer>();
    CcPsRenderer* lutSecond = second->GetSceneObject()->AddComponent<CcPsRenderer>();
    for (CcPsRenderer* lut : {lutFirst, lutSecond})
    {
        lut->setLutTextureA(Lut());
        lut->setLutTextureB(Lut());
        lut->lutBlend = 0.5f;
        lut->lutAmount = 1.0f;
        lut->SetEnabled(true);
    }
    // Each enabled instance counts once; the switching off at creation, when they had no LUT,
    // leaves nothing behind.
    EXPECT_EQ(CcPsRenderer::ccEnableCount, 2);
    // The blended LUT is drawn when the camera renders, so it exists only after a frame.
    RunFrames(1);
    EXPECT_TRUE(CcPsRenderer::ccEnabled);
    ASSERT_NE(lutFirst->blendedLutTexture(), nullptr);
    lutFirst->SetEnabled(false);
    EXPECT_EQ(CcPsRenderer::ccEnableCount, 1);
    EXPECT_TRUE(CcPsRenderer::ccEnabled);
    // One instance remains: the first's blended LUT stays.
    EXPECT_NE(lutFirst->blendedLutTexture(), nullptr);
    // Taking the count from 1 to 0 triggers the shared clean-up: ccEnabled goes false, lastCC
    // returns to -1, the blended LUT is dropped and the keywords go back to off.
    lutSecond->SetEnabled(false);
    EXPECT_EQ(CcPsRenderer::ccEnableCount, 0);
    EXPECT_FALSE(CcPsRenderer::ccEnabled);
    EXPECT_EQ(CcPsRenderer::lastCC, -1);
    EXPECT_EQ(lutSecond->blendedLutTexture(), nullptr);
    EXPECT_TRUE(Shader::IsKeywordEnabled("KV_PS_LUT_OFF"));
    EXPECT_FALSE(Shader::IsKeywordEnabled("KV_PS_LUT_ON"));
}

TEST_F(QoxBloomTest, MainPostCameraRendersTwiceAfterTheMainCamera)
{
    const Shader* replacement = Shader::Register("Hidden/Test/PostReplace");
    struct Case
    {
        int mainMask;
        bool mainOcclusion;
        std::size_t renders;
    };
    // A main camera whose mask is 0 shows nothing, and then the post camera is not rendered
    // either. The other rows differ in occlusion culling, which only the second pass takes over.
    const Case cases[] = {{0xff, true, 2}, {0x0f, false, 2}, {0, true, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mainMask);
        SceneObject* mainObject = SceneObject::Create("Main Camera");
        Camera* main = mainObject->AddComponent<Camera>();
        main->SetCullingMask(c.mainMask);
        main->SetUseOcclusionCulling(c.mainOcclusion);
        main->SetFieldOfView(45.0f);
        Camera* post = SceneObject::Create("Post")->AddComponent<Camera>();
        // Disabled, it does not render by itself, so its records hold just the passes that
        // MainPostCamera asks for.
        post->SetEnabled(false);
        auto* rig = mainObject->AddComponent<MainPostCamera>();
        rig->postCam = post;
        rig->postShader = replacement;
        rig->CullMask = 1 << 9;
        rig->PostCullMask = 1 << 10;
        EXPECT_EQ(rig->cam(), main);
        RunFrames(1);
        // An assertion, because the records are read by index below.
        ASSERT_EQ(post->Renders().size(), c.renders);
        EXPECT_FALSE(post->Enabled());
        if (c.renders == 0)
            continue;
        // The first pass draws with the replacement shader over what the main camera left, so it
        // clears nothing, and it keeps occlusion culling off whatever the main camera uses.
        const Camera::RenderRecord& first = post->Renders()[0];
        EXPECT_EQ(first.replacementShader, replacement);
        EXPECT_EQ(first.replacementTag, "");
        EXPECT_EQ(first.cullingMask, 1 << 9);
        EXPECT_EQ(first.clearFlags, CameraClearFlags::Nothing);
        EXPECT_FALSE(first.useOcclusionCulling);
        const Camera::RenderRecord& second = post->Renders()[1];
        EXPECT_EQ(second.replacementShader, nullptr);
        EXPECT_EQ(second.cullingMask, 1 << 10);
        EXPECT_EQ(second.useOcclusionCulling, c.mainOcclusion);
        // The post camera follows the main camera's field of view, so both passes line up with its
        // image.
        EXPECT_FLOAT_EQ(post->FieldOfView(), 45.0f);
        // Removes this round's cameras before the next one creates its own. The row with mask 0
        // skips this and therefore comes last.
        Engine::Instance().Reset();
    }
}

TEST_F(QoxBloomTest, ALightingScriptFillsTheQueueAndBlendsOverFrames)
{
    MakeRig();
    OpenLua();
    // AddValue leaves the object on the Lua stack, and lua_setglobal takes it off and names it, so
    // each pair must stay together.
    LuaStatic::AddValue(wLua::Current(), m_qox);
    LuaDLL::lua_setglobal(wLua::Current(), "qox");
    LuaStatic::AddValue(wLua::Current(), m_sun);
    LuaDLL::lua_setglobal(wLua::Current(), "sun");
    // The script alters night before queueing it, and AddSettings puts the current state in front,
    // so the blend runs from the default intensity 0.5 to 2.5. The variables step, intensity and
    // refused are global because later chunks and the test read them. The pcall turns the refusal
    // of nil into a value instead of ending the script.
    ASSERT_TRUE(wLua::L->DoString(R"(
        qox.sunLight = sun
        qox.enableBloom = true
        local night = QoxBloom.defaultSettings()
        night.enableBloom = true
        night.bloomIntensity = 2.5
        night.blurPixel = 3
        qox:AddSettings(night)
        step = 0
        function Tick()
            step = step + 1
            qox:Blend(step / 4)
            intensity = qox.currentSettings.bloomIntensity
        end
        local ok, err = pcall(qox.AddSettings, qox, nil)
        refused = tostring(not ok)
    )",
                                  false))
        << (m_logs.empty() ? std::string() : m_logs.back().condition);
    EXPECT_EQ(Global("refused"), "true");
    // The light was set on qox in Lua and has been passed on to the bloom renderer.
    EXPECT_EQ(m_bloom->sunLight.Get(), m_sun);
    ASSERT_EQ(m_qox->m_settingsQueue.size(), 2u);
    EXPECT_FLOAT_EQ(m_qox->m_settingsQueue[1]->bloomIntensity, 2.5f);
    // Tick blends by step / 4, so the first value is 0.5 + 0.25 * 2 = 1.0 and each step adds 0.5.
    const float expected[] = {1.0f, 1.5f, 2.0f, 2.5f};
    for (const float intensity : expected)
    {
        ASSERT_TRUE(wLua::L->DoString("Tick()", false));
        RunFrames(1);
        EXPECT_FLOAT_EQ(std::stof(Global("intensity")), intensity);
    }
    // The fourth step reaches t = 1, where the result equals the new entry.
    EXPECT_FLOAT_EQ(m_qox->currentSettings()->blurPixel, 3.0f);
    // Bloom on in both: the bloom renderer ran the chain into the target.
    EXPECT_TRUE(m_bloom->Enabled());
    EXPECT_FALSE(m_lut->Enabled());
    ASSERT_FALSE(Graphics::Records().empty());
    EXPECT_EQ(Graphics::Records().back().destination.Get(), m_target);
    EXPECT_EQ(Graphics::Records().back().pass, 7);
    // The temporary textures taken while rendering have all been given back.
    EXPECT_EQ(RenderTexture::TemporaryLeaseCount(), 0);
}

} // namespace

namespace
{

TEST_F(QoxBloomTest, TemplatesCarryTheEffectSettings)
{
    // Components are named by strings in a template, so their types are registered before
    // Instantiate looks them up.
    Ostrel::UI::UIPackage::Register();
    RegisterAnimTemplateComponents();
    const Shader* replacement = Shader::Register("Hidden/Test/PostReplace");
    TemplateNode root;
    // Fields arrive as text: switches as 1, 0 or true, enums by number, masks in decimal (1024 is
    // bit 10), shaders by name and other components by the path of their node.
    root.components = {
        {"Camera", {}},
        {"BloomRenderer", {{"rtFormat", "2"}, {"ccDisabled", "0"}}},
        {"CcPsRenderer", {}},
        {"QoxBloom", {{"enableBloom", "1"}, {"colorCCMode", "0"}, {"enableAltitudeFog", "true"}}},
        {"MainPostCamera",
         {{"postShader", "Hidden/Test/PostReplace"},
          {"PostCullMask", "1024"},
          {"CullMask", "512"},
          {"postCam", "Post"}}},
    };
    TemplateNode post;
    // The root's postCam refers to this node although it comes later in the list, so the link can
    // be made only once both nodes exist.
    post.path = "Post";
    post.components = {{"Camera", {}}};
    // The store takes ownership of the template, and the raw pointer is only borrowed from it.
    auto* rig =
        AssetStore::Instance().Adopt(std::make_unique<ObjectTemplate>("Rig", std::vector{root, post}));
    SceneObject* made = Instantiate(rig);
    ASSERT_NE(made, nullptr) << (m_logs.empty() ? std::string() : m_logs.back().condition);
    auto* bloom = made->GetComponent<BloomRenderer>();
    EXPECT_EQ(bloom->rtFormat, RenderTextureFormat::ARGBHalf);
    EXPECT_FALSE(bloom->ccDisabled);
    // Both renderers start off.
    EXPECT_FALSE(bloom->Enabled());
    EXPECT_FALSE(made->GetComponent<CcPsRenderer>()->Enabled());
    auto* qox = made->GetComponent<QoxBloom>();
    EXPECT_TRUE(qox->enableBloom);
    EXPECT_EQ(qox->colorCCMode, QoxBloom::ColorCorrectMode::PostProcessing);
    EXPECT_TRUE(qox->enableAltitudeFog);
    auto* second = made->GetComponent<MainPostCamera>();
    EXPECT_EQ(second->postShader, replacement);
    EXPECT_EQ(second->PostCullMask, 1024);
    EXPECT_EQ(second->CullMask, 512);
    EXPECT_EQ(second->postCam.Get(),
              made->GetTransform()->Find("Post")->GetSceneObject()->GetComponent<Camera>());
    // The template does not mention this camera: it is the one on the same object.
    EXPECT_EQ(second->cam(), made->GetComponent<Camera>());

    // The first template holds its own copy of root, so changing the node here affects only the
    // second.
    root.components = {{"MainPostCamera", {{"postShader", "Hidden/Test/NotShipped"}}}};
    auto* bad = AssetStore::Instance().Adopt(std::make_unique<ObjectTemplate>("Bad", std::vector{root}));
    m_logs.clear();
    Instantiate(bad);
    bool logged = false;
    // Other messages may be logged as well, so it is enough that one error names the unknown
    // shader.
    for (const EngineTesting::LoggedMessage& m : m_logs)
        logged = logged || (m.type == LogType::Error && m.condition.find("NotShipped") != std::string::npos);
    EXPECT_TRUE(logged);
}

} // namespace
