// Texture pixels: creation, PNG and JPEG loading and the pixel read and write.
#include "platform/base/ImageCodec.h"
#include "platform/engine/AssetStore.h"
#include "platform/engine/Assets.h"
#include "platform/engine/RenderTexture.h"

#include <cmath>
#include <optional>
#include <stdexcept>

namespace Ostrel
{

Texture2D* Texture2D::Create(int width, int height, TextureFormat format, bool mipChain)
{
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide)
        throw std::invalid_argument("Texture2D: bad size " + std::to_string(width) + "x" +
                                    std::to_string(height));
    auto texture = std::make_unique<Texture2D>(std::string(), width, height);
    texture->m_format = format;
    texture->m_mipChain = mipChain;
    return AssetStore::Instance().Adopt(std::move(texture));
}

bool Texture2D::Reinitialize(int width, int height)
{
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide)
        return false;
    m_width = width;
    m_height = height;
    m_pixels.clear();
    return true;
}

bool Texture2D::LoadImage(const std::uint8_t* data, std::size_t size)
{
    const std::optional<ImagePixels> image = ImageCodec::Decode(data, size);
    if (!image)
        return false;
    const auto w = static_cast<std::size_t>(image->width);
    const auto h = static_cast<std::size_t>(image->height);
    std::vector<Color32> pixels(w * h);
    for (std::size_t row = 0; row < h; ++row)
    {
        // Decoded top row first; kept bottom row first.
        const std::uint8_t* source = image->rgba.data() + (h - 1 - row) * w * 4;
        for (std::size_t x = 0; x < w; ++x)
            pixels[row * w + x] =
                Color32(source[x * 4], source[x * 4 + 1], source[x * 4 + 2], source[x * 4 + 3]);
    }
    m_width = image->width;
    m_height = image->height;
    m_format = ImageCodec::KindOf(data, size) == ImageCodec::Kind::Png ? TextureFormat::ARGB32
                                                                       : TextureFormat::RGB24;
    m_pixels = std::move(pixels);
    return true;
}

std::vector<Color32> Texture2D::GetPixels32() const
{
    if (m_pixels.empty())
    {
        const Color32 black(0, 0, 0, m_format == TextureFormat::RGB24 ? 255 : 0);
        return std::vector<Color32>(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height),
                                    black);
    }
    return m_pixels;
}

void Texture2D::SetPixels32(std::vector<Color32> pixels)
{
    if (pixels.size() != static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height))
        throw std::invalid_argument("Texture2D: SetPixels32 needs width * height colours");
    if (m_format == TextureFormat::RGB24)
    {
        for (Color32& c : pixels)
            c.a = 255;
    }
    m_pixels = std::move(pixels);
}

void Texture2D::ReadPixels(const Rect& source, int destX, int destY)
{
    RenderTexture* target = RenderTexture::Active();
    const bool fromTarget = target != nullptr && target->IsCreated();
    const std::vector<Color32> from = fromTarget ? target->GetPixels32() : std::vector<Color32>();
    const int fromWidth = fromTarget ? target->Width() : 0;
    const int fromHeight = fromTarget ? target->Height() : 0;
    std::vector<Color32> to = GetPixels32();
    const int left = static_cast<int>(std::floor(source.x));
    const int bottom = static_cast<int>(std::floor(source.y));
    const int width = static_cast<int>(source.width);
    const int height = static_cast<int>(source.height);
    for (int row = 0; row < height; ++row)
    {
        const int toY = destY + row;
        if (toY < 0 || toY >= m_height)
            continue;
        for (int column = 0; column < width; ++column)
        {
            const int toX = destX + column;
            if (toX < 0 || toX >= m_width)
                continue;
            const int fromX = left + column;
            const int fromY = bottom + row;
            Color32 pixel(0, 0, 0, 255);
            if (fromTarget)
            {
                if (fromX < 0 || fromX >= fromWidth || fromY < 0 || fromY >= fromHeight)
                    continue;
                pixel = from[static_cast<std::size_t>(fromY) * static_cast<std::size_t>(fromWidth) +
                             static_cast<std::size_t>(fromX)];
            }
            to[static_cast<std::size_t>(toY) * static_cast<std::size_t>(m_width) +
               static_cast<std::size_t>(toX)] = pixel;
        }
    }
    SetPixels32(std::move(to));
}

} // namespace Ostrel
