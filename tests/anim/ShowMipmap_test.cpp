// The debugging camera: which inspection shader its switches put on the
// camera (with and without the shaders in the table), the p-map texture,
// the replacement taken off when disabled, switches changed between frames,
// and following the scene camera.
#include "AssistFixture.h"
#include "anim/ShowMipmap.h"
#include "platform/engine/RenderGlobals.h"
#include "platform/engine/Transform.h"

#include <gtest/gtest.h>

#include <string>

using Ostrel::Camera;
using Ostrel::Shader;

namespace
{

// Fixture for the debugging camera aid. MakeAid builds a camera and the aid on one object with the
// switches already set, and ReplacementOf turns the camera's replacement shader and tag into one
// string to compare. Tests then enable or disable the aid, change its switches or run frames, and
// look at the camera again. Shaders must be registered before the aid is enabled, since that is
// when it first picks one.
class ShowMipmapTest : public AnimTesting::AssistFixture
{
protected:
    static std::string ReplacementOf(const Camera& camera)
    {
        const Shader* shader = camera.ReplacementShader();
        return shader != nullptr ? shader->Name() + "|" + camera.ReplacementTag() : "none";
    }
    // A camera with the aid added (enabled at once) after the switches.
    ShowMipmap* MakeAid(bool showLightmap, bool showPMap)
    {
        Ostrel::SceneObject* obj = Ostrel::SceneObject::Create("Debug");
        m_camera = obj->AddComponent<Camera>();
        // The object is switched off before the aid is added, so the aid is not enabled until its
        // switches are set.
        obj->SetActive(false);
        auto* aid = obj->AddComponent<ShowMipmap>();
        aid->showLightmap = showLightmap;
        // The remembered value is set equal to the switch, so the first frame sees no change and
        // what a test finds comes from enabling alone.
        aid->lastShowLightmap = showLightmap;
        aid->showPMap = showPMap;
        aid->lastShowPMap = showPMap;
        obj->SetActive(true);
        return aid;
    }

    Camera* m_camera = nullptr;
};

constexpr const char* kMip = "Hidden/JVT/Tools/ShowMipmap";
constexpr const char* kLight = "Hidden/JVT/Tools/ShowLightmap";
constexpr const char* kPMap = "Hidden/JVT/Tools/ShowPmap";

TEST_F(ShowMipmapTest, TheSwitchesChooseTheInspectionShader)
{
    // The shaders present, the switches set, and what the camera and the lightmap switch must show
    // afterwards.
    const struct
    {
        const char* what;
        bool mipShader;
        bool lightShader;
        bool showLightmap;
        bool showPMap;
        std::string expected;
        // The aid turns showLightmap off again when the lightmap shader is missing and it falls
        // back to mip levels. Without the mip-level shader nothing is put on and the switch stays
        // as it was.
        bool lightmapAfter;
    } cases[] = {
        {"mip levels", true, true, false, false, std::string(kMip) + "|RenderType", false},
        {"lightmaps", true, true, true, false, std::string(kLight) + "|RenderType", true},
        {"p-map before lightmaps", true, true, true, true, std::string(kPMap) + "|RenderType", true},
        {"no lightmap shader", true, false, true, false, std::string(kMip) + "|RenderType", false},
        {"no mip-level shader", false, true, true, false, "none", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Clears the shaders registered by the case before. Without this the cases with a missing
        // shader would still find it.
        Ostrel::Engine::Instance().Reset();
        if (c.mipShader)
            Shader::Register(kMip);
        if (c.lightShader)
            Shader::Register(kLight);
        // Registered in every case, so the rows differ only in the other two shaders.
        Shader::Register(kPMap);
        ShowMipmap* aid = MakeAid(c.showLightmap, c.showPMap);
        EXPECT_EQ(ReplacementOf(*m_camera), c.expected);
        EXPECT_EQ(aid->cam.Get(), m_camera) << "its own object's camera";
        EXPECT_EQ(aid->showLightmap, c.lightmapAfter);
    }
}

TEST_F(ShowMipmapTest, PMapSetsTheGlobalTextureAndDisablingTakesTheShaderOff)
{
    // The mip-level shader is registered although p-map is the one under test, because the aid
    // puts nothing on the camera without it.
    Shader::Register(kMip);
    Shader::Register(kPMap);
    Ostrel::SceneObject* obj = Ostrel::SceneObject::Create("Debug");
    m_camera = obj->AddComponent<Camera>();
    // Built by hand rather than with MakeAid, because the texture also has to be set before the
    // aid is enabled.
    obj->SetActive(false);
    auto* aid = obj->AddComponent<ShowMipmap>();
    auto* picture = Ostrel::Texture2D::Create(2, 2, Ostrel::TextureFormat::ARGB32, false);
    aid->pCharTexture = picture;
    aid->showPMap = true;
    aid->lastShowPMap = true;
    obj->SetActive(true);
    // The texture is already global right after enabling, before a frame has run.
    EXPECT_EQ(Shader::GetGlobalTexture("_PTex"), picture);
    EXPECT_EQ(ReplacementOf(*m_camera), std::string(kPMap) + "|RenderType");
    RunFrames(1);
    ASSERT_FALSE(m_camera->Renders().empty());
    EXPECT_EQ(m_camera->Renders().back().replacementShader, Shader::Find(kPMap))
        << "the frame's render uses it";

    // Disabling takes the shader off at once. The frame after it shows that the render goes
    // without it too.
    aid->SetEnabled(false);
    EXPECT_EQ(ReplacementOf(*m_camera), "none");
    RunFrames(1);
    EXPECT_EQ(m_camera->Renders().back().replacementShader, nullptr);
}

TEST_F(ShowMipmapTest, ASwitchChangedBetweenFramesIsAppliedOnce)
{
    Shader::Register(kMip);
    Shader::Register(kLight);
    ShowMipmap* aid = MakeAid(false, false);
    // Only the switch is changed. lastShowLightmap stays false, and that difference is what the
    // next frame notices.
    aid->showLightmap = true;
    m_camera->ResetReplacementShader(); // shows whether the next frame applies it again
    RunFrames(1);
    EXPECT_EQ(ReplacementOf(*m_camera), std::string(kLight) + "|RenderType");
    // The remembered value has caught up, so the following frame finds nothing to apply.
    EXPECT_TRUE(aid->lastShowLightmap);
    m_camera->ResetReplacementShader();
    RunFrames(1);
    EXPECT_EQ(ReplacementOf(*m_camera), "none") << "no change, nothing applied";
}

TEST_F(ShowMipmapTest, FollowsTheSceneCameraWhenAsked)
{
    Shader::Register(kMip);
    ShowMipmap* aid = MakeAid(false, false);
    // The aid's own camera exists already but is not taken for the scene camera.
    EXPECT_EQ(aid->SceneCamera(), nullptr);
    Ostrel::SceneObject* sceneObj = Ostrel::SceneObject::Create("SceneCamera");
    auto* sceneCamera = sceneObj->AddComponent<Camera>();
    sceneObj->GetTransform()->SetPosition(Ostrel::Vector3(1, 2, 3));
    sceneObj->GetTransform()->SetRotation(Ostrel::Quaternion::Euler(0, 90, 0));
    RunFrames(1);
    // A frame has run with the scene camera in place, yet the aid stays at the origin until
    // syncSceneCamerPos is set.
    EXPECT_EQ(aid->GetTransform()->Position(), Ostrel::Vector3(0, 0, 0)) << "not asked yet";
    aid->syncSceneCamerPos = true;
    RunFrames(1);
    EXPECT_EQ(aid->SceneCamera(), sceneCamera);
    // One frame after the switch, both position and rotation match the scene camera's.
    EXPECT_EQ(aid->GetTransform()->Position(), Ostrel::Vector3(1, 2, 3));
    EXPECT_EQ(aid->GetTransform()->Rotation(), Ostrel::Quaternion::Euler(0, 90, 0));
}

} // namespace
