// The full-screen passes: the final pass chosen by bloom, grading (with
// ccDisabled off) and distortion; the bloom chain's images, names and
// passes with the pool empty after the frame; the plain copy of a source too
// small to halve or of a camera of aspect 0; the debug stop and the debug
// draw; the unsupported shader; the sun's fade-out at the view's edge and
// the four phases of its visibility; the distortion parameters; the
// missing-sun warning.
#include "PostFxFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Ostrel;

namespace
{

// Drives one BloomRenderer on a bare camera and checks the blits that it leaves in
// Graphics::Records(). A test either calls Render(), which hands m_source and m_destination
// straight to OnRenderImage, or gives the camera a target texture and calls RunFrames(), so that
// the source is the camera's own image. MakeBloomOnly() has to come before either, because it
// fills m_camera, m_bloom and both images. The rows of a table share one renderer and one settings
// object, so a row must set whatever it depends on.
class BloomRendererTest : public AnimTesting::PostFxFixture
{
protected:
    // A camera with only the bloom renderer, its sun set.
    void MakeBloomOnly()
    {
        m_object = SceneObject::Create("Main Camera");
        m_camera = m_object->AddComponent<Camera>();
        m_camera->SetAspect(16.0f / 9.0f);
        m_bloom = m_object->AddComponent<BloomRenderer>();
        // Without a sun the renderer logs a warning in each frame, as the last test shows.
        m_bloom->sunLight = m_sun;
        m_source = RenderTexture::New(1280, 720, 24);
        m_destination = RenderTexture::New(1280, 720, 24);
    }
    void Render()
    {
        // Cleared first, so that Records() and Passes() describe this one call and not the set-up
        // or the row before.
        Graphics::ClearRecords();
        m_bloom->OnRenderImage(m_source, m_destination);
    }
    RenderTexture* m_source = nullptr;
    RenderTexture* m_destination = nullptr;
};

// Twelve generated rows have grading off, and eleven written by hand have it on. Only the last
// record is compared, because a row with bloom draws the chain's passes before it.
TEST_F(BloomRendererTest, TheFinalPassFollowsBloomGradingAndDistortion)
{
    MakeBloomOnly();
    Texture2D* lutA = Lut();
    Texture2D* lutB = Lut();
    Texture2D* fallback = m_bloom->standardLutTexture();
    // A null userLut means "not checked" in the table, so with a null fallback the last row would
    // pass without looking at the texture.
    ASSERT_NE(fallback, nullptr);
    enum Luts
    {
        None,
        OnlyA,
        OnlyB,
        Both
    };
    struct Case
    {
        bool bloom;
        Luts luts;
        bool distortion;
        bool ccDisabled;
        float lutBlend;
        int pass;
        // Null leaves the texture unchecked; it does not claim that the pass sets none.
        Texture2D* userLut;
        Texture2D* userLut2;
    };
    std::vector<Case> cases;
    // Grading off (ccDisabled): the LUTs change nothing.
    for (const bool bloom : {true, false})
        for (const Luts luts : {None, OnlyA, Both})
            for (const bool distortion : {false, true})
                cases.push_back({bloom, luts, distortion, true, 0.5f,
                                 bloom ? (distortion ? 16 : 7) : (distortion ? 13 : 12), nullptr, nullptr});
    // The blend agrees with the LUTs present: 0 with the first alone, 1 with the second alone, 0.5
    // with both. At 1 the single-LUT pass runs and lutB arrives under _UserLutTex, not under
    // _UserLutTex2. Distortion moves the bloom passes up by 9 (8 to 17, 9 to 18) and the others by
    // 4 (10 to 14, 11 to 15).
    const std::vector<Case> grading = {
        {true, OnlyA, false, false, 0.0f, 8, lutA, nullptr},
        {true, OnlyA, true, false, 0.0f, 17, lutA, nullptr},
        {true, OnlyB, false, false, 1.0f, 8, lutB, nullptr},
        {true, Both, false, false, 0.5f, 9, lutA, lutB},
        {true, Both, true, false, 0.5f, 18, lutA, lutB},
        {false, OnlyA, false, false, 0.0f, 10, lutA, nullptr},
        {false, OnlyA, true, false, 0.0f, 14, lutA, nullptr},
        {false, OnlyB, false, false, 1.0f, 10, lutB, nullptr},
        {false, Both, false, false, 0.5f, 11, lutA, lutB},
        {false, Both, true, false, 0.5f, 15, lutA, lutB},
        // No LUT at all: the fallback stands in for the first.
        {false, None, false, false, 0.0f, 10, fallback, nullptr},
    };
    cases.insert(cases.end(), grading.begin(), grading.end());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.bloom << " " << c.luts << " " << c.distortion << " "
                                          << c.ccDisabled << " " << c.lutBlend);
        QoxBloom::Settings& settings = *m_bloom->currentSettings;
        settings.enableBloom = c.bloom;
        // Stays on in the rows without grading too, so that ccDisabled alone makes the difference.
        settings.enableColorCC = true;
        settings.enableDistortion = c.distortion;
        // Both slots are written in each row, null included: a LUT left over from the row before
        // would change the pass.
        settings.lutTexture = c.luts == OnlyA || c.luts == Both ? lutA : nullptr;
        settings.lutTextureB = c.luts == OnlyB || c.luts == Both ? lutB : nullptr;
        settings.lutBlend = c.lutBlend;
        settings.lutAmount = 0.75f;
        m_bloom->ccDisabled = c.ccDisabled;
        Render();
        ASSERT_FALSE(Graphics::Records().empty());
        const BlitRecord& last = Graphics::Records().back();
        EXPECT_EQ(last.pass, c.pass);
        EXPECT_EQ(last.destination.Get(), m_destination);
        EXPECT_EQ(last.shader, kBloomShader);
        if (c.userLut != nullptr)
        {
            EXPECT_EQ(last.Texture("_UserLutTex"), c.userLut);
            // The last component is lutAmount. The first three equal 1 / (32 * 32), 1 / 32 and 32
            // - 1, which fits a strip of 32 slices.
            EXPECT_EQ(last.Vector("_UserLutParams"), Vector4(1.0f / 1024.0f, 1.0f / 32.0f, 31.0f, 0.75f));
        }
        if (c.userLut2 != nullptr)
        {
            EXPECT_EQ(last.Texture("_UserLutTex2"), c.userLut2);
            EXPECT_FLOAT_EQ(last.Float("_LutBlend"), 0.5f);
        }
        if (c.distortion)
        {
            EXPECT_NE(last.Texture("_DistortionTex"), nullptr);
        }
        // Checked in each row, so the paths without bloom have to give back their temporary images
        // as well.
        EXPECT_EQ(RenderTexture::TemporaryLeaseCount(), 0);
    }
}

// The source of 1280 x 720 is halved to 640 x 360 and once more to 320 x 180, and the composite
// then writes the target. Run as a real frame, because the camera's own image is part of what is
// checked.
TEST_F(BloomRendererTest, TheChainsImagesNamesAndPassesWithThePoolEmptyAfterTheFrame)
{
    MakeBloomOnly();
    m_bloom->currentSettings->enableBloom = true;
    m_bloom->rtFormat = RenderTextureFormat::ARGBHalf;
    // Sends the composite to m_destination, which record 5 is compared with; m_source plays no
    // part in this test.
    m_camera->SetTargetTexture(m_destination);
    RunFrames(1);
    const auto records = Graphics::Records();
    // Stops the test on a wrong count: the loop reads records[i + 1], up to index 5.
    ASSERT_EQ(records.size(), 6u);
    struct Step
    {
        int pass;
        const char* destination;
        int width;
        int height;
    };
    // Image 0 went back before image 2 was taken: the pool lent it again,
    // under image 2's name.
    const Step steps[] = {
        {0, "bloom_2_640x360", 640, 360}, {3, "bloom_1_640x360", 640, 360}, {4, "bloom_2_640x360", 640, 360},
        {4, "bloom_3_320x180", 320, 180}, {5, "bloom_4_320x180", 320, 180},
    };
    // One image under two leases. The names are read after the frame, so step 0 shows the later
    // lease's name although it was drawn by another pass.
    EXPECT_EQ(records[0].destination.Get(), records[2].destination.Get());
    for (std::size_t i = 0; i < std::size(steps); ++i)
    {
        SCOPED_TRACE(i);
        const RenderTexture* image = records[i].destination.Get();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(records[i].pass, steps[i].pass);
        EXPECT_EQ(image->Name(), steps[i].destination);
        EXPECT_EQ(image->Width(), steps[i].width);
        EXPECT_EQ(image->Height(), steps[i].height);
        EXPECT_EQ(image->ColorFormat(), RenderTextureFormat::ARGBHalf);
        EXPECT_EQ(image->GetFilterMode(), FilterMode::Bilinear);
        // Each image is read by the next pass.
        EXPECT_EQ(records[i + 1].source.Get(), image);
    }
    // The camera's own image is the chain's source.
    const Texture2D* source = records[0].source.Get();
    EXPECT_EQ(source->Width(), 1280);
    EXPECT_EQ(records[1].Texture("_BaseTex"), records[0].destination.Get());
    EXPECT_EQ(records[5].pass, 7);
    EXPECT_EQ(records[5].destination.Get(), m_destination);
    // The composite gets two images: the untouched camera image as _BaseTex, and the end of the
    // chain, bloom_4, as its blit source, which the loop's last turn has checked.
    EXPECT_EQ(records[5].Texture("_BaseTex"), source);
    EXPECT_EQ(RenderTexture::TemporaryLeaseCount(), 0);
    // A second frame lends the same images again.
    const int poolSize = RenderTexture::TemporaryPoolSize();
    RunFrames(1);
    // The pool must not grow: the images given back by the first frame cover all requests of the
    // second.
    EXPECT_EQ(RenderTexture::TemporaryPoolSize(), poolSize);
    EXPECT_EQ(RenderTexture::TemporaryLeaseCount(), 0);
}

// Halving in integers gives 3 x 1 a height of 0 and 1 x 720 a width of 0, so no chain can be
// built. The last row has a normal size and fails on the aspect alone. Bloom is on throughout, so
// a lone pass 12 shows that the chain was not started.
TEST_F(BloomRendererTest, ASourceTooSmallOrACameraOfAspectZeroIsCopiedWithThePlainPass)
{
    struct Case
    {
        int width;
        int height;
        float aspect;
    };
    const Case cases[] = {{1, 1, 1.0f}, {3, 1, 1.0f}, {1, 720, 1.0f}, {1280, 720, 0.0f}};
    MakeBloomOnly();
    m_bloom->currentSettings->enableBloom = true;
    for (const Case& c : cases)
    {
        // Packs both sizes into one number: 3 x 1 is traced as 30001.
        SCOPED_TRACE(c.width * 10000 + c.height);
        m_source = RenderTexture::New(c.width, c.height, 0);
        m_camera->SetAspect(c.aspect);
        Render();
        EXPECT_EQ(Passes(), std::vector<int>{12});
        EXPECT_EQ(Graphics::Records()[0].destination.Get(), m_destination);
        EXPECT_EQ(RenderTexture::TemporaryLeaseCount(), 0);
    }
}

TEST_F(BloomRendererTest, TheDebugStopLeavesOutTheCompositeAndTheDebugDrawSetsItsSource)
{
    struct Case
    {
        bool show;
        int stopIndex;
        std::vector<int> passes;
    };
    // stopIndex counts only while showDebugParameters is on: 4 is ignored in the first row and
    // drops pass 7 in the second, while 5 lets the composite through.
    const Case cases[] = {
        {false, 4, {0, 3, 4, 4, 5, 7}},
        {true, 4, {0, 3, 4, 4, 5}},
        {true, 5, {0, 3, 4, 4, 5, 7}},
    };
    MakeBloomOnly();
    m_bloom->currentSettings->enableBloom = true;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stopIndex);
        m_bloom->showDebugParameters = c.show;
        m_bloom->stopIndex = c.stopIndex;
        Render();
        EXPECT_EQ(Passes(), c.passes);
        // Holds for the stopped row too: leaving out the composite must not keep the chain's
        // images on lease.
        EXPECT_EQ(RenderTexture::TemporaryLeaseCount(), 0);
    }
    // DebugShowContent is called without Render(), so the records of the last row have to be
    // cleared by hand.
    Graphics::ClearRecords();
    m_bloom->DebugShowContent(m_source, m_destination, 5);
    ASSERT_EQ(Graphics::Records().size(), 1u);
    EXPECT_EQ(Graphics::Records()[0].pass, 5);
    EXPECT_EQ(Graphics::Records()[0].Texture("_BaseTex"), m_source);
}

TEST_F(BloomRendererTest, AnUnsupportedOrMissingShaderLeavesTheRendererOff)
{
    for (const bool registered : {true, false})
    {
        SCOPED_TRACE(registered);
        // Needed in the second turn, where the shader must be unknown: the registration made by
        // the first turn would otherwise still be there.
        Engine::Instance().Reset();
        if (registered)
            Shader::Register(kBloomShader, false);
        // Added after the shader is registered, because the renderer settles whether it can run
        // while it is being added; no frame runs before the checks.
        BloomRenderer* bloom = SceneObject::Create("Cam")->AddComponent<BloomRenderer>();
        EXPECT_FALSE(bloom->Enabled());
        EXPECT_EQ(bloom->material(), nullptr);
    }
    // Made when enabled, destroyed when disabled.
    Shader::Register(kBloomShader, true);
    BloomRenderer* bloom = SceneObject::Create("Cam")->AddComponent<BloomRenderer>();
    ASSERT_NE(bloom->material(), nullptr);
    bloom->SetEnabled(false);
    EXPECT_EQ(bloom->material(), nullptr);
}

// The fade is 0 up to the edge and reaches 1 at edgeFadeWidth degrees beyond it: 42.5 is 12.5 past
// the edge at 30, half of 25, hence 0.5. Width 0 makes it a step between 29 and 31 degrees.
TEST_F(BloomRendererTest, TheSunFadesOutPastTheViewsEdge)
{
    struct Case
    {
        float yaw;
        float pitch;
        float width;
        float fade;
    };
    // Field of view 60, aspect 1: the edges are 30 degrees out.
    const Case cases[] = {
        {0.0f, 0.0f, 25.0f, 0.0f},  {30.0f, 0.0f, 25.0f, 0.0f}, {42.5f, 0.0f, 25.0f, 0.5f},
        {55.0f, 0.0f, 25.0f, 1.0f}, {80.0f, 0.0f, 25.0f, 1.0f}, {-55.0f, 0.0f, 25.0f, 1.0f},
        {0.0f, 30.0f, 25.0f, 0.0f}, {0.0f, 42.5f, 25.0f, 0.5f}, {0.0f, -55.0f, 25.0f, 1.0f},
        {40.0f, 0.0f, 10.0f, 1.0f}, {29.0f, 0.0f, 0.0f, 0.0f},  {31.0f, 0.0f, 0.0f, 1.0f},
    };
    MakeBloomOnly();
    // A square view puts the horizontal and vertical edges at the same angle, so the yaw and pitch
    // rows can share their numbers.
    m_camera->SetAspect(1.0f);
    m_camera->SetFieldOfView(60.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.yaw << " " << c.pitch << " " << c.width);
        m_bloom->currentSettings->edgeFadeWidth = c.width;
        const float yaw = c.yaw * 3.14159265f / 180.0f;
        const float pitch = c.pitch * 3.14159265f / 180.0f;
        // A unit vector in a space where the unturned camera looks along +z: yaw 0 and pitch 0
        // give (0, 0, 1), straight ahead.
        const Vector3 toSun{std::sin(yaw) * std::cos(pitch), std::sin(pitch),
                            std::cos(yaw) * std::cos(pitch)};
        EXPECT_NEAR(m_bloom->CalculateSunFadeOut(*m_camera, toSun), c.fade, 1e-4f);
    }
    // A camera of aspect 0 has a hard edge instead of a division by zero.
    m_camera->SetAspect(0.0f);
    // The last row left the width at 0, which makes a hard edge by itself; at 25 the step can only
    // come from the aspect.
    m_bloom->currentSettings->edgeFadeWidth = 25.0f;
    EXPECT_FLOAT_EQ(m_bloom->CalculateSunFadeOut(*m_camera, {0.0f, 0.0f, 1.0f}), 0.0f);
    // 45 degrees up is 15 past the edge, less than the width of 25, so a full 1 rather than a
    // partial fade shows the hard edge.
    EXPECT_FLOAT_EQ(m_bloom->CalculateSunFadeOut(*m_camera, {0.0f, 0.7071f, 0.7071f}), 1.0f);
}

TEST_F(BloomRendererTest, TheFourPhasesOfTheSunsVisibility)
{
    struct Case
    {
        float sunRate;
        // True turns the light by 180 degrees about y, so that it shines back at the camera and
        // the sun stands ahead of it; unturned, the sun stands behind.
        bool inView;
        float dirRate;
        float intensity;
    };
    // Sun intensity 1, bloom intensity 0.5; k = 1 - smooth(sqrt(0.5)) at
    // s = 0.25, smooth(0.5) = 0.5 at s = 0.75.
    const float k = 1.0f - (3.0f * 0.5f - 2.0f * 0.5f * std::sqrt(0.5f));
    // k is about 1 - (1.5 - 0.707) = 0.207, so the row of rate 0.75 expects about 0.155. The row
    // of rate 0.25 expects 0.5 * 0.5 = 0.25. A sun out of view gives the same values as rate 0,
    // and rate 2 the same as rate 1.
    const Case cases[] = {
        {1.0f, true, 1.0f, 1.0f}, {0.75f, true, 0.5f, k * 0.75f}, {0.25f, true, 0.0f, 0.25f},
        {0.0f, true, 0.0f, 0.5f}, {0.0f, false, 0.0f, 0.5f},      {1.0f, false, 0.0f, 0.5f},
        {2.0f, true, 1.0f, 1.0f},
    };
    MakeBloomOnly();
    m_camera->SetAspect(1.0f);
    m_bloom->currentSettings->enableBloom = true;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.sunRate << " " << c.inView);
        m_bloom->currentSettings->sunRate = c.sunRate;
        // Straight ahead, or behind the camera.
        m_sun->GetTransform()->SetRotation(Quaternion::Euler({0.0f, c.inView ? 180.0f : 0.0f, 0.0f}));
        Render();
        EXPECT_NEAR(m_bloom->outDirRate, c.dirRate, 1e-4f);
        EXPECT_NEAR(m_bloom->outHotSpotWeight, c.dirRate, 1e-4f);
        EXPECT_NEAR(m_bloom->outIntensity, c.intensity, 1e-4f);
        const BlitRecord& composite = Graphics::Records().back();
        EXPECT_NEAR(composite.Float("_Intensity"), c.intensity, 1e-4f);
        EXPECT_NEAR(composite.Float("_dirRate"), c.dirRate, 1e-4f);
        // Screen positions run from 0 to 1, so a sun straight ahead is at 0.5. Behind the camera
        // the position is left unchecked.
        if (c.inView)
        {
            EXPECT_NEAR(m_bloom->posInScreen.x, 0.5f, 1e-4f);
            EXPECT_NEAR(composite.Vector("_Center_Size").x, 0.5f, 1e-4f);
        }
    }
}

TEST_F(BloomRendererTest, TheDistortionParametersAndTheBlurTaps)
{
    struct Case
    {
        float z;
        float sent;
    };
    // The shader receives 1 / z: 2 gives 0.5 and -4 gives -0.25. For 0 a fixed 1000 is sent in
    // place of an infinite value.
    const Case cases[] = {{0.0f, 1000.0f}, {2.0f, 0.5f}, {-4.0f, -0.25f}};
    MakeBloomOnly();
    m_bloom->currentSettings->enableDistortion = true;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.z);
        m_bloom->distortionParams.z = c.z;
        Render();
        EXPECT_EQ(Passes(), std::vector<int>{13});
        const BlitRecord& pass = Graphics::Records()[0];
        EXPECT_EQ(pass.Vector("_DistortionParams"), Vector4(0.5f, 0.5f, c.sent, 0.0f));
        EXPECT_EQ(pass.Vector("_DistortionAniParams"), Vector4(0.0f, 1.0f, 0.0f, 0.0f));
        // 640 x 360 at blur 1: r = 1/360, ratio 16/9.
        const float r = 1.0f / 360.0f;
        // r / ratio is 1/640, so the x offsets count in the image's width and the y offsets in its
        // height: 2 * r / ratio is 2/640.
        const float ratio = 640.0f / 360.0f;
        // About 1.046, so the first tap scales by some 0.046 outwards, while 0.93 to the fourth
        // gives about -0.252 in the other.
        const float p = std::pow(0.985f, -3.0f);
        EXPECT_EQ(pass.Vector("_ScaleM1_0"), Vector4(p - 1.0f, p - 1.0f, -r * 0.7071f / ratio, -r * 0.7071f));
        EXPECT_EQ(pass.Vector("_ScaleM2_4"), Vector4(std::pow(0.93f, 4.0f) - 1.0f,
                                                     std::pow(0.93f, 4.0f) - 1.0f, 2.0f * r / ratio, 0.0f));
    }
    // Distortion on without its map draws nothing.
    m_bloom->currentSettings->distortionTex = nullptr;
    Render();
    EXPECT_TRUE(Graphics::Records().empty());
}

TEST_F(BloomRendererTest, AMissingSunIsWarnedAboutEveryFrameAndKeepsTheLastValues)
{
    MakeBloomOnly();
    m_camera->SetTargetTexture(m_destination);
    m_bloom->currentSettings->enableBloom = true;
    // One frame with the sun present, so that outDirRate holds a computed value which the later
    // frames must keep.
    RunFrames(1);
    const float dirRate = m_bloom->outDirRate;
    m_bloom->sunLight = nullptr;
    m_logs.clear();
    RunFrames(2);
    const std::string expected = "BloomRenderer \"Main Camera\" cannot find main light at scene \"Main\"";
    // Two frames give two equal warnings: the message is not held back after the first.
    EXPECT_EQ(Warnings(), (std::vector<std::string>{expected, expected}));
    EXPECT_FLOAT_EQ(m_bloom->outDirRate, dirRate);
}

} // namespace
