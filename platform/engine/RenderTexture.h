// RenderTexture: a texture that cameras render into. It is made with a size,
// a depth-buffer width, a colour format and a colour space, and exists on the
// device only once created: zero size or a side over kMaxSide fails to
// create, as on a device. The device may lose its contents (tests trigger it
// with LoseContents); it then reads as not created until created again. One
// render texture at a time is the active target, which ReadPixels reads.
// Made at run time, it is destroyed with Object::Destroy or DestroyImmediate.
// Its pixels are the Texture2D's; nothing is drawn, a camera only clears them.
// Main thread only.
#pragma once

#include "platform/engine/Assets.h"

namespace Ostrel
{

// The colour formats of render textures (the engine's values).
enum class RenderTextureFormat
{
    ARGB32 = 0,
    Depth = 1,
    Default = 7,
};

// The colour space of a render texture (the engine's values).
enum class RenderTextureReadWrite
{
    Default = 0,
    Linear = 1,
    sRGB = 2,
};

class RenderTexture : public Texture2D
{
public:
    static constexpr int kMaxSide = 8192;

    RenderTexture(int width, int height, int depth, RenderTextureFormat format,
                  RenderTextureReadWrite readWrite);
    // A new engine-owned render texture, not yet created.
    static RenderTexture* New(int width, int height, int depth,
                              RenderTextureFormat format = RenderTextureFormat::Default,
                              RenderTextureReadWrite readWrite = RenderTextureReadWrite::Default);

    int Depth() const { return m_depth; }
    RenderTextureFormat ColorFormat() const { return m_colorFormat; }
    RenderTextureReadWrite ReadWrite() const { return m_readWrite; }
    bool UseMipMap() const { return m_useMipMap; }
    void SetUseMipMap(bool use) { m_useMipMap = use; }

    // Makes it on the device; false, and not created, for a side of 0 or
    // less or over kMaxSide. True at once when it exists.
    bool Create();
    bool IsCreated() const { return m_created; }
    // Frees the device texture; Create makes it again.
    void Release();
    // The device lost the contents (for tests): not created, pixels gone.
    void LoseContents();

    // The target ReadPixels reads, null for the screen. A destroyed one reads
    // as null.
    static RenderTexture* Active();
    static void SetActive(RenderTexture* texture);

protected:
    bool CheckDestroyable() const override { return true; }

private:
    int m_depth;
    RenderTextureFormat m_colorFormat;
    RenderTextureReadWrite m_readWrite;
    bool m_useMipMap = false;
    bool m_created = false;
};

} // namespace Ostrel
