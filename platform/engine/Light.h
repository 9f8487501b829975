// Light: a light source component. Nothing is lit; it keeps the settings the
// host reads back (kind, colour, intensity, the enabled flag of a behaviour)
// and the direction it shines, which is its transform's forward (+z).
#pragma once

#include "platform/engine/Behaviour.h"
#include "platform/engine/Color.h"
#include "platform/engine/Vector3.h"

namespace Ostrel
{

// The kinds of light, numbered as the scripts' enum table has them.
enum class LightType
{
    Directional = 0,
    Point = 1,
    Spot = 2,
    Area = 3,
};

class Light : public Behaviour
{
public:
    Light() = default;

    // Point and white at intensity 1 at first.
    LightType Type() const { return m_type; }
    void SetType(LightType type) { m_type = type; }
    const Color& LightColor() const { return m_color; }
    void SetLightColor(const Color& color) { m_color = color; }
    float Intensity() const { return m_intensity; }
    void SetIntensity(float intensity) { m_intensity = intensity; }
    // The direction the light shines in world space: its transform's forward.
    Vector3 Direction() const;

    std::unique_ptr<Component> CloneFor(const CloneMap& map) const override;

private:
    LightType m_type = LightType::Point;
    Color m_color{1.0f, 1.0f, 1.0f, 1.0f};
    float m_intensity = 1.0f;
};

} // namespace Ostrel
