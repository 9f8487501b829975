// Renderers: the component base of everything drawn (an enabled flag that
// says whether it is drawn, and the shared material), and the two kinds the
// scripts list, the mesh renderer and the skinned mesh renderer. Nothing is
// drawn; the settings are kept.
#pragma once

#include "platform/engine/Assets.h"
#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace Ostrel
{

class Renderer : public Component
{
public:
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    // Null when none was set or it was destroyed.
    Material* SharedMaterial() const { return m_sharedMaterial.Get(); }
    void SetSharedMaterial(Material* material) { m_sharedMaterial = material; }

protected:
    Renderer() = default;

private:
    bool m_enabled = true;
    Handle<Material> m_sharedMaterial;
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
