// Shared set-up of the screen-effect tests: the assist fixture (engine, log,
// Lua), the two effect shaders in the shader table, the built-in fallback
// LUT and distortion map, a sun light, and the main camera rig (camera,
// BloomRenderer, CcPsRenderer, then QoxBloom) on "Main Camera". The static
// counters of CcPsRenderer are reset around each test.
#pragma once

#include "AssistFixture.h"
#include "anim/BloomRenderer.h"
#include "anim/CcPsRenderer.h"
#include "anim/QoxBloom.h"
#include "platform/canvas/Camera.h"
#include "platform/engine/AssetBundle.h"
#include "platform/engine/AssetBundleFormat.h"
#include "platform/engine/Graphics.h"
#include "platform/engine/Light.h"
#include "platform/engine/RenderGlobals.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Transform.h"

#include <string>
#include <utility>
#include <vector>

namespace AnimTesting
{

class PostFxFixture : public AssistFixture
{
protected:
    static constexpr const char* kBloomShader = "Hidden/Image Effects/Cinematic/QoxBloom";
    static constexpr const char* kBlendShader = "Hidden/Image Effects/FogBlender";

    void SetUp() override
    {
        AssistFixture::SetUp();
        CcPsRenderer::ResetCounters();
        Ostrel::Shader::Register(kBloomShader);
        Ostrel::Shader::Register(kBlendShader);
        Ostrel::BundleBody body;
        body.name = "builtin";
        for (const auto& [name, side] : {std::pair<const char*, int>{"LUT_Standard_1024x32", 1024},
                                         std::pair<const char*, int>{"distortionTexture", 64}})
        {
            Ostrel::BundleAssetRecord texture;
            texture.kind = Ostrel::AssetKind::Texture2D;
            texture.name = name;
            texture.width = side;
            texture.height = side == 1024 ? 32 : 64;
            body.assets.push_back(texture);
        }
        Ostrel::Resources::AddBundle(
            Ostrel::AssetBundle::LoadFromMemory(Ostrel::AssetBundleFormat::Write(body)));
        m_sun = Ostrel::SceneObject::Create("Sun")->AddComponent<Ostrel::Light>();
    }
    void TearDown() override
    {
        AssistFixture::TearDown();
        CcPsRenderer::ResetCounters();
    }

    // The rig; the camera renders into a 1280 x 720 target.
    void MakeRig()
    {
        m_object = Ostrel::SceneObject::Create("Main Camera");
        m_camera = m_object->AddComponent<Ostrel::Camera>();
        m_target = Ostrel::RenderTexture::New(1280, 720, 24);
        m_target->Create();
        m_camera->SetTargetTexture(m_target);
        m_bloom = m_object->AddComponent<BloomRenderer>();
        m_lut = m_object->AddComponent<CcPsRenderer>();
        m_qox = m_object->AddComponent<QoxBloom>();
    }
    static Ostrel::Texture2D* Lut(int width = 1024, int height = 32)
    {
        return Ostrel::Texture2D::Create(width, height, Ostrel::TextureFormat::ARGB32, false);
    }
    static std::vector<int> Passes()
    {
        std::vector<int> passes;
        for (const Ostrel::BlitRecord& record : Ostrel::Graphics::Records())
            passes.push_back(record.pass);
        return passes;
    }

    Ostrel::Light* m_sun = nullptr;
    Ostrel::SceneObject* m_object = nullptr;
    Ostrel::Camera* m_camera = nullptr;
    Ostrel::RenderTexture* m_target = nullptr;
    BloomRenderer* m_bloom = nullptr;
    CcPsRenderer* m_lut = nullptr;
    QoxBloom* m_qox = nullptr;
};

} // namespace AnimTesting
