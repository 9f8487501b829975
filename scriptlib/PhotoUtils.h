// PhotoUtils: a picture into the device's photo gallery. The texture is
// encoded by the file name's extension (".jpg" JPEG, ".png" PNG, exactly)
// and handed to the Android media store through the engine's Java bridge;
// the stand-in bridge records the calls. Static members only. Main thread
// only.
#pragma once

#include "luabridge/HostType.h"
#include "util/NullableString.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel
{
class Texture2D;
}

class PhotoUtils
{
public:
    // Static members only; the virtual destructor makes it a reference type
    // for the Lua bridge, which never holds an instance.
    virtual ~PhotoUtils() = default;

    // Encodes tex by the extension of filename and inserts it into the
    // gallery titled filename; nothing when the extension is neither.
    // errorMsg is accepted and not used. A null tex throws
    // ArgumentNullException.
    static void SavePhotoToGallery(const std::string& filename, Ostrel::Texture2D* tex,
                                   const KTString& errorMsg);
    // ".jpg" gives JPEG bytes, ".png" PNG bytes; any other format logs the
    // error "photo format must be png or jpg, now received {0}" and gives
    // none. A null tex throws ArgumentNullException.
    static std::optional<std::vector<std::uint8_t>> GetPhotoData(const std::string& photoFormat,
                                                                 Ostrel::Texture2D* tex);
    // The Android part: the current activity's content resolver, the bitmap
    // decoded from the bytes, the media store's insertImage with the file
    // name as title and an empty description; every Java object released.
    static void AndroidSavePhotoToGallery(const std::string& filename,
                                          const std::vector<std::uint8_t>& photoData);
};

KT_HOST_TYPE(PhotoUtils);
