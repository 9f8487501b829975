// The bilinear down-scaling of textures.
#include "scriptlib/ScaleTextureBilinear.h"

#include "platform/engine/Assets.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace
{

using Ostrel::Color32;

// The 0..1 value of each byte.
const std::array<float, 256>& ByteValues()
{
    // Built once, on the first call, so that the pixel loop looks values up instead of dividing
    // for every channel.
    static const std::array<float, 256> s_values = []
    {
        std::array<float, 256> values{};
        for (int i = 0; i < 256; ++i)
            values[static_cast<std::size_t>(i)] = static_cast<float>(i) / 255.0f;
        return values;
    }();
    return s_values;
}

// One sampling position along a side: the two neighbours and the weight of
// the second.
struct Sample
{
    std::size_t first;
    std::size_t second;
    float weight;
};

// With r = 3.75, index 1 lies at 3.75: neighbours 3 and 4, weight 0.75 for the second. At the far
// edge both neighbours become the last texel: side 5, r = 1.5, index 3 gives x = 4.5 and the pair
// 4, 4, where the weight no longer matters because both shares fall on the same colour. The side
// must be positive, or the first index would become -1 before its conversion to an unsigned type.
Sample SampleAt(int index, float r, int side)
{
    const float x = r * static_cast<float>(index);
    const int first = std::min(side - 1, static_cast<int>(std::floor(x)));
    const int second = std::min(side - 1, first + 1);
    return {static_cast<std::size_t>(first), static_cast<std::size_t>(second), x - static_cast<float>(first)};
}

std::uint8_t ToByte(float value)
{
    // Adding 0.5 makes the cut round to the nearest byte: 0.5 gives 127.5 + 0.5 = 128.
    return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

} // namespace

int ScaledSide(int side, int limit, int reference)
{
    // Past this test the reference is at least 2, so the division below cannot meet a zero.
    if (limit <= 0 || limit >= reference)
        return side;
    // Widened to 64 bits before multiplying, since side * limit can exceed an int. For 100 by 512
    // / 1920 the result is (51200 + 1919) / 1920 = 27, the ceiling of 26.67.
    const std::int64_t scaled = static_cast<std::int64_t>(side) * limit;
    return static_cast<int>((scaled + reference - 1) / reference);
}

void ScaleBilinearPixels(std::span<const Color32> from, int width, int height, std::span<Color32> to,
                         int newWidth, int newHeight, float r)
{
    const std::array<float, 256>& value = ByteValues();
    // The horizontal samples are the same for every row, so they are computed once.
    std::vector<Sample> columns(static_cast<std::size_t>(newWidth));
    for (int j = 0; j < newWidth; ++j)
        columns[static_cast<std::size_t>(j)] = SampleAt(j, r, width);
    const auto stride = static_cast<std::size_t>(width);
    for (int i = 0; i < newHeight; ++i)
    {
        const Sample row = SampleAt(i, r, height);
        const Color32* low = from.data() + row.first * stride;
        const Color32* high = from.data() + row.second * stride;
        const float fy = row.weight;
        Color32* out = to.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(newWidth);
        for (const Sample& column : columns)
        {
            const float fx = column.weight;
            // The four weights add up to 1. With fx = fy = 0.75 they are 0.0625, 0.1875, 0.1875
            // and 0.5625, so the texel nearest to the sample counts most.
            const float w00 = (1.0f - fx) * (1.0f - fy);
            const float w10 = fx * (1.0f - fy);
            const float w01 = (1.0f - fx) * fy;
            const float w11 = fx * fy;
            const Color32 c00 = low[column.first];
            const Color32 c10 = low[column.second];
            const Color32 c01 = high[column.first];
            const Color32 c11 = high[column.second];
            const auto mix = [&](std::uint8_t Color32::*channel)
            {
                return ToByte(value[c00.*channel] * w00 + value[c10.*channel] * w10 +
                              value[c01.*channel] * w01 + value[c11.*channel] * w11);
            };
            *out++ = Color32(mix(&Color32::r), mix(&Color32::g), mix(&Color32::b), mix(&Color32::a));
        }
    }
}

Ostrel::Texture2D* ScaleTextureBilinear(Ostrel::Texture2D& source, int limit, int reference)
{
    // Thrown before anything is created or destroyed, so the caller still has its source
    // unchanged.
    if (limit <= 0 || limit >= reference)
        throw std::invalid_argument("ScaleTextureBilinear: the limit must lie between 0 and the reference");
    const int width = source.Width();
    const int height = source.Height();
    const int newWidth = ScaledSide(width, limit, reference);
    const int newHeight = ScaledSide(height, limit, reference);
    Ostrel::Texture2D* scaled =
        Ostrel::Texture2D::Create(newWidth, newHeight, source.Format(), source.MipmapCount() > 1);
    std::vector<Color32> pixels(static_cast<std::size_t>(newWidth) * static_cast<std::size_t>(newHeight));
    // An empty side has no texel to sample; its scaled side is 0 too, so pixels is then empty.
    if (width > 0 && height > 0)
    {
        const std::vector<Color32> from = source.GetPixels32();
        ScaleBilinearPixels(from, width, height, pixels, newWidth, newHeight,
                            static_cast<float>(reference) / static_cast<float>(limit));
    }
    scaled->SetPixels32(std::move(pixels));
    // Comes after the last read of the source; the caller must stop using it and take the returned
    // texture instead.
    Ostrel::Object::Destroy(&source);
    return scaled;
}
