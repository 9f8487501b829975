// The log ignore filter, the log notification registration, the space
// conversions, the packed colours and the JPEG-with-alpha textures.
#include "util/KTOstrelHelper.h"

#include "platform/engine/Renderer.h"
#include "platform/engine/StaticBatching.h"
#include "platform/engine/Transform.h"
#include "util/BatchingMarkers.h"

#include "util/StringOridnalExtensions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <stdexcept>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace
{

// The filter's lists, filled with the known harmless engine messages on
// first use; entries are only ever added.
struct IgnoreLists
{
    // A message must equal one of these texts in full, so a text with a varying part belongs in
    // the prefix list instead. Adding a text twice changes nothing.
    std::unordered_set<std::string> m_ignoreLogMap{
        "Terrain shaders not found: include a built-in terrain shader in the graphics settings",
        "Failed to get pixels of splat texture",
        "This function can only be called from the main thread",
        "Releasing a render texture that is the active render target",
        "[Physics.PhysX] cleaning the mesh failed",
    };
    // IsIgnored walks this list for each error or warning that has no exact match, so every added
    // prefix adds a comparison. Duplicates are kept.
    std::vector<std::string> m_ignoreLogStarts{
        "Terrain data is missing the splat texture ",
    };
};

IgnoreLists& Lists()
{
    // Built at the first call, so the built-in entries are there before any add or test, whichever
    // comes first.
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
    // Tested before the lists, so a message of any other type passes without a lookup, even when
    // its text is listed.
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

// For a reference at (10, 0, 0), unrotated and with scale 2, the local value (1, 0, 0) becomes
// (12, 0, 0) as a point here, (2, 0, 0) in ConvertToGlobalVector and (1, 0, 0) in
// ConvertToGlobalDirection.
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
    // Multiplying as a vector leaves out the matrix's translation but keeps its scale, which sets
    // this apart from the point and direction conversions.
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
    // 0x80FF4020 gives red 255, green 64, blue 32 and alpha 128.
    return {GetRed(c), GetGreen(c), GetBlue(c), GetAlpha(c)};
}

std::string KTOstrelHelper::RGBHexString(const Ostrel::Color32& color)
{
    // Six digits and the terminating zero. A channel is one byte, so it never needs more than two
    // digits: (255, 128, 0) gives "ff8000".
    char text[7];
    std::snprintf(text, sizeof text, "%02x%02x%02x", color.r, color.g, color.b);
    return text;
}

float KTOstrelHelper::GetMagnitudeH(const Ostrel::Vector3& v)
{
    // The height is ignored: (3, 7, 4) gives 5.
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
    // The texture starts out 0 by 0; its width and height are read only after this decoding has
    // succeeded.
    if (!decoding.texture->LoadImage(jpgdata->data(), jpgdata->size()))
        return nullptr;
    std::vector<Ostrel::Color32> pixels = decoding.texture->GetPixels32();
    // The loop below indexes the alpha plane by pixel, so the lengths must match first: a 4 by 2
    // image needs exactly 8 bytes.
    if (pixels.size() != alpha_data->size())
        return nullptr;
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i].a = (*alpha_data)[i];
    // Created only after the last check, so the failing paths have nothing but the decoding
    // texture to destroy.
    Ostrel::Texture2D* result = Ostrel::Texture2D::Create(
        decoding.texture->Width(), decoding.texture->Height(), Ostrel::TextureFormat::ARGB32, false);
    result->SetPixels32(std::move(pixels));
    result->Apply();
    return result;
}

void KTOstrelHelper::ApplyMeshBounds(const OverrideMeshBounds& overrideMeshBounds)
{
    if (!overrideMeshBounds.meshFilters)
        return;
    for (const Ostrel::Handle<Ostrel::MeshFilter>& entry : *overrideMeshBounds.meshFilters)
    {
        Ostrel::MeshFilter* filter = entry.Get();
        // A filter that is gone and a filter without a mesh are both skipped; the remaining
        // entries are still handled.
        Ostrel::Mesh* mesh = filter != nullptr ? filter->SharedMesh() : nullptr;
        if (mesh == nullptr)
            continue;
        const Ostrel::Transform* place = filter->GetTransform();
        const Ostrel::Bounds& world = overrideMeshBounds.boundsInWorld;
        const Ostrel::Vector3 center = place->InverseTransformPoint(world.center);
        // Converted as a vector so that the filter's position does not enter the size: under an
        // unrotated filter with scale 2, a world size of (4, 4, 4) becomes (2, 2, 2).
        const Ostrel::Vector3 size = place->WorldToLocalMatrix().MultiplyVector(world.Size());
        // The mesh is shared, so the box applies wherever that mesh is used. If two listed filters
        // share one, the later filter's box stays.
        mesh->SetBounds(Ostrel::Bounds(center, size));
    }
}

StepRoutine KTOstrelHelper::StaticBatching(Ostrel::SceneObject* go, std::function<void(bool)> callback)
{
    // The handle is taken now: the routine's body starts only at its first
    // step, when go may be gone.
    return StaticBatchingSteps(Ostrel::Handle<Ostrel::SceneObject>(go), go == nullptr, std::move(callback));
}

// Handle, flag and callback are taken by value because the coroutine keeps its own copies between
// steps. The flag tells a call without an object, which ends with true, from an object destroyed
// before the first step, which ends with false; the handle gives null in both cases.
StepRoutine KTOstrelHelper::StaticBatchingSteps(Ostrel::Handle<Ostrel::SceneObject> root, bool noRoot,
                                                std::function<void(bool)> callback)
{
    if (!noRoot && root.Get() == nullptr)
    {
        // Destroyed before the first step.
        if (callback)
            callback(false);
        co_return;
    }
    // This plain pointer is used only before the first yield. Later steps ask the handle again,
    // since the object may be destroyed in between.
    Ostrel::SceneObject* go = root.Get();
    using Group = std::vector<Ostrel::Handle<Ostrel::SceneObject>>;
    // A vector keeps the groups in the order their materials are first met, which also decides the
    // batch numbers.
    std::vector<std::pair<std::string, Group>> groups;
    if (go != nullptr)
    {
        for (OverrideMeshBounds* o : go->GetComponentsInChildren<OverrideMeshBounds>(true))
        {
            if (o->bOverrideBounds)
                ApplyMeshBounds(*o);
        }
        for (Ostrel::MeshRenderer* renderer : go->GetComponentsInChildren<Ostrel::MeshRenderer>(true))
        {
            Ostrel::SceneObject* object = renderer->GetSceneObject();
            // Done before the static test, so objects that stay out of the batching are activated
            // too.
            if (!object->ActiveSelf())
                object->SetActive(true);
            if (!object->IsStatic() || object->GetComponent<NoBatchingComponent>() != nullptr)
                continue;
            const Ostrel::Material* material = renderer->SharedMaterial();
            if (material == nullptr)
                continue;
            // Compared by name, so different material objects with the same name fall into one
            // group; the batching step then gives all members the first one's material.
            auto group = std::find_if(groups.begin(), groups.end(),
                                      [&](const auto& g) { return g.first == material->Name(); });
            // The insertion may move the vector's storage, so the iterator is replaced by the one
            // it returns.
            if (group == groups.end())
                group = groups.insert(groups.end(), {material->Name(), {}});
            group->second.emplace_back(object);
        }
    }
    // Counts created batches, not groups: groups of 3, 1 and 2 objects give Batch0 and Batch1.
    int index = 0;
    bool success = true;
    for (std::size_t next = 0;; ++next)
    {
        // Without a root there are no groups, so the loop ends here at once with success. It also
        // comes before the root check, so a root destroyed after the last group was handled still
        // counts as success.
        if (next == groups.size())
            break;
        if (root.Get() == nullptr)
        {
            success = false;
            break;
        }
        // Members destroyed since the grouping drop out here. The plain pointers are used up
        // before the next yield.
        std::vector<Ostrel::SceneObject*> objects;
        for (const Ostrel::Handle<Ostrel::SceneObject>& member : groups[next].second)
        {
            if (member.Get() != nullptr)
                objects.push_back(member.Get());
        }
        // A group with one object left stays where it is and takes no step of its own.
        if (objects.size() < 2)
            continue;
        Ostrel::SceneObject* batch = Ostrel::SceneObject::Create("Batch" + std::to_string(index));
        ++index;
        Ostrel::Material* material = objects.front()->GetComponent<Ostrel::MeshRenderer>()->SharedMaterial();
        for (std::size_t k = 0; k < objects.size(); ++k)
        {
            // The object leaves its former parent, so a FindChild path through that parent no
            // longer reaches it.
            objects[k]->GetTransform()->SetParent(batch->GetTransform(), true);
            if (k > 0)
                objects[k]->GetComponent<Ostrel::MeshRenderer>()->SetSharedMaterial(material);
        }
        Ostrel::StaticBatching::Combine(objects, batch);
        // The batch object joins the root only after combining; until then it has no parent set
        // here.
        batch->GetTransform()->SetParent(root.Get()->GetTransform(), true);
        // Hands control back after each batch, the last one included, so after any batching the
        // callback runs in a later step.
        co_yield -1.0f;
    }
    // Calling an empty std::function would throw, so a missing callback is skipped.
    if (callback)
        callback(success);
}

Ostrel::SceneObject* KTOstrelHelper::FindChild(const Ostrel::SceneObject& obj, std::string_view name)
{
    const Ostrel::Transform* child = obj.GetTransform()->Find(name);
    return child != nullptr ? child->GetSceneObject() : nullptr;
}

Ostrel::SceneObject& KTOstrelHelper::RequireChild(const Ostrel::SceneObject& obj, std::string_view name)
{
    Ostrel::SceneObject* child = FindChild(obj, name);
    if (child == nullptr)
        throw std::runtime_error("Child with name " + std::string(name) + " not found in " + ObjectText(obj));
    return *child;
}

Ostrel::SceneObject* KTOstrelHelper::FindChildSceneObjectRecursively(Ostrel::SceneObject* obj,
                                                                     std::string_view name,
                                                                     const std::string* ignoreName)
{
    // Tested before the name match, so a node with both names is not found.
    if (obj == nullptr || (ignoreName != nullptr && obj->Name() == *ignoreName))
        return nullptr;
    if (obj->Name() == name)
        return obj;
    const Ostrel::Transform* transform = obj->GetTransform();
    for (int i = 0; i < transform->ChildCount(); ++i)
    {
        // The first hit ends the search, so a deeper match under an earlier child wins over a
        // later direct child.
        if (Ostrel::SceneObject* found =
                FindChildSceneObjectRecursively(transform->GetChild(i)->GetSceneObject(), name, ignoreName))
            return found;
    }
    return nullptr;
}

std::string KTOstrelHelper::ObjectText(const Ostrel::SceneObject& obj)
{
    return obj.Name() + " (Ostrel.SceneObject)";
}

// RequireChildComponent comes here both when the child is missing and when it lacks the component;
// the text is the same.
void KTOstrelHelper::ThrowMissingComponent(const Ostrel::SceneObject& obj, std::string_view name,
                                           const std::type_info& type)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    // Copied before the buffer is freed, since __cxa_demangle allocates it with malloc. If
    // demangling fails, the raw type name is used.
    std::string typeName = status == 0 && demangled != nullptr ? demangled : type.name();
    std::free(demangled);
    // Cuts everything up to the last "::", so "Ostrel::MeshFilter" becomes "MeshFilter".
    if (const auto colon = typeName.rfind("::"); colon != std::string::npos)
        typeName.erase(0, colon + 2);
    throw std::runtime_error("Component with child name " + std::string(name) + " and type " + typeName +
                             " not found in " + ObjectText(obj));
}
