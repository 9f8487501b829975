// The model view camera's render state: the light-map floats, the altitude
// fog keywords and scene fog set for its render and given back after it,
// from either starting state; other cameras leave them alone.
#include "platform/canvas/Camera.h"
#include "platform/engine/EngineFixture.h"
#include "platform/engine/RenderGlobals.h"
#include "ui/ModelViewCamera.h"

#include <gtest/gtest.h>

namespace
{

using namespace Ostrel;

// Records the state during the render of the camera on its object.
class DuringRender : public Behaviour
{
public:
    // The starting values are the opposite of, or different from, what the model view camera's
    // checks expect, so those checks fail if the hook never runs.
    float multiply = -1.0f;
    float contrast = -1.0f;
    bool fogOn = true;
    bool fogOff = false;
    bool fog = true;

protected:
    // Only copies the state; the test compares it after Render has returned, when the globals
    // themselves have changed back.
    void OnPreRender() override
    {
        multiply = Shader::GetGlobalFloat("qoxLightMapMultiply");
        contrast = Shader::GetGlobalFloat("qoxLightMapContrast");
        fogOn = Shader::IsKeywordEnabled("QOX_ALTITUDE_FOG_ON");
        fogOff = Shader::IsKeywordEnabled("QOX_ALTITUDE_FOG_OFF");
        fog = RenderSettings::Fog();
    }
};

using ModelViewCameraTest = EngineTesting::EngineFixture;

// Covers the four combinations of altitude fog and scene fog. In each, the recorder shows the
// state inside the render, and the globals are read again afterwards.
TEST_F(ModelViewCameraTest, TheGlobalsAreNeutralForTheRenderAndRestoredAfter)
{
    struct Case
    {
        bool altitudeFog;
        bool fog;
        // Whether the off keyword is set after the render. It is the reverse of altitudeFog in
        // each case and does not depend on the scene fog.
        bool offAfter;
    };
    const Case cases[] = {
        {true, true, false}, {false, false, true}, {true, false, false}, {false, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.altitudeFog << c.fog);
        // Neither value equals the neutral 1 and 0 used during the render, so a missing restore
        // would show.
        Shader::SetGlobalFloat("qoxLightMapMultiply", 1.7f);
        Shader::SetGlobalFloat("qoxLightMapContrast", 0.4f);
        if (c.altitudeFog)
        {
            Shader::EnableKeyword("QOX_ALTITUDE_FOG_ON");
            Shader::DisableKeyword("QOX_ALTITUDE_FOG_OFF");
        }
        else
        {
            // Both keywords are off here, a start that the render does not give back exactly:
            // afterwards the off keyword is on.
            Shader::DisableKeyword("QOX_ALTITUDE_FOG_ON");
            Shader::DisableKeyword("QOX_ALTITUDE_FOG_OFF");
        }
        RenderSettings::SetFog(c.fog);

        SceneObject* obj = SceneObject::Create("camera");
        auto* camera = obj->AddComponent<Camera>();
        obj->AddComponent<UI::ModelViewCamera>();
        // Added after the ModelViewCamera and on the same object, since the recorder observes the
        // render of its own object's camera.
        auto* during = obj->AddComponent<DuringRender>();
        // Renders directly, without a frame, so nothing else can touch the globals between the
        // set-up and the checks.
        camera->Render();
        EXPECT_EQ(during->multiply, 1.0f);
        EXPECT_EQ(during->contrast, 0.0f);
        EXPECT_FALSE(during->fogOn);
        EXPECT_TRUE(during->fogOff);
        EXPECT_FALSE(during->fog);

        // Exact comparison is right, as the saved value is put back without arithmetic.
        EXPECT_EQ(Shader::GetGlobalFloat("qoxLightMapMultiply"), 1.7f);
        EXPECT_EQ(Shader::GetGlobalFloat("qoxLightMapContrast"), 0.4f);
        EXPECT_EQ(Shader::IsKeywordEnabled("QOX_ALTITUDE_FOG_ON"), c.altitudeFog);
        EXPECT_EQ(Shader::IsKeywordEnabled("QOX_ALTITUDE_FOG_OFF"), c.offAfter)
            << "without altitude fog the off keyword stays on";
        EXPECT_EQ(RenderSettings::Fog(), c.fog);
        // Destroyed at once, so the next combination has just its own camera.
        SceneObject::DestroyImmediate(obj);
    }

    // The counterpart: without a ModelViewCamera the scene fog must still be on while the camera
    // renders.
    RenderSettings::SetFog(true);
    SceneObject* plain = SceneObject::Create("plain");
    auto* during = plain->AddComponent<DuringRender>();
    plain->AddComponent<Camera>()->Render();
    EXPECT_TRUE(during->fog) << "a camera without it renders with the world's state";
}

} // namespace
