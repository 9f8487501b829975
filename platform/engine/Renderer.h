// Renderers: the component base of everything drawn (an enabled flag that
// says whether it is drawn), and the two kinds the scripts list, the mesh
// renderer and the skinned mesh renderer. Nothing is drawn; the flag is kept.
#pragma once

#include "platform/engine/Component.h"

namespace Ostrel
{

class Renderer : public Component
{
public:
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }

protected:
    Renderer() = default;

private:
    bool m_enabled = true;
};

class MeshRenderer : public Renderer
{
public:
    MeshRenderer() = default;
};

class SkinnedMeshRenderer : public Renderer
{
public:
    SkinnedMeshRenderer() = default;
};

} // namespace Ostrel
