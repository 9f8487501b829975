// The gallery's photo save and its Lua description.
#include "scriptlib/PhotoUtils.h"

#include "luabridge/ByteArray.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/engine/Assets.h"
#include "platform/engine/EngineLog.h"
#include "platform/services/AndroidJavaBridge.h"
#include "platform/services/AndroidJavaObject.h"
#include "util/ArgumentErrors.h"

#include <filesystem>
#include <memory>

// Turns a texture into encoded image bytes and passes them through Android's media store calls,
// for C++ callers and for Lua scripts alike. The save path first picks the encoder from the file
// name's extension and goes on to the Java calls only when that gave bytes. Scripts can also reach
// the two steps separately through the binding at the end.
void PhotoUtils::SavePhotoToGallery(const std::string& filename, Ostrel::Texture2D* tex,
                                    const KTString& /*errorMsg*/)
{
    // The extension keeps its dot and its case: "shots/a.png" gives ".png", while "a.PNG" gives
    // ".PNG", which matches no encoder.
    const std::optional<std::vector<std::uint8_t>> bytes =
        GetPhotoData(std::filesystem::path(filename).extension().string(), tex);
    // The rejected format has already been logged by GetPhotoData, so the save ends without a
    // second message or an exception.
    if (!bytes)
        return;
    AndroidSavePhotoToGallery(filename, *bytes);
}

std::optional<std::vector<std::uint8_t>> PhotoUtils::GetPhotoData(const std::string& photoFormat,
                                                                  Ostrel::Texture2D* tex)
{
    // Checked before the format, so a null texture throws even when the format would have been
    // rejected.
    if (tex == nullptr)
        throw ArgumentNullException("tex");
    if (photoFormat == ".jpg")
        return tex->EncodeToJPG();
    if (photoFormat == ".png")
        return tex->EncodeToPNG();
    Ostrel::EngineLog::LogError("photo format must be png or jpg, now received " + photoFormat);
    return std::nullopt;
}

void PhotoUtils::AndroidSavePhotoToGallery(const std::string& filename,
                                           const std::vector<std::uint8_t>& photoData)
{
    const std::string length = std::to_string(photoData.size());
    const AndroidJavaObject activity = AndroidJavaObject::CurrentActivity();
    const AndroidJavaObject resolver =
        activity.CallObject("getContentResolver", "android.content.ContentResolver");
    const AndroidJavaObject bitmap =
        AndroidJavaBridge::CallStaticObject("android.graphics.BitmapFactory", "decodeByteArray",
                                            "android.graphics.Bitmap", {"byte[" + length + "]", "0", length});
    AndroidJavaBridge::CallStatic("android.provider.MediaStore$Images$Media", "insertImage",
                                  {resolver.ToString(), bitmap.ToString(), filename, ""});
    // The handles are released only after insertImage, which names the resolver and the bitmap in
    // its arguments.
    bitmap.Dispose();
    resolver.Dispose();
    activity.Dispose();
}

namespace
{

// The Lua face of GetPhotoData: nil for none.
std::shared_ptr<ByteArray> GetPhotoDataForLua(const std::string& photoFormat, Ostrel::Texture2D* tex)
{
    std::optional<std::vector<std::uint8_t>> bytes = PhotoUtils::GetPhotoData(photoFormat, tex);
    return bytes ? std::make_shared<ByteArray>(std::move(*bytes)) : nullptr;
}

} // namespace

// Scripts get the wrapper under the name "GetPhotoData", because it turns the empty optional into
// a null pointer.
KT_BIND_CLASS(PhotoUtils, HostObject, "PhotoUtils", true,
              LuaBind::StaticMethod<&PhotoUtils::SavePhotoToGallery>("SavePhotoToGallery"),
              LuaBind::StaticMethod<&GetPhotoDataForLua>("GetPhotoData"),
              LuaBind::StaticMethod<&PhotoUtils::AndroidSavePhotoToGallery>("AndroidSavePhotoToGallery"));
