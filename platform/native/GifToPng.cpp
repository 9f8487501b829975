// GIF to PNG conversion over giflib (decoding) and the image codec (writing).
#include "platform/native/GifToPng.h"

#include "platform/base/ImageCodec.h"
#include "platform/base/WholeFile.h"
#include "platform/native/LogicalPath.h"
#include "platform/native/NativeLog.h"

#include <gif_lib.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace
{
// Closes the file on every return path of Decode; the close error is dropped, since the pixels
// have been decoded or given up by then.
struct GifClose
{
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifHandle = std::unique_ptr<GifFileType, GifClose>;

struct Canvas
{
    int width = 0;
    int height = 0;
    // Four bytes per pixel, rows from the top down without padding, so width * height * 4 bytes in
    // all.
    std::vector<std::uint8_t> rgba;
};

// Reads the extension blocks of one extension record, keeping the
// transparent colour of a graphics control block.
bool ReadExtension(GifFileType* gif, int& transparent)
{
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) != GIF_OK)
        return false;
    // block[0] is the length of the data that starts at block[1]; a graphics control block carries
    // four bytes, so a shorter one is not parsed.
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4)
    {
        GraphicsControlBlock control;
        // Without the transparency flag giflib gives NO_TRANSPARENT_COLOR here, so a later control
        // block also cancels an earlier one's colour.
        if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
            transparent = control.TransparentColor;
    }
    // The remaining sub-blocks must be read up to the terminator, which giflib reports as a null
    // block; otherwise the next record type would be taken from the middle of this extension.
    while (block != nullptr)
        if (DGifGetExtensionNext(gif, &block) != GIF_OK)
            return false;
    return true;
}

// Decodes the current image onto the canvas.
GifToPng::Result DrawImage(GifFileType* gif, int transparent, Canvas& canvas)
{
    if (DGifGetImageDesc(gif) != GIF_OK)
        return GifToPng::Malformed;
    const GifImageDesc& desc = gif->Image;
    // The image's own colour table takes precedence over the one shared by the file.
    const ColorMapObject* colours = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
    // The pixel writes below have no bounds test of their own and rely on this one. On a canvas
    // 100 wide, Left 90 with Width 20 reaches 110 and is refused.
    if (colours == nullptr || desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0 ||
        desc.Left + desc.Width > canvas.width || desc.Top + desc.Height > canvas.height)
        return GifToPng::Malformed;
    std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
    // Interlaced images arrive in four passes of rows.
    static constexpr int Offsets[] = {0, 4, 2, 1};
    static constexpr int Steps[] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    // The file stores interlaced rows out of order. For a height of 10 the passes fill rows 0 and
    // 8, then 4, then 2 and 6, then 1, 3, 5, 7 and 9; otherwise one pass takes each row in turn.
    for (int pass = 0; pass < passes; ++pass)
        for (int row = desc.Interlace ? Offsets[pass] : 0; row < desc.Height;
             row += desc.Interlace ? Steps[pass] : 1)
        {
            if (DGifGetLine(gif, line.data(), desc.Width) != GIF_OK)
                return GifToPng::Malformed;
            // First byte of the row on the canvas: with width 100, Top 2, row 3 and Left 10 it is
            // (5 * 100 + 10) * 4 = 2040.
            std::uint8_t* out = canvas.rgba.data() +
                                (static_cast<std::size_t>(desc.Top + row) * canvas.width + desc.Left) * 4;
            for (const GifPixelType index : line)
            {
                // A table may have fewer than 256 colours, so an index from the data can point
                // past its end.
                if (index >= colours->ColorCount)
                    return GifToPng::Malformed;
                // Transparent pixels keep the zeros of the fresh canvas. NO_TRANSPARENT_COLOR is
                // negative and matches no index.
                if (index != transparent)
                {
                    const GifColorType& c = colours->Colors[index];
                    out[0] = c.Red;
                    out[1] = c.Green;
                    out[2] = c.Blue;
                    out[3] = 255;
                }
                out += 4;
            }
        }
    return GifToPng::Converted;
}

GifToPng::Result Decode(const std::string& path, Canvas& canvas)
{
    int error = 0;
    GifHandle gif(DGifOpenFileName(path.c_str(), &error));
    // giflib also returns null for a file that opens but lacks a GIF signature, so NotReadable
    // covers that case too.
    if (!gif)
        return GifToPng::NotReadable;
    if (gif->SWidth <= 0 || gif->SHeight <= 0)
        return GifToPng::Malformed;
    // Checked before the canvas is allocated, since a tiny file can declare a huge screen. The
    // product is formed in 64 bits so that it cannot overflow.
    if (gif->SWidth > GifToPng::MaxSide || gif->SHeight > GifToPng::MaxSide ||
        static_cast<std::int64_t>(gif->SWidth) * gif->SHeight > GifToPng::MaxPixels)
        return GifToPng::TooLarge;
    canvas.width = gif->SWidth;
    canvas.height = gif->SHeight;
    // All zero is fully transparent, which is what the area outside the image keeps.
    canvas.rgba.assign(static_cast<std::size_t>(canvas.width) * canvas.height * 4, 0);
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;)
    {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) != GIF_OK)
            return GifToPng::Malformed;
        // Decoding ends with the first image, so an animation yields its first frame only. The
        // control block that applies to it comes earlier in the file and has already set
        // transparent.
        if (record == IMAGE_DESC_RECORD_TYPE)
            return DrawImage(gif.get(), transparent, canvas);
        if (record == EXTENSION_RECORD_TYPE)
        {
            if (!ReadExtension(gif.get(), transparent))
                return GifToPng::Malformed;
        }
        else
            return GifToPng::Malformed; // the end before any image
    }
}

} // namespace

std::string GifToPng::PngPathOf(const std::string& gifPath)
{
    // "a/b.gif" gives "a/b.png", and a name without an extension gains one.
    return std::filesystem::path(gifPath).replace_extension(".png").string();
}

GifToPng::Result GifToPng::Convert(const std::string& gifPath)
{
    Canvas canvas;
    const Result decoded = Decode(gifPath, canvas);
    if (decoded != Converted)
    {
        // An unreadable file is left to the caller's result code without a log line; the other
        // failures are logged.
        if (decoded != NotReadable)
            NativeLogWarning("cannot convert the GIF " + LogicalPath::Quoted(gifPath) + ", code " +
                             std::to_string(decoded));
        return decoded;
    }
    const std::filesystem::path target = PngPathOf(gifPath);
    ImagePixels image;
    image.width = canvas.width;
    image.height = canvas.height;
    image.rgba = std::move(canvas.rgba);
    const std::vector<std::uint8_t> png = ImageCodec::EncodePng(image);
    // An empty result from the encoder counts as a failure and must not replace an existing PNG.
    if (png.empty() || !TryReplaceWholeFile(target, png.data(), png.size()))
    {
        NativeLogWarning("cannot write the PNG " + LogicalPath::Quoted(target.string()));
        return NotWritten;
    }
    return Converted;
}

extern "C"
{
    std::int32_t gifConvertPng(const char* path)
    {
        try
        {
            // The null test keeps a std::string from being built from a null pointer.
            return path != nullptr ? GifToPng::Convert(path) : GifToPng::NotReadable;
        }
        catch (const std::exception& e)
        {
            NativeLogWarning(std::string("GIF conversion failed: ") + e.what());
            return GifToPng::NotWritten;
        }
    }
}
