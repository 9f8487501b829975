// TrailRenderer: a renderer that draws a trail behind its moving object.
// Nothing is drawn; it keeps its start and end widths and counts how often
// its trail was cleared. Main thread only.
#pragma once

#include "platform/engine/Renderer.h"
#include "platform/engine/TemplateComponents.h"

namespace Ostrel
{

class TrailRenderer : public Renderer
{
public:
    TrailRenderer() = default;

    float StartWidth() const { return m_startWidth; }
    void SetStartWidth(float width) { m_startWidth = width; }
    float EndWidth() const { return m_endWidth; }
    void SetEndWidth(float width) { m_endWidth = width; }
    // Removes the trail drawn so far.
    void Clear() { ++m_clearCount; }
    int ClearCount() const { return m_clearCount; }

    // The template settings: startWidth, endWidth (numbers), enabled,
    // sharedMaterial (a material's name).
    static void Configure(Component& component, const TemplateComponents::Properties& properties,
                          const TemplateContext& context);

    std::unique_ptr<Component> CloneFor(const CloneMap& map) const override;

private:
    float m_startWidth = 1.0f;
    float m_endWidth = 1.0f;
    int m_clearCount = 0;
};

} // namespace Ostrel
