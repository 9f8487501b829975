// The render state around a model view camera's render.
#include "ui/ModelViewCamera.h"

#include "platform/engine/RenderGlobals.h"
#include "platform/engine/TemplateComponents.h"

namespace Ostrel::UI
{

namespace
{

// Brackets a camera's render: the pre-render hook saves the shader and fog state into members and
// neutralises it, and the post-render hook writes the saved values back. That state is global, so
// whatever is drawn between the two hooks sees the changed values, and the hooks have to run in
// pairs.
constexpr const char* kMultiply = "qoxLightMapMultiply";
constexpr const char* kContrast = "qoxLightMapContrast";
constexpr const char* kFogOn = "QOX_ALTITUDE_FOG_ON";
constexpr const char* kFogOff = "QOX_ALTITUDE_FOG_OFF";

} // namespace

void ModelViewCamera::RegisterTemplateType()
{
    TemplateComponents::Register("ModelViewCamera", ComponentType::Of<ModelViewCamera>());
}

void ModelViewCamera::OnPreRender()
{
    // All four values are read before the first write; a second pre-render without a post-render
    // in between would save the neutral values as the defaults.
    m_defaultLightmapMultiply = Shader::GetGlobalFloat(kMultiply);
    m_defaultLightmapContrast = Shader::GetGlobalFloat(kContrast);
    m_isAltitudeFogOn = Shader::IsKeywordEnabled(kFogOn);
    m_isFogEnabled = RenderSettings::Fog();
    Shader::SetGlobalFloat(kMultiply, 1.0f);
    Shader::SetGlobalFloat(kContrast, 0.0f);
    Shader::DisableKeyword(kFogOn);
    Shader::EnableKeyword(kFogOff);
    RenderSettings::SetFog(false);
}

void ModelViewCamera::OnPostRender()
{
    Shader::SetGlobalFloat(kMultiply, m_defaultLightmapMultiply);
    Shader::SetGlobalFloat(kContrast, m_defaultLightmapContrast);
    // The two keywords were switched as a pair, so they go back as a pair. When altitude fog was
    // off beforehand, they stay as the pre-render hook left them.
    if (m_isAltitudeFogOn)
    {
        Shader::EnableKeyword(kFogOn);
        Shader::DisableKeyword(kFogOff);
    }
    RenderSettings::SetFog(m_isFogEnabled);
}

} // namespace Ostrel::UI
