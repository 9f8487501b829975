// FontTextureUtility: writes the glyph texture of a dynamic font as a PNG
// file for inspection, beside the other developer listings in the assets
// folder. Scripts reach it through the "GameUtil" function SaveFontTexture.
// Main thread only.
#pragma once

#include "platform/engine/Font.h"

#include <cstdint>
#include <string>

class FontTextureUtility
{
public:
    // Part of every file name, increased by one per file; never reset, so
    // names stay unique for the whole run.
    static std::int32_t unique_id;

    // The assets folder joined with "font_char_info".
    static std::string fontInfoDir();

    // SaveFontTexture(font, "").
    static std::string SaveFontTexture(Ostrel::Font& font);
    // Into fontInfoDir() + "/font_texture"; throws std::runtime_error when
    // there is no assets folder.
    static std::string SaveFontTexture(Ostrel::Font& font, const std::string& fileSubfix);
    // Reads the main texture of the font's material back through a render
    // target and writes it as an RGBA PNG into folder (made with its
    // parents) as "/{name}_{instance id}_{Y}_{M}_{D}_{h}_{m}_{s}_{unique_id}
    // {_fileSubfix}.png" in local time, through a temporary file: a failed
    // write leaves an old file. Returns the file's path; throws
    // std::runtime_error for an empty texture or a folder or file that
    // cannot be written.
    static std::string SaveFontTexture(Ostrel::Font& font, const std::string& folder,
                                       const std::string& fileSubfix);
};
