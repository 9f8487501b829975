// The font texture dump: texture, render target, read back, PNG file.
#include "host/FontTextureUtility.h"

#include "host/EntryPointParam.h"
#include "platform/base/WholeFile.h"
#include "platform/engine/Assets.h"
#include "platform/engine/RenderTexture.h"
#include "util/PathCombine.h"

#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace
{

// Engine objects made for one dump, destroyed on every way out; the active
// target is put back.
struct Readback
{
    // Copies a font's texture into a render target, reads it back into a texture that can be
    // encoded, and writes the result as a PNG file. The shorter SaveFontTexture overloads only
    // fill in the folder and suffix and end in the longest one, which does the work. Readback owns
    // the temporary engine objects, so an exception at any step still releases them.
    Ostrel::RenderTexture* previous = Ostrel::RenderTexture::Active();
    Ostrel::RenderTexture* target = nullptr;
    Ostrel::Texture2D* texture = nullptr;

    Readback() = default;
    Readback(const Readback&) = delete;
    Readback& operator=(const Readback&) = delete;
    ~Readback()
    {
        // The former target becomes active again before the temporary one is destroyed, so a
        // destroyed target is never the active one.
        Ostrel::RenderTexture::SetActive(previous);
        Ostrel::Object::DestroyImmediate(target);
        Ostrel::Object::DestroyImmediate(texture);
    }
};

std::string FileName(const Ostrel::Font& font, const std::string& fileSubfix)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Appended piece by piece: GCC 12's Release build misjudges joined
    // temporaries here as an overlapping copy.
    std::string name = "/";
    name += font.Name();
    name += '_';
    name += std::to_string(font.GetInstanceId());
    // The struct counts years from 1900 and months from 0, so 124 and 2 become 2024 and 3. Numbers
    // are not padded: 5 March 2024, 09:07:02 with counter 0 gives "_2024_3_5_9_7_2_0".
    for (const int part : {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                           local.tm_sec, static_cast<int>(FontTextureUtility::unique_id)})
    {
        name += '_';
        name += std::to_string(part);
    }
    // Counted as soon as a name is built, so a number is used up even when the write fails later.
    ++FontTextureUtility::unique_id;
    if (!fileSubfix.empty())
    {
        name += '_';
        name += fileSubfix;
    }
    name += ".png";
    return name;
}

} // namespace

std::int32_t FontTextureUtility::unique_id = 0;

std::string FontTextureUtility::fontInfoDir()
{
    return PathCombine(EntryPointParam::AssetsPath(), "font_char_info");
}

std::string FontTextureUtility::SaveFontTexture(Ostrel::Font& font)
{
    return SaveFontTexture(font, std::string());
}

std::string FontTextureUtility::SaveFontTexture(Ostrel::Font& font, const std::string& fileSubfix)
{
    if (EntryPointParam::AssetsPath().empty())
        throw std::runtime_error("SaveFontTexture: no assets folder to save the font texture in");
    return SaveFontTexture(font, fontInfoDir() + "/font_texture", fileSubfix);
}

std::string FontTextureUtility::SaveFontTexture(Ostrel::Font& font, const std::string& folder,
                                                const std::string& fileSubfix)
{
    const Ostrel::Texture2D* source = font.GetMaterial()->MainTexture();
    // A missing texture counts as 0 x 0. The failing Create below then throws before source is
    // dereferenced, so that check must stay ahead of the copy.
    const int width = source != nullptr ? source->Width() : 0;
    const int height = source != nullptr ? source->Height() : 0;
    Readback readback;
    readback.target = Ostrel::RenderTexture::New(width, height, 0, Ostrel::RenderTextureFormat::ARGB32);
    if (!readback.target->Create())
        throw std::runtime_error("SaveFontTexture: the texture of the font " + font.Name() + " is " +
                                 std::to_string(width) + " x " + std::to_string(height));
    // The copy on the device.
    readback.target->SetPixels32(source->GetPixels32());
    // ReadPixels reads from the active target, so the temporary one has to be active during the
    // call.
    Ostrel::RenderTexture::SetActive(readback.target);
    readback.texture = Ostrel::Texture2D::Create(width, height, Ostrel::TextureFormat::ARGB32, false);
    readback.texture->ReadPixels(
        Ostrel::Rect(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)), 0, 0);
    readback.texture->Apply();
    Ostrel::RenderTexture::SetActive(readback.previous);

    std::error_code error;
    // The error is not examined here: if the folder could not be made, the write below fails and
    // throws with the full path.
    std::filesystem::create_directories(folder, error);
    const std::string path = folder + FileName(font, fileSubfix);
    const std::vector<std::uint8_t> png = readback.texture->EncodeToPNG();
    if (png.empty())
        throw std::runtime_error("SaveFontTexture: cannot encode the texture of the font " + font.Name());
    if (!TryReplaceWholeFile(path, png.data(), png.size()))
        throw std::runtime_error("SaveFontTexture: cannot write " + path);
    return path;
}
