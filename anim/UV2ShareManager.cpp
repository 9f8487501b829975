// Entries of shared lightmap coordinates and their loading.
#include "anim/UV2ShareManager.h"

#include "platform/engine/EngineLog.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"

#include <cstdio>

using namespace Ostrel;

namespace
{

// Load settles the start index, creates a root object and writes each entry's stored lightmap
// placement onto its target renderer. The UV2Data methods compare, refresh and print entries, and
// a missing object is printed with an empty name.
std::string NameOf(const Object* object)
{
    return object != nullptr ? object->Name() : std::string();
}

std::string Fixed6(float value)
{
    // The longest finite float needs 47 characters (sign, 39 digits, point, 6 decimals), so 64
    // leave room for the terminator.
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(value));
    return text;
}

} // namespace

bool UV2Data::operator==(const UV2Data& other) const
{
    // Two entries whose handles both give null also compare equal.
    return targetObj.Get() == other.targetObj.Get();
}

void UV2Data::UpdateValue(const UV2Data& other)
{
    // The target and its id stay untouched, so the entry remains equal to the same entries as
    // before.
    sourceObj = other.sourceObj;
    sourceObjInstanceID = other.sourceObjInstanceID;
    lightmapIndex = other.lightmapIndex;
    lightmapScaleOffset = other.lightmapScaleOffset;
}

std::string UV2Data::ToString() const
{
    const Vector4& so = lightmapScaleOffset;
    return "targetObj:" + NameOf(targetObj.Get()) + "\r\n" +
           "targetObjInstanceID:" + std::to_string(targetObjInstanceID) + "\r\n" +
           "lightmapIndex:" + std::to_string(lightmapIndex) + "\r\n" + "lightmapScaleOffset:(" +
           Fixed6(so.x) + ", " + Fixed6(so.y) + ", " + Fixed6(so.z) + ", " + Fixed6(so.w) + ")\r\n" +
           "sourceObj:" + NameOf(sourceObj.Get()) + "\r\n" +
           "sourceObjInstanceID:" + std::to_string(sourceObjInstanceID) + "\r\n";
}

void UV2ShareManager::Load(int lightmapStartIndex)
{
    if (lightmapStartIndex == kIndexFromData)
    {
        if (const MeshRenderer* renderer = index0Renderer.Get())
            lightmapStartIndex = renderer->LightmapIndex();
        else if (const Terrain* terrain = index0Terrain.Get())
            lightmapStartIndex = terrain->LightmapIndex();
        else
        {
            EngineLog::LogError("UV2ShareManager.Load: field index0Renderer and index0Terrain is null,Set "
                                "lightmapStartIndex to 0!");
            lightmapStartIndex = 0;
        }
    }
    // Each call creates another root, even for empty data; a repeated Load moves the targets to
    // the newest one.
    SceneObject* root = SceneObject::Create("UV2BatchRoot0");
    root->GetTransform()->SetParent(GetTransform());
    for (const UV2Data& entry : data)
    {
        MeshRenderer* target = entry.targetObj.Get();
        if (target == nullptr)
            continue;
        target->SetEnabled(true);
        target->GetTransform()->SetParent(root->GetTransform());
        // With a start index of 3, an entry of index 1 lands on lightmap 4.
        target->SetLightmapIndex(lightmapStartIndex + entry.lightmapIndex);
        target->SetLightmapScaleOffset(entry.lightmapScaleOffset);
    }
}
