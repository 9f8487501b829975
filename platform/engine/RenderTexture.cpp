// Render textures: device creation and loss, the active target and the
// temporary pool.
#include "platform/engine/RenderTexture.h"

#include "platform/engine/AssetStore.h"

#include <algorithm>
#include <vector>

namespace Ostrel
{

namespace
{

// Tracks whether render textures count as created, which one is the active target, and which
// pooled ones are lent out. Creation here is a size check and a flag. The pool holds handles to
// textures that New hands to the AssetStore; lending and returning only flip m_lent, so an entry
// stays in the pool while it is lent.
Handle<RenderTexture>& ActiveTarget()
{
    static Handle<RenderTexture> s_active;
    return s_active;
}

// Never destroyed: textures may still be given back while statics go away.
// Entries whose texture was destroyed (an engine reset) are dropped.
std::vector<Handle<RenderTexture>>& Pool()
{
    static auto* s_pool = new std::vector<Handle<RenderTexture>>();
    return *s_pool;
}

void PrunePool()
{
    // Must run before pool entries are read, because the callers dereference them without a null
    // check.
    std::erase_if(Pool(), [](const Handle<RenderTexture>& entry) { return entry.Get() == nullptr; });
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
    // A side of 8192 passes and 8193 fails.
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
    // Same size again, to drop the pixels; Release leaves them alone.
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

RenderTexture* RenderTexture::GetTemporary(int width, int height, int depth, RenderTextureFormat format)
{
    // Clamped before the search, so a request for width 0 matches a pooled texture of width 1, and
    // Create cannot fail on the size.
    width = std::clamp(width, 1, kMaxSide);
    height = std::clamp(height, 1, kMaxSide);
    PrunePool();
    for (const Handle<RenderTexture>& entry : Pool())
    {
        RenderTexture* texture = entry.Get();
        if (!texture->m_lent && texture->Width() == width && texture->Height() == height &&
            texture->m_depth == depth && texture->m_colorFormat == format)
        {
            texture->m_lent = true;
            // The texture may have been released or lost its contents since it was last used; if
            // not, this returns at once.
            texture->Create();
            return texture;
        }
    }
    // The colour space is New's default and takes no part in the match above.
    RenderTexture* texture = New(width, height, depth, format);
    texture->Create();
    texture->m_lent = true;
    Pool().emplace_back(texture);
    return texture;
}

void RenderTexture::ReleaseTemporary(RenderTexture* texture)
{
    // A texture from outside the pool does not join it here; its flag was already false.
    if (texture != nullptr)
        texture->m_lent = false;
}

int RenderTexture::TemporaryLeaseCount()
{
    PrunePool();
    return static_cast<int>(std::count_if(Pool().begin(), Pool().end(),
                                          [](const Handle<RenderTexture>& entry) { return entry->m_lent; }));
}

int RenderTexture::TemporaryPoolSize()
{
    PrunePool();
    return static_cast<int>(Pool().size());
}

} // namespace Ostrel
