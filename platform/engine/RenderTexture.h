// RenderTexture: a texture that cameras render into. It is made with a size,
// a depth-buffer width, a colour format and a colour space, and exists on the
// device only once created: zero size or a side over kMaxSide fails to
// create, as on a device. The device may lose its contents (tests trigger it
// with LoseContents); it then reads as not created until created again. One
// render texture at a time is the active target, which ReadPixels reads.
// Made at run time, it is destroyed with Object::Destroy or DestroyImmediate.
// Its pixels are the Texture2D's; nothing is drawn, a camera only clears them.
// The temporary pool lends render textures for a pass (GetTemporary) and
// takes them back (ReleaseTemporary): a free one of the same size, depth and
// format is lent again, its name and filter as the last borrower left them;
// RenderTextureLease gives one back when it goes out of scope. Tests read
// the leases out and the pool's size. Main thread only.
#pragma once

#include "platform/engine/Assets.h"

#include <utility>

namespace Ostrel
{

// The colour formats of render textures (the engine's values).
enum class RenderTextureFormat
{
    ARGB32 = 0,
    Depth = 1,
    ARGBHalf = 2,
    Default = 7,
    DefaultHDR = 9,
};

// How a texture is sampled (the engine's values).
enum class FilterMode
{
    Point = 0,
    Bilinear = 1,
    Trilinear = 2,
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

    // ---- Sampling and the temporary pool ----

    // Bilinear at first.
    FilterMode GetFilterMode() const { return m_filterMode; }
    void SetFilterMode(FilterMode mode) { m_filterMode = mode; }
    // A render texture of the pool, created, lent until ReleaseTemporary: a
    // free one of that size, depth and format, else a new one. Sides are
    // held to 1 .. kMaxSide.
    static RenderTexture* GetTemporary(int width, int height, int depth = 0,
                                       RenderTextureFormat format = RenderTextureFormat::Default);
    // Gives a lent one back; null, and one not lent, are ignored.
    static void ReleaseTemporary(RenderTexture* texture);
    // How many are lent now, and how many the pool holds, lent or free.
    static int TemporaryLeaseCount();
    static int TemporaryPoolSize();
    bool IsLent() const { return m_lent; }

protected:
    bool CheckDestroyable() const override { return true; }

private:
    int m_depth;
    RenderTextureFormat m_colorFormat;
    RenderTextureReadWrite m_readWrite;
    bool m_useMipMap = false;
    bool m_created = false;
    FilterMode m_filterMode = FilterMode::Bilinear;
    bool m_lent = false;
};

// A texture lent by the temporary pool, given back when the lease ends
// (also when a pass throws). Move only.
class RenderTextureLease
{
public:
    RenderTextureLease() = default;
    RenderTextureLease(int width, int height, int depth, RenderTextureFormat format)
        : m_texture(RenderTexture::GetTemporary(width, height, depth, format))
    {
    }
    ~RenderTextureLease() { Reset(); }
    RenderTextureLease(RenderTextureLease&& other) noexcept = default;
    RenderTextureLease& operator=(RenderTextureLease&& other) noexcept
    {
        if (this != &other)
        {
            Reset();
            m_texture = std::move(other.m_texture);
            other.m_texture = nullptr;
        }
        return *this;
    }
    RenderTextureLease(const RenderTextureLease&) = delete;
    RenderTextureLease& operator=(const RenderTextureLease&) = delete;

    // Null once given back or destroyed.
    RenderTexture* Get() const { return m_texture.Get(); }
    // Gives the texture back now.
    void Reset()
    {
        RenderTexture::ReleaseTemporary(m_texture.Get());
        m_texture = nullptr;
    }

private:
    Handle<RenderTexture> m_texture;
};

} // namespace Ostrel
