// ModelViewCamera: a model view's camera renders without the world's light
// map tuning, altitude fog and scene fog, and gives them back afterwards:
// before each render it saves the global floats "qoxLightMapMultiply" and
// "qoxLightMapContrast", the keyword "QOX_ALTITUDE_FOG_ON" and the fog
// switch, and sets them to 1, 0, off ("QOX_ALTITUDE_FOG_OFF" on) and off;
// after the render it restores them. Object templates attach it to the
// cameras that need it; scripts do not reach it. Main thread only.
#pragma once

#include "platform/engine/Behaviour.h"

namespace Ostrel::UI
{

class ModelViewCamera : public Behaviour
{
public:
    ModelViewCamera() = default;

    static void RegisterTemplateType();

protected:
    void OnPreRender() override;
    void OnPostRender() override;

private:
    float m_defaultLightmapMultiply = 0.0f;
    float m_defaultLightmapContrast = 0.0f;
    bool m_isAltitudeFogOn = false;
    bool m_isFogEnabled = false;
};

} // namespace Ostrel::UI
