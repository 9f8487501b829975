// A camera's own replacement shader: every later render (the frame's and
// Render) uses it with its tag until it is reset or set to none; a one-off
// RenderWithShader still wins for its own render.
#include "platform/canvas/Camera.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/RenderGlobals.h"

#include <gtest/gtest.h>

using namespace Ostrel;

namespace
{

using CameraReplacementShaderTest = EngineTesting::EngineFixture;

TEST_F(CameraReplacementShaderTest, EveryRenderUsesItUntilReset)
{
    const Shader* inspect = Shader::Register("Debug/Inspect");
    const Shader* other = Shader::Register("Debug/Other");
    auto* camera = SceneObject::Create("Cam")->AddComponent<Camera>();
    camera->SetReplacementShader(inspect, "RenderType");
    EXPECT_EQ(camera->ReplacementShader(), inspect);
    EXPECT_EQ(camera->ReplacementTag(), "RenderType");
    RunFrames(1);
    ASSERT_EQ(camera->Renders().size(), 1u);
    EXPECT_EQ(camera->Renders()[0].replacementShader, inspect) << "the frame's render";
    EXPECT_EQ(camera->Renders()[0].replacementTag, "RenderType");
    camera->RenderWithShader(other, "Queue");
    camera->Render();
    ASSERT_EQ(camera->Renders().size(), 3u);
    EXPECT_EQ(camera->Renders()[1].replacementShader, other);
    EXPECT_EQ(camera->Renders()[2].replacementShader, inspect);

    camera->ResetReplacementShader();
    EXPECT_EQ(camera->ReplacementShader(), nullptr);
    EXPECT_EQ(camera->ReplacementTag(), "");
    camera->SetReplacementShader(inspect, "RenderType");
    camera->SetReplacementShader(nullptr, "RenderType");
    EXPECT_EQ(camera->ReplacementShader(), nullptr) << "none resets";
    RunFrames(1);
    ASSERT_EQ(camera->Renders().size(), 1u);
    EXPECT_EQ(camera->Renders()[0].replacementShader, nullptr);
    EXPECT_EQ(camera->Renders()[0].replacementTag, "");
}

} // namespace
