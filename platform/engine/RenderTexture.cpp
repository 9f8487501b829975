// Render textures: device creation and loss, and the active target.
#include "platform/engine/RenderTexture.h"

#include "platform/engine/AssetStore.h"

namespace Ostrel
{

namespace
{

Handle<RenderTexture>& ActiveTarget()
{
    static Handle<RenderTexture> s_active;
    return s_active;
}

} // namespace

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format,
                             RenderTextureReadWrite readWrite)
    : Texture2D(std::string(), width, height, TextureFormat::ARGB32), m_depth(depth), m_colorFormat(format),
      m_readWrite(readWrite)
{
}

RenderTexture* RenderTexture::New(int width, int height, int depth, RenderTextureFormat format,
                                  RenderTextureReadWrite readWrite)
{
    return AssetStore::Instance().Adopt(
        std::make_unique<RenderTexture>(width, height, depth, format, readWrite));
}

bool RenderTexture::Create()
{
    if (m_created)
        return true;
    if (Width() <= 0 || Height() <= 0 || Width() > kMaxSide || Height() > kMaxSide)
        return false;
    m_created = true;
    return true;
}

void RenderTexture::Release()
{
    m_created = false;
}

void RenderTexture::LoseContents()
{
    m_created = false;
    Reinitialize(Width(), Height());
}

RenderTexture* RenderTexture::Active()
{
    return ActiveTarget().Get();
}

void RenderTexture::SetActive(RenderTexture* texture)
{
    ActiveTarget() = texture;
}

} // namespace Ostrel
