// MeshFilter: the component that holds a scene object's mesh, the one its
// mesh renderer shows.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Mesh.h"

namespace Ostrel
{

class MeshFilter : public Component
{
public:
    MeshFilter() = default;

    // Null when none was set or it was destroyed.
    Mesh* SharedMesh() const { return m_sharedMesh.Get(); }
    void SetSharedMesh(Mesh* mesh) { m_sharedMesh = mesh; }

    std::unique_ptr<Component> CloneFor(const CloneMap& /*map*/) const override
    {
        auto copy = std::make_unique<MeshFilter>();
        copy->m_sharedMesh = m_sharedMesh;
        return copy;
    }

private:
    Handle<Mesh> m_sharedMesh;
};

} // namespace Ostrel
