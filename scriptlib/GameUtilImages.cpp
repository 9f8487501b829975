// The screenshot and picture functions of "GameUtil": the screen and layer
// captures (routines of the entry component that deliver their texture to
// a callback after the end of the frame), the camera capture with
// transparency, PNG and JPEG pictures saved, cut and loaded, and the small
// render sprite. A capture rectangle that reaches outside the screen or the
// layer capture's target reads only what lies inside; the rest stays black.
// Pictures are written to a temporary file beside the target and renamed
// over it, so a failed write leaves an old file as it was. Paths are used as
// given.
#include "scriptlib/GameLuaInterface.h"

#include "luabridge/CanvasHostTypes.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaDLL.h"
#include "luabridge/LuaException.h"
#include "luabridge/LuaState.h"
#include "luabridge/LuaStatic.h"
#include "luabridge/ThreadJobForLua.h"
#include "platform/base/WholeFile.h"
#include "platform/canvas/Camera.h"
#include "platform/engine/Assets.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Rect.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"
#include "scriptlib/CameraCaptureHelper.h"
#include "scriptlib/GameLuaConventions.h"
#include "scriptlib/ScaleTextureBilinear.h"
#include "util/ArgumentErrors.h"
#include "util/IOErrors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

using namespace GameLuaConventions;
using Ostrel::Camera;
using Ostrel::RenderTexture;
using Ostrel::Texture2D;
using Ostrel::TextureFormat;

namespace
{

// The rectangle of a capture and its size limit, as the script gave them.
struct CaptureArea
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int limit = 0;
};

// Arguments 1 to 5 of both screen captures; fails with "<func>: size params
// must valid number" for a rectangle the screen cannot hold.
CaptureArea CheckCaptureArea(lua_State* L, const char* func)
{
    CaptureArea area;
    area.left = LuaDLL::luaL_checkinteger(L, 1);
    area.top = LuaDLL::luaL_checkinteger(L, 2);
    area.width = LuaDLL::luaL_checkinteger(L, 3);
    area.height = LuaDLL::luaL_checkinteger(L, 4);
    area.limit = LuaDLL::luaL_checkinteger(L, 5);
    const int screenWidth = Ostrel::Screen::Width();
    const int screenHeight = Ostrel::Screen::Height();
    if (area.left < 0 || area.top < 0 || area.width < 1 || area.height < 1 || area.width > screenWidth ||
        area.height > screenHeight)
        throw LuaFixedError(std::string(func) + ": size params must valid number");
    // An offset past the screen reads nothing either way; kept within it so
    // that the rectangle's numbers stay exact as floats.
    area.left = std::min(area.left, screenWidth);
    area.top = std::min(area.top, screenHeight);
    return area;
}

Ostrel::Rect RectOf(const CaptureArea& area)
{
    return Ostrel::Rect(static_cast<float>(area.left), static_cast<float>(area.top),
                        static_cast<float>(area.width), static_cast<float>(area.height));
}

// Frees a kept callback that will not be called.
void DropCallback(int callback)
{
    lua_State* L = nullptr;
    if (PushOnceCallback(L, callback))
        LuaDLL::lua_pop(L, 1);
}

// The worker-thread Lua job, when there is one, has given the state back.
void WaitForLuaJob()
{
    if (const std::shared_ptr<ThreadJobForLua> job = ThreadJobForLua::Instance())
        job->WaitForJobFinish();
}

// An applied RGB24 texture of the area's size with the area of the active
// target (the screen when none) read into it.
Texture2D* ReadArea(const CaptureArea& area)
{
    Texture2D* texture = Texture2D::Create(area.width, area.height, TextureFormat::RGB24, false);
    texture->ReadPixels(RectOf(area), 0, 0);
    texture->Apply();
    return texture;
}

// The size limit applied (the scaled texture applied too), then the kept
// callback called with the texture.
void DeliverCapture(Texture2D* texture, const CaptureArea& area, int callback)
{
    const int longer = std::max(area.width, area.height);
    if (area.limit > 0 && area.limit < longer)
    {
        texture = ScaleTextureBilinear(*texture, area.limit, longer);
        texture->Apply();
    }
    lua_State* L = nullptr;
    if (!PushOnceCallback(L, callback))
        return;
    LuaStatic::AddSceneObject2Lua(L, texture);
    LuaState::Call(L, 1, 0);
}

Ostrel::Routine ScreenShotRoutine(CaptureArea area, int callback)
{
    co_yield Ostrel::WaitEndOfFrame{};
    WaitForLuaJob();
    DeliverCapture(ReadArea(area), area, callback);
}

// The capture's own camera under the main camera, seeing only the layers
// of the mask; inactive, its camera disabled.
Camera* NewLayerCamera(const Camera& main, int layerMask)
{
    Ostrel::SceneObject* node = Ostrel::SceneObject::Create("ScreenShotWithLayerMask");
    Ostrel::Transform* transform = node->GetTransform();
    transform->SetParent(main.GetSceneObject()->GetTransform(), false);
    transform->SetLocalPosition(Ostrel::Vector3(0.0f, 0.0f, 0.0f));
    transform->SetLocalRotation(Ostrel::Quaternion::Identity());
    node->SetActive(false);
    Camera* camera = node->AddComponent<Camera>();
    camera->SetEnabled(false);
    camera->SetAspect(main.Aspect());
    camera->SetFieldOfView(main.FieldOfView());
    camera->SetOrthographic(main.Orthographic());
    camera->SetOrthographicSize(main.OrthographicSize());
    camera->SetBackgroundColor(main.BackgroundColor());
    camera->SetClearFlags(Ostrel::CameraClearFlags::SolidColor);
    camera->SetCullingMask(layerMask);
    return camera;
}

Ostrel::Routine LayerShotRoutine(CaptureArea area, int layerMask, int callback)
{
    if (Camera::Main() == nullptr)
    {
        DropCallback(callback);
        throw std::runtime_error("ScreenShotWithLayerMask: there is no main camera");
    }
    const Ostrel::Handle<Camera> camera(NewLayerCamera(*Camera::Main(), layerMask));
    co_yield Ostrel::WaitEndOfFrame{};
    WaitForLuaJob();
    // Gone with the main camera's tree.
    if (camera.Get() == nullptr)
    {
        DropCallback(callback);
        co_return;
    }
    RenderTexture* previous = RenderTexture::Active();
    RenderTexture* target = RenderTexture::New(area.width, area.height, 0);
    target->Create();
    RenderTexture::SetActive(target);
    camera->SetTargetTexture(target);
    camera->Render();
    Texture2D* texture = ReadArea(area);
    camera->SetTargetTexture(nullptr);
    RenderTexture::SetActive(previous);
    Ostrel::Object::DestroyImmediate(target);
    Ostrel::Object::DestroyImmediate(camera->GetSceneObject());
    DeliverCapture(texture, area, callback);
}

// The extension of a path, its dot included; empty without one.
std::string ExtensionOf(const std::string& path)
{
    return std::filesystem::path(path).extension().string();
}

// Writes the bytes beside the path, then over it; throws IOException when
// that fails, leaving a file already there as it was.
void ReplaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    if (bytes.empty())
        throw IOException("the picture could not be encoded");
    if (!TryReplaceWholeFile(path, bytes.data(), bytes.size()))
        throw IOException("Could not write file \"" + path + "\"");
}

// A new texture decoded from the picture file at path (its own size and
// format); throws IOException for a file that cannot be read and
// FormatException for one that is no sound PNG or JPEG.
Texture2D* LoadPicture(const std::string& path)
{
    const std::optional<std::string> bytes = TryReadWholeFile(path);
    if (!bytes)
        throw IOException("Could not read file \"" + path + "\"");
    Texture2D* texture = Texture2D::Create(0, 0, TextureFormat::RGB24, false);
    if (!texture->LoadImage(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()))
    {
        Ostrel::DestroyImmediate(texture, true);
        throw FormatException("\"" + path + "\" is no PNG or JPEG picture that can be read");
    }
    return texture;
}

// The steps of LuaCutImage; throws for any failure.
void CutImage(int width, int height, int limit, const std::string& source, const std::string& destination,
              int quality)
{
    if (width < 0 || height < 0 || width > Texture2D::kMaxSide || height > Texture2D::kMaxSide)
        throw ArgumentOutOfRangeException("width", "the size of the picture must be 0 to " +
                                                       std::to_string(Texture2D::kMaxSide) + " a side");
    Texture2D* texture = LoadPicture(source);
    if (width == 0)
        width = texture->Width();
    if (height == 0)
        height = texture->Height();
    const int reference = std::max(width, height);
    if (limit > 0 && limit < reference)
        texture = ScaleTextureBilinear(*texture, limit, reference);
    const std::vector<std::uint8_t> bytes =
        quality < 1 ? texture->EncodeToPNG() : texture->EncodeToJPG(quality);
    Ostrel::DestroyImmediate(texture, true);
    ReplaceFile(destination, bytes);
}

} // namespace

int GameLuaInterface::ScreenShot(lua_State* L)
{
    const CaptureArea area = CheckCaptureArea(L, "ScreenShot");
    if (!LuaDLL::lua_isfunction(L, 6))
        ThrowNumberedParamError("ScreenShot", 6, "function");
    StartEntryRoutine(ScreenShotRoutine(area, KeepValue(L, 6)));
    LuaDLL::lua_pushboolean(L, true);
    return 1;
}

int GameLuaInterface::ScreenShotWithLayerMask(lua_State* L)
{
    const CaptureArea area = CheckCaptureArea(L, "ScreenShotWithLayerMask");
    const int layerMask = LuaDLL::luaL_checkinteger(L, 6);
    if (!LuaDLL::lua_isfunction(L, 7))
        ThrowNumberedParamError("ScreenShotWithLayerMask", 7, "function");
    StartEntryRoutine(LayerShotRoutine(area, layerMask, KeepValue(L, 7)));
    LuaDLL::lua_pushboolean(L, true);
    return 1;
}

int GameLuaInterface::CaptureCameraWithAlpha(lua_State* L)
{
    Camera& camera = LuaStatic::CheckRequiredObj<Camera>(L, 1);
    return LuaStatic::AddSceneObject2Lua(L, CameraCaptureHelper::CaptureWithAlpha(camera));
}

int GameLuaInterface::SavePicture(lua_State* L)
{
    const std::string path = *LuaDLL::luaL_checkstring(L, 1);
    Texture2D& texture = LuaStatic::CheckRequiredObj<Texture2D>(L, 2);
    const std::string extension = ExtensionOf(path);
    std::vector<std::uint8_t> bytes;
    if (extension == ".jpg")
        bytes = texture.EncodeToJPG();
    else if (extension == ".png")
        bytes = texture.EncodeToPNG();
    else
        throw LuaArgError(1,
                          "the file name extension must be \".jpg\" or \".png\", not \"" + extension + "\"");
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder);
    ReplaceFile(path, bytes);
    return 0;
}

int GameLuaInterface::LuaCutImage(lua_State* L)
{
    const int width = LuaDLL::lua_tointeger(L, 1);
    const int height = LuaDLL::lua_tointeger(L, 2);
    const int limit = LuaDLL::lua_tointeger(L, 3);
    if (!LuaDLL::lua_isstring(L, 4))
        ThrowParamError("LuaCutImage", 4, "string");
    if (!LuaDLL::lua_isstring(L, 5))
        ThrowParamError("LuaCutImage", 5, "string");
    const std::string source = ToText(L, 4);
    const std::string destination = ToText(L, 5);
    const double quality = LuaDLL::lua_isnumber(L, 6) ? LuaDLL::lua_tonumber(L, 6) : -1.0;
    bool done = false;
    try
    {
        CutImage(width, height, limit, source, destination,
                 static_cast<int>(std::clamp(quality, -1.0, 100.0)));
        done = true;
    }
    catch (const std::exception& e)
    {
        Ostrel::EngineLog::LogWarning("LuaCutImage: cannot write \"" + destination + "\": " + e.what());
    }
    LuaDLL::lua_pushboolean(L, done);
    return 1;
}

int GameLuaInterface::LoadTexture2(lua_State* L)
{
    const std::string path = RequireText(L, 1, "path");
    // The script's size is read and not used: the texture takes the
    // picture's.
    LuaDLL::lua_tointeger(L, 2);
    LuaDLL::lua_tointeger(L, 3);
    return LuaStatic::AddSceneObject2Lua(L, LoadPicture(path));
}

int GameLuaInterface::GetRenderTex(lua_State* L)
{
    Ostrel::SceneObject* node = Ostrel::SceneObject::Create("modelcam");
    Camera* camera = node->AddComponent<Camera>();
    camera->SetEnabled(false);
    RenderTexture* previous = RenderTexture::Active();
    RenderTexture::SetActive(camera->TargetTexture());
    camera->Render();
    Texture2D* texture = Texture2D::Create(30, 30, TextureFormat::ARGB32, true);
    texture->ReadPixels(Ostrel::Rect(0.0f, 0.0f, 30.0f, 30.0f), 0, 0);
    texture->Apply();
    Ostrel::Sprite* sprite =
        Ostrel::Sprite::Create(texture, Ostrel::Rect(0.0f, 0.0f, 30.0f, 30.0f), Ostrel::Vector2(0.0f, 0.0f));
    LuaStatic::AddSceneObject2Lua(L, sprite);
    RenderTexture::SetActive(previous);
    Ostrel::Object::Destroy(node);
    return 1;
}
