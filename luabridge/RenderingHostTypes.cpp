// The rendering utilities' descriptors. A member that needs a texture or a
// root object refuses nil and a destroyed one with the argument-null error.
#include "luabridge/RenderingHostTypes.h"

#include "luabridge/ByteArray.h"
#include "luabridge/EngineHostTypes.h"
#include "luabridge/LuaBind.h"
#include "platform/engine/Assets.h"
#include "platform/engine/SceneObject.h"
#include "util/ArgumentErrors.h"

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

using namespace Ostrel;

namespace
{

// ---- Built-in resources ----

// The operation is not handed to scripts: the unused assets go at the next
// frame's start.
void UnloadUnusedAssetsFromLua()
{
    UnloadUnusedAssets();
}

// ---- Static batching ----

void CombineTree(SceneObject* staticBatchRoot)
{
    if (staticBatchRoot == nullptr)
        throw ArgumentNullException("staticBatchRoot");
    StaticBatching::Combine(staticBatchRoot);
}

// ---- The image codec ----

Texture2D& RequiredTexture(Texture2D* tex)
{
    if (tex == nullptr)
        throw ArgumentNullException("tex");
    return *tex;
}

// The encoded bytes; none when nothing could be encoded (an empty texture).
std::shared_ptr<ByteArray> BytesOrNone(std::vector<std::uint8_t> bytes)
{
    return bytes.empty() ? nullptr : std::make_shared<ByteArray>(std::move(bytes));
}

std::shared_ptr<ByteArray> EncodeToPNG(Texture2D* tex)
{
    return BytesOrNone(RequiredTexture(tex).EncodeToPNG());
}

std::shared_ptr<ByteArray> EncodeToJPG(Texture2D* tex)
{
    return BytesOrNone(RequiredTexture(tex).EncodeToJPG());
}

std::shared_ptr<ByteArray> EncodeToJPGAtQuality(Texture2D* tex, int quality)
{
    return BytesOrNone(RequiredTexture(tex).EncodeToJPG(quality));
}

// The bytes come as a Lua string or a ByteArray.
bool LoadImage(Texture2D* tex, const LuaDLL::Bytes& data)
{
    return RequiredTexture(tex).LoadImage(data.data(), data.size());
}

} // namespace

std::shared_ptr<BoundShader> BoundShader::Of(const Shader* shader)
{
    // Weak, so that a handle object goes with its last holder; the shaders
    // themselves are never freed, so their addresses stay unique keys.
    static std::map<const Shader*, std::weak_ptr<BoundShader>> s_handles;
    if (shader == nullptr)
        return nullptr;
    std::weak_ptr<BoundShader>& held = s_handles[shader];
    std::shared_ptr<BoundShader> bound = held.lock();
    if (bound == nullptr)
    {
        bound = std::make_shared<BoundShader>(*shader);
        held = bound;
    }
    return bound;
}

std::shared_ptr<BoundShader> BoundShader::Find(const std::string& name)
{
    return Of(Shader::Find(name));
}

const HostType& BoundShader::GetHostType() const
{
    return TypeOf<BoundShader>();
}

KT_BIND_CLASS(Ostrel::Resources, HostObject, "Ostrel.BuiltinResources", true,
              LuaBind::StaticMethod<&Resources::Load>("Load"),
              LuaBind::StaticMethod<&Resources::GetBuiltinTexture>("GetBuiltinTexture"),
              LuaBind::StaticMethod<&UnloadUnusedAssetsFromLua>("UnloadUnusedAssets"));

KT_BIND_CLASS(Ostrel::StaticBatching, HostObject, "Ostrel.StaticBatching", true,
              LuaBind::StaticMethod<&CombineTree>("Combine"));

// The name forms of the global setters and getters first, their property id
// forms second ("_2").
KT_BIND_CLASS(
    BoundShader, HostObject, "Ostrel.Shader", true, LuaBind::StaticMethod<&BoundShader::Find>("Find"),
    LuaBind::Property<&BoundShader::Name, nullptr>("name"),
    LuaBind::Property<&BoundShader::IsSupported, nullptr>("isSupported"),
    LuaBind::StaticMethod<&Shader::PropertyToID>("PropertyToID"),
    LuaBind::StaticMethod<&Shader::EnableKeyword>("EnableKeyword"),
    LuaBind::StaticMethod<&Shader::DisableKeyword>("DisableKeyword"),
    LuaBind::StaticMethod<&Shader::IsKeywordEnabled>("IsKeywordEnabled"),
    LuaBind::StaticMethod<static_cast<void (*)(std::string_view, float)>(&Shader::SetGlobalFloat)>(
        "SetGlobalFloat"),
    LuaBind::StaticMethod<static_cast<void (*)(int, float)>(&Shader::SetGlobalFloat)>("SetGlobalFloat"),
    LuaBind::StaticMethod<static_cast<float (*)(std::string_view)>(&Shader::GetGlobalFloat)>(
        "GetGlobalFloat"),
    LuaBind::StaticMethod<static_cast<float (*)(int)>(&Shader::GetGlobalFloat)>("GetGlobalFloat"),
    LuaBind::StaticMethod<static_cast<void (*)(std::string_view, const Vector4&)>(&Shader::SetGlobalVector)>(
        "SetGlobalVector"),
    LuaBind::StaticMethod<static_cast<void (*)(int, const Vector4&)>(&Shader::SetGlobalVector)>(
        "SetGlobalVector"),
    LuaBind::StaticMethod<static_cast<Vector4 (*)(std::string_view)>(&Shader::GetGlobalVector)>(
        "GetGlobalVector"),
    LuaBind::StaticMethod<static_cast<Vector4 (*)(int)>(&Shader::GetGlobalVector)>("GetGlobalVector"),
    LuaBind::StaticMethod<static_cast<void (*)(std::string_view, const Color&)>(&Shader::SetGlobalColor)>(
        "SetGlobalColor"),
    LuaBind::StaticMethod<static_cast<void (*)(int, const Color&)>(&Shader::SetGlobalColor)>(
        "SetGlobalColor"),
    LuaBind::StaticMethod<static_cast<Color (*)(std::string_view)>(&Shader::GetGlobalColor)>(
        "GetGlobalColor"),
    LuaBind::StaticMethod<static_cast<Color (*)(int)>(&Shader::GetGlobalColor)>("GetGlobalColor"),
    LuaBind::StaticMethod<static_cast<void (*)(std::string_view, Texture2D*)>(&Shader::SetGlobalTexture)>(
        "SetGlobalTexture"),
    LuaBind::StaticMethod<static_cast<void (*)(int, Texture2D*)>(&Shader::SetGlobalTexture)>(
        "SetGlobalTexture"),
    LuaBind::StaticMethod<static_cast<Texture2D* (*)(std::string_view)>(&Shader::GetGlobalTexture)>(
        "GetGlobalTexture"),
    LuaBind::StaticMethod<static_cast<Texture2D* (*)(int)>(&Shader::GetGlobalTexture)>("GetGlobalTexture"));

KT_BIND_CLASS(ImageCodec, HostObject, "Ostrel.ImageCodec", true,
              LuaBind::StaticMethod<&EncodeToPNG>("EncodeToPNG"),
              LuaBind::StaticMethod<&EncodeToJPG>("EncodeToJPG"),
              LuaBind::StaticMethod<&EncodeToJPGAtQuality>("EncodeToJPG"),
              LuaBind::StaticMethod<&LoadImage>("LoadImage"));
