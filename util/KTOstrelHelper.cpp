// The log ignore filter, the log notification registration, the space
// conversions, the packed colours and the JPEG-with-alpha textures.
#include "util/KTOstrelHelper.h"

#include "platform/engine/Transform.h"

#include "util/StringOridnalExtensions.h"

#include <cmath>
#include <cstdio>
#include <unordered_set>
#include <utility>
#include <vector>

namespace
{

// The filter's lists, filled with the known harmless engine messages on
// first use; entries are only ever added.
struct IgnoreLists
{
    std::unordered_set<std::string> m_ignoreLogMap{
        "Terrain shaders not found: include a built-in terrain shader in the graphics settings",
        "Failed to get pixels of splat texture",
        "This function can only be called from the main thread",
        "Releasing a render texture that is the active render target",
        "[Physics.PhysX] cleaning the mesh failed",
    };
    std::vector<std::string> m_ignoreLogStarts{
        "Terrain data is missing the splat texture ",
    };
};

IgnoreLists& Lists()
{
    static IgnoreLists s_lists;
    return s_lists;
}

} // namespace

bool KTOstrelHelper::PreprocessLog(std::string& condition, std::string& /*stackTrace*/, Ostrel::LogType& type)
{
    return !IsIgnored(condition, type);
}

bool KTOstrelHelper::IsIgnored(const std::string& condition, Ostrel::LogType type)
{
    if (type != Ostrel::LogType::Error && type != Ostrel::LogType::Warning)
        return false;
    const IgnoreLists& lists = Lists();
    if (lists.m_ignoreLogMap.contains(condition))
        return true;
    for (const std::string& start : lists.m_ignoreLogStarts)
    {
        if (StringOridnalExtensions::StartsWithOrdinal(condition, start))
            return true;
    }
    return false;
}

void KTOstrelHelper::AddIgoredLog(const std::string& log)
{
    Lists().m_ignoreLogMap.insert(log);
}

void KTOstrelHelper::AddIgoredLogStart(const std::string& log)
{
    Lists().m_ignoreLogStarts.push_back(log);
}

int KTOstrelHelper::RegisterLogCallback(Ostrel::LogHandler handler)
{
    return Ostrel::EngineLog::AddHandler(std::move(handler));
}

void KTOstrelHelper::UnregisterLogCallback(int handlerId)
{
    Ostrel::EngineLog::RemoveHandler(handlerId);
}

Ostrel::Vector3 KTOstrelHelper::ConvertToGlobalPos(const Ostrel::SceneObject* referenceObj,
                                                   const Ostrel::Vector3& localPos)
{
    return referenceObj == nullptr ? localPos : referenceObj->GetTransform()->TransformPoint(localPos);
}

Ostrel::Vector3 KTOstrelHelper::ConvertToLocalPos(const Ostrel::SceneObject* referenceObj,
                                                  const Ostrel::Vector3& globalPos)
{
    return referenceObj == nullptr ? globalPos
                                   : referenceObj->GetTransform()->InverseTransformPoint(globalPos);
}

Ostrel::Vector3 KTOstrelHelper::ConvertToGlobalVector(const Ostrel::SceneObject* referenceObj,
                                                      const Ostrel::Vector3& localVector)
{
    return referenceObj == nullptr
               ? localVector
               : referenceObj->GetTransform()->LocalToWorldMatrix().MultiplyVector(localVector);
}

Ostrel::Vector3 KTOstrelHelper::ConvertToLocalVector(const Ostrel::SceneObject* referenceObj,
                                                     const Ostrel::Vector3& globalVector)
{
    return referenceObj == nullptr
               ? globalVector
               : referenceObj->GetTransform()->WorldToLocalMatrix().MultiplyVector(globalVector);
}

Ostrel::Vector3 KTOstrelHelper::ConvertToGlobalDirection(const Ostrel::SceneObject* referenceObj,
                                                         const Ostrel::Vector3& localDirection)
{
    return referenceObj == nullptr ? localDirection
                                   : referenceObj->GetTransform()->TransformDirection(localDirection);
}

Ostrel::Vector3 KTOstrelHelper::ConvertToLocalDirection(const Ostrel::SceneObject* referenceObj,
                                                        const Ostrel::Vector3& globalDirection)
{
    return referenceObj == nullptr ? globalDirection
                                   : referenceObj->GetTransform()->InverseTransformDirection(globalDirection);
}

bool KTOstrelHelper::Color32Equal(const Ostrel::Color32& c, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                  std::uint8_t a)
{
    return c.r == r && c.g == g && c.b == b && c.a == a;
}

Ostrel::Color32 KTOstrelHelper::UInt32ToColor32(std::uint32_t c)
{
    return {GetRed(c), GetGreen(c), GetBlue(c), GetAlpha(c)};
}

std::string KTOstrelHelper::RGBHexString(const Ostrel::Color32& color)
{
    char text[7];
    std::snprintf(text, sizeof text, "%02x%02x%02x", color.r, color.g, color.b);
    return text;
}

float KTOstrelHelper::GetMagnitudeH(const Ostrel::Vector3& v)
{
    return std::sqrt(v.x * v.x + v.z * v.z);
}

Ostrel::Texture2D* KTOstrelHelper::GenAlphaTexFromJPG(const std::vector<std::uint8_t>* jpgdata,
                                                      const std::vector<std::uint8_t>* alpha_data)
{
    if (jpgdata == nullptr || alpha_data == nullptr)
        return nullptr;
    // Destroyed on every way out, exceptions included.
    struct Temporary
    {
        Ostrel::Texture2D* texture;
        ~Temporary() { Ostrel::DestroyImmediate(texture, true); }
    } decoding{Ostrel::Texture2D::Create(0, 0, Ostrel::TextureFormat::RGB24, false)};
    if (!decoding.texture->LoadImage(jpgdata->data(), jpgdata->size()))
        return nullptr;
    std::vector<Ostrel::Color32> pixels = decoding.texture->GetPixels32();
    if (pixels.size() != alpha_data->size())
        return nullptr;
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i].a = (*alpha_data)[i];
    Ostrel::Texture2D* result = Ostrel::Texture2D::Create(
        decoding.texture->Width(), decoding.texture->Height(), Ostrel::TextureFormat::ARGB32, false);
    result->SetPixels32(std::move(pixels));
    result->Apply();
    return result;
}
