// Fuzz target for textures with alpha from a JPEG: the first two bytes give
// the alpha plane's length (little-endian), the rest are the JPEG's bytes.
// The result must be none, or an ARGB32 texture with one alpha byte per
// pixel that carries the plane's bytes.
#include "platform/engine/Engine.h"
#include "util/KTOstrelHelper.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t alphaLength = data[0] | (static_cast<std::size_t>(data[1]) << 8);
    const std::vector<std::uint8_t> jpeg(data + 2, data + size);
    std::vector<std::uint8_t> alpha(alphaLength);
    for (std::size_t i = 0; i < alphaLength; ++i)
        alpha[i] = static_cast<std::uint8_t>(i * 7);
    Ostrel::Texture2D* texture = KTOstrelHelper::GenAlphaTexFromJPG(&jpeg, &alpha);
    if (texture != nullptr)
    {
        if (texture->Format() != Ostrel::TextureFormat::ARGB32)
            std::abort();
        const std::vector<Ostrel::Color32> pixels = texture->GetPixels32();
        if (pixels.size() != alphaLength || pixels.size() != static_cast<std::size_t>(texture->Width()) *
                                                                 static_cast<std::size_t>(texture->Height()))
            std::abort();
        for (std::size_t i = 0; i < alphaLength; ++i)
        {
            if (pixels[i].a != alpha[i])
                std::abort();
        }
        Ostrel::DestroyImmediate(texture, true);
    }
    // The destroyed textures' memory goes at the next frame's start.
    Ostrel::Engine::Instance().RunFrame();
    return 0;
}
