// A set of shader variants to compile ahead (a warm-up list). Headless there
// is nothing to compile: the set keeps its counts and whether it was warmed
// up.
#pragma once

#include "platform/engine/Assets.h"

#include <string>
#include <vector>

namespace Ostrel
{

class ShaderVariantSet : public Asset
{
public:
    explicit ShaderVariantSet(std::string name = {}) : Asset(AssetKind::ShaderVariantSet, std::move(name)) {}
    // A new engine-owned set (assets made at run time).
    static ShaderVariantSet* Create(std::string name);

    int ShaderCount() const { return static_cast<int>(m_shaders.size()); }
    int VariantCount() const { return m_variantCount; }
    // Adds one variant of a shader; a new shader name counts once.
    void Add(const std::string& shaderName);
    void Clear();
    bool IsWarmedUp() const { return m_warmedUp; }
    void WarmUp() { m_warmedUp = true; }

private:
    std::vector<std::string> m_shaders;
    int m_variantCount = 0;
    bool m_warmedUp = false;
};

} // namespace Ostrel
