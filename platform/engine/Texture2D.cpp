// Texture pixels: creation, PNG and JPEG loading and encoding, the pixel
// reads and writes.
#include "platform/base/ImageCodec.h"
#include "platform/engine/AssetStore.h"
#include "platform/engine/Assets.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/ScreenPicture.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace Ostrel
{

// Pixels are kept bottom row first in m_pixels, and an empty m_pixels means that nothing has been
// stored yet. Reads then fall back to the pixel source, if one is set and gives the right count,
// and otherwise to black. Partial writes go through WritablePixels, which first turns that
// fallback into stored pixels, while SetPixels32 and LoadImage replace the whole array. Image
// files hold the top row first, so loading and encoding both flip the rows. An RGB24 texture has
// its alpha forced to 255 by the pixel writes.
Texture2D* Texture2D::Create(int width, int height, TextureFormat format, bool mipChain)
{
    // Zero is accepted for either side; such a texture has no pixels. The check runs before
    // anything is built, so a bad size leaves no asset behind.
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide)
        throw std::invalid_argument("Texture2D: bad size " + std::to_string(width) + "x" +
                                    std::to_string(height));
    // Only the size is set here; no pixel memory is taken until something is written or loaded.
    auto texture = std::make_unique<Texture2D>(std::string(), width, height);
    texture->m_format = format;
    texture->m_mipChain = mipChain;
    texture->m_madeAtRunTime = true;
    // The store takes ownership, so the caller gets a plain pointer that it must not delete.
    return AssetStore::Instance().Adopt(std::move(texture));
}

// Format and mip setting stay as they were. A refused size returns false with the texture
// untouched.
bool Texture2D::Reinitialize(int width, int height)
{
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide)
        return false;
    m_width = width;
    m_height = height;
    // Old pixels would no longer match width * height, and the other methods index by the new
    // width. Clearing them brings back the fallback contents.
    m_pixels.clear();
    return true;
}

// Replaces size, format and pixels together. Data that does not decode returns false before any
// member changes.
bool Texture2D::LoadImage(const std::uint8_t* data, std::size_t size)
{
    const std::optional<ImagePixels> image = ImageCodec::Decode(data, size);
    if (!image)
        return false;
    const auto w = static_cast<std::size_t>(image->width);
    const auto h = static_cast<std::size_t>(image->height);
    // The pixels are built in a local vector and the members set afterwards, so a failed
    // allocation leaves the texture as it was.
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
    // The format comes from the file kind and not from the pixels: a PNG gives ARGB32 even when it
    // is fully opaque, and any other decoded kind gives RGB24.
    m_format = ImageCodec::KindOf(data, size) == ImageCodec::Kind::Png ? TextureFormat::ARGB32
                                                                       : TextureFormat::RGB24;
    m_pixels = std::move(pixels);
    return true;
}

// Returns a copy of width * height colours; changing it does not change the texture.
std::vector<Color32> Texture2D::GetPixels32() const
{
    const std::size_t count = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    if (m_pixels.empty() && m_pixelSource)
    {
        std::vector<Color32> kept = m_pixelSource();
        // A source that returns the wrong number of colours is ignored, since callers index the
        // result by width and height. The black fallback below is used instead.
        if (kept.size() == count && count != 0)
            return kept;
    }
    if (m_pixels.empty())
    {
        // Unwritten pixels are opaque black in RGB24, which has no alpha, and transparent black in
        // the other formats.
        const Color32 black(0, 0, 0, m_format == TextureFormat::RGB24 ? 255 : 0);
        return std::vector<Color32>(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height),
                                    black);
    }
    return m_pixels;
}

void Texture2D::SetPixels32(std::vector<Color32> pixels)
{
    // The sides are widened before multiplying so the product is not computed in int. A zero-sized
    // texture accepts only an empty vector.
    if (pixels.size() != static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height))
        throw std::invalid_argument("Texture2D: SetPixels32 needs width * height colours");
    if (m_format == TextureFormat::RGB24)
    {
        for (Color32& c : pixels)
            c.a = 255;
    }
    m_pixels = std::move(pixels);
}

// Copies from the active render texture, or from the screen picture when none is active. An active
// target that is not created yet gives opaque black.
void Texture2D::ReadPixels(const Rect& source, int destX, int destY)
{
    RenderTexture* target = RenderTexture::Active();
    const bool fromTarget = target != nullptr && target->IsCreated();
    const bool black = target != nullptr && !fromTarget;
    const std::vector<Color32> fromTargetPixels = fromTarget ? target->GetPixels32() : std::vector<Color32>();
    // When the target is not created this vector is empty; the black branch below keeps it from
    // being indexed.
    const std::vector<Color32>& from = target == nullptr ? ScreenPicture::Pixels() : fromTargetPixels;
    const int fromWidth = target == nullptr ? ScreenPicture::Width() : target->Width();
    const int fromHeight = target == nullptr ? ScreenPicture::Height() : target->Height();
    std::vector<Color32>& to = WritablePixels();
    // Only the part that lands inside this texture is visited.
    const auto whole = [](float value) -> std::int64_t {
        // Converting NaN or an out-of-range float to an integer is undefined, so NaN becomes 0 and
        // the rest is clamped first. The limit of 1e9 also keeps the 64-bit sums below far from
        // overflow.
        return std::isnan(value) ? 0
                                 : static_cast<std::int64_t>(std::clamp(std::floor(value), -1.0e9f, 1.0e9f));
    };
    const std::int64_t left = whole(source.x);
    const std::int64_t bottom = whole(source.y);
    const std::int64_t width = whole(source.width);
    const std::int64_t height = whole(source.height);
    // With destY = -3 the first three rows would land below the texture, so the loop starts at row
    // 3, which lands on row 0.
    const std::int64_t firstRow = std::max<std::int64_t>(0, -static_cast<std::int64_t>(destY));
    // With height 10, destY 5 and a texture 8 high, the end is min(10, 3) = 3, so rows 0 to 2 land
    // on 5 to 7. A negative height gives an empty loop.
    const std::int64_t endRow = std::min<std::int64_t>(height, static_cast<std::int64_t>(m_height) - destY);
    const std::int64_t firstColumn = std::max<std::int64_t>(0, -static_cast<std::int64_t>(destX));
    const std::int64_t endColumn = std::min<std::int64_t>(width, static_cast<std::int64_t>(m_width) - destX);
    for (std::int64_t row = firstRow; row < endRow; ++row)
    {
        const std::int64_t toY = destY + row;
        for (std::int64_t column = firstColumn; column < endColumn; ++column)
        {
            const std::int64_t toX = destX + column;
            const std::int64_t fromX = left + column;
            const std::int64_t fromY = bottom + row;
            Color32 pixel(0, 0, 0, 255);
            if (!black)
            {
                // Pixels outside the source are skipped, so the destination keeps its old colour
                // there.
                if (fromX < 0 || fromX >= fromWidth || fromY < 0 || fromY >= fromHeight)
                    continue;
                pixel = from[static_cast<std::size_t>(fromY) * static_cast<std::size_t>(fromWidth) +
                             static_cast<std::size_t>(fromX)];
            }
            if (m_format == TextureFormat::RGB24)
                pixel.a = 255;
            to[static_cast<std::size_t>(toY) * static_cast<std::size_t>(m_width) +
               static_cast<std::size_t>(toX)] = pixel;
        }
    }
}

// Stores the fallback before a partial write, so that the pixels not written keep the values that
// reads gave before.
std::vector<Color32>& Texture2D::WritablePixels()
{
    if (m_pixels.empty())
        m_pixels = GetPixels32();
    return m_pixels;
}

int Texture2D::MipmapCount() const
{
    const int side = std::max(m_width, m_height);
    if (!m_mipChain || side <= 0)
        return 1;
    // Counts the halvings of the longer side down to 1: 256 gives 9 levels, and so does 300,
    // because the halves are rounded down.
    return std::bit_width(static_cast<unsigned>(side));
}

Color Texture2D::GetPixel(int x, int y) const
{
    if (m_width <= 0 || m_height <= 0)
        return Color::Clear();
    // Coordinates outside read the nearest edge pixel, so x = -1 reads column 0; SetPixel ignores
    // such coordinates instead.
    x = std::clamp(x, 0, m_width - 1);
    y = std::clamp(y, 0, m_height - 1);
    // Going through GetPixels32 keeps its size check and black fallback, at the cost of fetching
    // the whole picture for one pixel.
    if (m_pixels.empty() && m_pixelSource)
        return GetPixels32()[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
                             static_cast<std::size_t>(x)]
            .ToColor();
    if (m_pixels.empty())
        return Color(0.0f, 0.0f, 0.0f, m_format == TextureFormat::RGB24 ? 1.0f : 0.0f);
    return m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
                    static_cast<std::size_t>(x)]
        .ToColor();
}

void Texture2D::SetPixel(int x, int y, const Color& color)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    Color32 pixel = Color32::FromColor(color);
    if (m_format == TextureFormat::RGB24)
        pixel.a = 255;
    WritablePixels()[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
                     static_cast<std::size_t>(x)] = pixel;
}

std::vector<Color> Texture2D::GetPixels() const
{
    const std::vector<Color32> bytes = GetPixels32();
    std::vector<Color> colors;
    colors.reserve(bytes.size());
    for (const Color32& c : bytes)
        colors.push_back(c.ToColor());
    return colors;
}

// The count is checked in SetPixels32, which throws when it is not width * height.
void Texture2D::SetPixels(const std::vector<Color>& colors)
{
    std::vector<Color32> bytes;
    bytes.reserve(colors.size());
    for (const Color& c : colors)
        bytes.push_back(Color32::FromColor(c));
    SetPixels32(std::move(bytes));
}

namespace
{

// The texture's pixels as a picture, the top row first.
ImagePixels PictureOf(const Texture2D& texture)
{
    ImagePixels image;
    image.width = texture.Width();
    image.height = texture.Height();
    // A size that is empty or too large for the codec leaves rgba empty, with width and height
    // still filled in.
    if (image.width <= 0 || image.height <= 0 || image.width > ImageCodec::kMaxSide ||
        image.height > ImageCodec::kMaxSide)
        return image;
    const std::vector<Color32> pixels = texture.GetPixels32();
    const auto w = static_cast<std::size_t>(image.width);
    const auto h = static_cast<std::size_t>(image.height);
    image.rgba.resize(w * h * 4);
    for (std::size_t row = 0; row < h; ++row)
    {
        // Row 0 is the bottom one, so in a picture 4 high it is written to output row 3.
        std::uint8_t* out = image.rgba.data() + (h - 1 - row) * w * 4;
        for (std::size_t x = 0; x < w; ++x)
        {
            const Color32& c = pixels[row * w + x];
            out[x * 4] = c.r;
            out[x * 4 + 1] = c.g;
            out[x * 4 + 2] = c.b;
            out[x * 4 + 3] = c.a;
        }
    }
    return image;
}

} // namespace

// Works without stored pixels too: the pixel source or the black fallback is encoded then.
std::vector<std::uint8_t> Texture2D::EncodeToPNG() const
{
    return ImageCodec::EncodePng(PictureOf(*this));
}

std::vector<std::uint8_t> Texture2D::EncodeToJPG(int quality) const
{
    return ImageCodec::EncodeJpeg(PictureOf(*this), quality);
}

} // namespace Ostrel
