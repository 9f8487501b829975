// The variant set's counts.
#include "platform/engine/ShaderVariantSet.h"

#include "platform/engine/AssetStore.h"

#include <algorithm>

namespace Ostrel
{

// Keeps distinct shader names beside a running variant count, and drops the warmed-up mark
// whenever the set is added to or cleared.
ShaderVariantSet* ShaderVariantSet::Create(std::string name)
{
    return AssetStore::Instance().Adopt(std::make_unique<ShaderVariantSet>(std::move(name)));
}

void ShaderVariantSet::Add(const std::string& shaderName)
{
    if (std::find(m_shaders.begin(), m_shaders.end(), shaderName) == m_shaders.end())
        m_shaders.push_back(shaderName);
    // Repeated calls count too: adding A, A, B gives 3 variants but 2 shaders.
    ++m_variantCount;
    m_warmedUp = false;
}

void ShaderVariantSet::Clear()
{
    m_shaders.clear();
    m_variantCount = 0;
    m_warmedUp = false;
}

} // namespace Ostrel
