// The effect level-of-detail component: parts by level and side, particle
// restarts, trail and billboard sizes, and ground alignment.
#include "world/FxLOD.h"

#include "luabridge/LuaBind.h"

#include "platform/engine/Assets.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/ParticleSystem.h"
#include "platform/engine/Physics.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/TrailRenderer.h"
#include "platform/engine/Transform.h"
#include "util/OstrelExtensions.h"
#include "util/StopGameCleaner.h"
#include "world/FxLinkingEffect.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace
{

// The constant's value is never read. It exists so that its initializer registers the static reset
// during program start, before a game can be stopped.
[[maybe_unused]] const bool s_resetRegistered = StopGameCleaner::Register(&FxLOD::ClearStaticState);

constexpr float kDeg2Rad = 0.017453292f;
// Below this change a size is left as it is.
constexpr float kScaleDeadBand = 0.01f;

// Empty text gives no items rather than one empty item. A separator at the end adds nothing, so
// "1,2," gives two items, but "1,,2" gives three with an empty one in the middle, which goes on to
// the number or vector parser.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> items;
    if (text.empty())
        return items;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, separator);)
        items.push_back(item);
    return items;
}

template <class T> std::vector<T> Numbers(const std::string& key, const std::string& value)
{
    std::vector<T> result;
    for (const std::string& item : Split(value, ','))
    {
        if constexpr (std::is_same_v<T, int>)
            result.push_back(Ostrel::TemplateComponents::ToInt(key, item));
        else
            result.push_back(Ostrel::TemplateComponents::ToFloat(key, item));
    }
    return result;
}

// Vectors are separated by '|', not by commas, so each item reaches ToVector3 whole.
std::vector<Ostrel::Vector3> Vectors(const std::string& key, const std::string& value)
{
    std::vector<Ostrel::Vector3> result;
    for (const std::string& item : Split(value, '|'))
        result.push_back(Ostrel::TemplateComponents::ToVector3(key, item));
    return result;
}

// The result follows the order of ComponentsAt. That order matters for lists paired by index with
// a size list, such as trailRenderers with oriTrailStartSize.
template <class T>
std::vector<Ostrel::Handle<T>> ComponentHandles(const Ostrel::TemplateContext& context,
                                                const std::string& key, const std::string& value)
{
    std::vector<Ostrel::Handle<T>> result;
    for (T* component : context.ComponentsAt<T>(key, value))
        result.emplace_back(component);
    return result;
}

// factor = authored ÷ current × scale; nothing when the current value or the
// scale is 0 (the size would become infinite or NaN).
bool ScaleFactor(float authored, float current, float scale, float& factor)
{
    // Multiplying the current size by factor gives authored × scale, so repeated calls do not
    // compound. With authored 2, current 1 and scale 1.5 the factor is 3 and the size becomes 3;
    // the next call gets 2 / 3 × 1.5 = 1, which is inside the dead band, and returns false.
    if (current == 0.0f || scale == 0.0f)
        return false;
    factor = authored / current * scale;
    // A false return means leave the size alone. The finite test also stops overflow from a tiny
    // current value.
    return std::isfinite(factor) && std::fabs(factor - 1.0f) >= kScaleDeadBand;
}

} // namespace

// Fills the component from template text. List settings replace the earlier list instead of adding
// to it. The keys named in the last condition are accepted but have no effect here; an unlisted
// key throws, and settings applied before it stay applied.
void FxLOD::Configure(Ostrel::Component& component, const Ostrel::TemplateComponents::Properties& properties,
                      const Ostrel::TemplateContext& context)
{
    auto& lod = static_cast<FxLOD&>(component);
    bool posesGiven = false;
    bool rotationsGiven = false;
    for (const auto& [key, value] : properties)
    {
        if (key == "allKeySceneObjects")
        {
            lod.allKeySceneObjects.clear();
            for (Ostrel::SceneObject* obj : context.Objects(key, value))
                lod.allKeySceneObjects.emplace_back(obj);
        }
        else if (key == "priorities")
            lod.priorities = Numbers<int>(key, value);
        else if (key == "flags")
            lod.flags = Numbers<int>(key, value);
        else if (key == "costLevels")
            lod.costLevels = Numbers<float>(key, value);
        else if (key == "particleSystems")
            lod.particleSystems = ComponentHandles<Ostrel::ParticleSystem>(context, key, value);
        else if (key == "linkingEffects")
            lod.linkingEffects = ComponentHandles<FxLinkingEffect>(context, key, value);
        else if (key == "trailRenderers")
            lod.trailRenderers = ComponentHandles<Ostrel::TrailRenderer>(context, key, value);
        else if (key == "oriTrailStartSize")
            lod.oriTrailStartSize = Numbers<float>(key, value);
        else if (key == "billBoards")
            lod.billBoards = ComponentHandles<Ostrel::MeshRenderer>(context, key, value);
        else if (key == "oriBillBoardsSize")
            lod.oriBillBoardsSize = Numbers<float>(key, value);
        else if (key == "m_sizeInfoRecorded")
            lod.m_sizeInfoRecorded = Ostrel::TemplateComponents::ToBool(key, value);
        else if (key == "billboardScaleProperty")
            lod.billboardScaleProperty = value;
        else if (key == "suddenDisappearRenderers")
            lod.suddenDisappearRenderers = ComponentHandles<Ostrel::Renderer>(context, key, value);
        else if (key == "oriHiddenSuddenDisappearRenderers")
            lod.oriHiddenSuddenDisappearRenderers = ComponentHandles<Ostrel::Renderer>(context, key, value);
        else if (key == "alignGroundTransforms")
        {
            lod.alignGroundTransforms.clear();
            for (Ostrel::SceneObject* obj : context.Objects(key, value))
                lod.alignGroundTransforms.emplace_back(obj->GetTransform());
        }
        else if (key == "alignGroundLocalPosition")
        {
            lod.alignGroundLocalPosition = Vectors(key, value);
            posesGiven = true;
        }
        else if (key == "alignGroundLocalRotation")
        {
            lod.alignGroundLocalRotation.clear();
            for (const Ostrel::Vector3& euler : Vectors(key, value))
                lod.alignGroundLocalRotation.push_back(Ostrel::Quaternion::Euler(euler.x, euler.y, euler.z));
            rotationsGiven = true;
        }
        else if (key != "generation" && key != "costLevel" && key != "oriParticlesSize" &&
                 key != "billboardOffsetProperty" && key != "bRandomX" && key != "bRandomY")
            throw std::invalid_argument("unknown FxLOD setting " + key);
    }
    // This waits until the loop is over because the align transforms may come after other keys.
    // Poses that were not given are taken from the transforms as they stand now, index by index,
    // so that RestoreAlignPose has something to return to.
    if (!posesGiven)
    {
        lod.alignGroundLocalPosition.clear();
        for (const auto& t : lod.alignGroundTransforms)
            lod.alignGroundLocalPosition.push_back(t->LocalPosition());
    }
    if (!rotationsGiven)
    {
        lod.alignGroundLocalRotation.clear();
        for (const auto& t : lod.alignGroundTransforms)
            lod.alignGroundLocalRotation.push_back(t->LocalRotation());
    }
}

void FxLOD::Awake()
{
    // A template that sets m_sizeInfoRecorded supplies its own trail and billboard lists, and
    // scanning here would overwrite them.
    if (!m_sizeInfoRecorded)
        RecordSizeInformation();
    myT = GetTransform();
    // Without a "Terrain" layer nothing is ground.
    const int terrain = Ostrel::LayerMask::NameToLayer("Terrain");
    // The mask has one bit for the layer: layer 8 gives 256. The unsigned 1 keeps the shift valid
    // for layer 31. A mask of 0 matches no layer, so the ground ray then finds nothing.
    layerMask = terrain >= 0 ? static_cast<int>(1u << (terrain % 32)) : 0;
}

// Rebuilds the trail and billboard lists with their sizes as they are at this moment, and later
// scaling treats those as the authored sizes. Calling it after TurnEnable has scaled the effect
// would make the scaled sizes the new base. Each renderer and its size are pushed together, so the
// indexes stay paired.
void FxLOD::RecordSizeInformation()
{
    m_sizeInfoRecorded = true;
    trailRenderers.clear();
    oriTrailStartSize.clear();
    for (Ostrel::TrailRenderer* trail :
         GetSceneObject()->GetComponentsInChildren<Ostrel::TrailRenderer>(true))
    {
        trailRenderers.emplace_back(trail);
        oriTrailStartSize.push_back(trail->StartWidth());
    }
    billBoards.clear();
    oriBillBoardsSize.clear();
    for (Ostrel::MeshRenderer* renderer :
         GetSceneObject()->GetComponentsInChildren<Ostrel::MeshRenderer>(true))
    {
        const Ostrel::Material* material = renderer->SharedMaterial();
        if (!material)
            continue;
        std::string shader = material->Shader();
        // The prefix test below ignores case. The lambda takes unsigned char because std::tolower
        // is undefined for negative char values.
        std::transform(shader.begin(), shader.end(), shader.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (!shader.starts_with("billboard/vertexcolor/"))
            continue;
        billBoards.emplace_back(renderer);
        oriBillBoardsSize.push_back(material->GetFloat(billboardScaleProperty));
    }
}

// Notes which of the sudden-disappear renderers are disabled right now, so that TurnEnable can
// keep them hidden. It must run before Stop, which disables them all and would make every one
// count as hidden by design.
void FxLOD::RecordHiddenRenderers()
{
    oriHiddenSuddenDisappearRenderers.clear();
    for (const auto& renderer : suddenDisappearRenderers)
    {
        if (renderer && !renderer->Enabled())
            oriHiddenSuddenDisappearRenderers.push_back(renderer);
    }
}

void FxLOD::ResetPosRot()
{
    Ostrel::EngineLog::Log("Reset Pos Rot");
    for (std::size_t i = 0; i < alignGroundTransforms.size(); ++i)
        RestoreAlignPose(i);
}

void FxLOD::RestoreAlignPose(std::size_t index)
{
    Ostrel::Transform* t = alignGroundTransforms[index].Get();
    if (!t)
        return;
    // Each list is checked on its own, since a template may give fewer poses than transforms. A
    // transform without a recorded value keeps its present one.
    if (index < alignGroundLocalRotation.size())
        t->SetLocalRotation(alignGroundLocalRotation[index]);
    if (index < alignGroundLocalPosition.size())
        t->SetLocalPosition(alignGroundLocalPosition[index]);
}

// Decides whether a part may show for the side in bit 0 of enableFlags, where a set bit means an
// enemy effect. An enemy effect hides AlliesOnly parts, and an effect with the bit clear hides
// EnemyOnly parts. Parts with neither flag, or with no entry in flags, show for both.
bool FxLOD::CheckEnableFlags(int index, int enableFlags) const
{
    if (index < 0 || flags.size() < static_cast<std::size_t>(index) + 1)
        return true;
    const int f = flags[static_cast<std::size_t>(index)];
    const bool enemyEffect = (enableFlags & 1) != 0;
    if (enemyEffect && (f & static_cast<int>(SceneobjectFlags::AlliesOnly)) != 0)
        return false;
    return (f & static_cast<int>(SceneobjectFlags::EnemyOnly)) == 0 || enemyEffect;
}

// Switches the effect on at a detail level, or off. Switching on runs in a fixed order: renderers,
// parts, sizes, then particles. Switching off deactivates the key parts and empties the particle
// systems, and leaves renderers, sizes and linked effects alone.
void FxLOD::TurnEnable(bool enable, int threshold, float scale, int enableFlags)
{
    // Awake may not have run yet, and ScaleBillboards reads a missing transform as world scale 0,
    // which would skip every billboard.
    if (!myT)
        myT = GetTransform();
    if (!enable)
    {
        for (const auto& part : allKeySceneObjects)
        {
            if (part)
                part->SetActive(false);
        }
        for (const auto& system : particleSystems)
        {
            if (system)
            {
                system->Stop(false);
                system->Clear(false);
            }
        }
        return;
    }
    // Forces an alignment at the next LateUpdate even if the root has not moved beyond the
    // distance threshold.
    if (!alignGroundTransforms.empty())
        needAlignGround = true;
    // Undoes the hiding done by Stop. All listed renderers are enabled first, then the ones
    // recorded as hidden are disabled again, so swapping the two loops would show renderers that
    // should stay hidden.
    for (const auto& renderer : suddenDisappearRenderers)
    {
        if (renderer && !renderer->Enabled())
            renderer->SetEnabled(true);
    }
    for (const auto& renderer : oriHiddenSuddenDisappearRenderers)
    {
        if (renderer && renderer->Enabled())
            renderer->SetEnabled(false);
    }
    if (!allKeySceneObjects.empty())
    {
        // A part without an entry in priorities counts as priority 0.
        const auto priorityAt = [this](std::size_t i) { return i < priorities.size() ? priorities[i] : 0; };
        int target = 0;
        // Threshold 0 selects one exact priority: -1 if some part has it, otherwise 0. With
        // priorities -1, 0, 5 and 10, threshold 0 shows only the first part, while threshold 5
        // shows the second and third. A part with -1 is therefore never shown at a non-zero
        // threshold.
        if (threshold == 0 && std::find(priorities.begin(), priorities.end(), -1) != priorities.end())
            target = -1;
        for (std::size_t i = 0; i < allKeySceneObjects.size(); ++i)
        {
            Ostrel::SceneObject* part = allKeySceneObjects[i].Get();
            if (!part)
                continue;
            const int p = priorityAt(i);
            const bool byLevel = threshold != 0 ? (p >= 0 && p <= threshold) : p == target;
            part->SetActive(byLevel && CheckEnableFlags(static_cast<int>(i), enableFlags));
        }
    }
    ScaleTrails(scale);
    ScaleBillboards(scale);
    // Particles come last because the test needs the final active state of the parts. Systems
    // under a part just switched off are skipped; the others are cleared so that they restart
    // without leftover particles.
    for (const auto& system : particleSystems)
    {
        if (system && system->GetSceneObject()->ActiveInHierarchy())
        {
            system->Clear(false);
            system->Play(false);
        }
    }
}

// Brings each start width to its recorded width × scale and multiplies the end width by the same
// factor, which keeps the taper. For example, a trail recorded at 2 with widths 2 and 1 becomes 3
// and 1.5 at scale 1.5.
void FxLOD::ScaleTrails(float scale)
{
    for (std::size_t i = 0; i < trailRenderers.size() && i < oriTrailStartSize.size(); ++i)
    {
        Ostrel::TrailRenderer* trail = trailRenderers[i].Get();
        float factor = 1.0f;
        if (!trail || !ScaleFactor(oriTrailStartSize[i], trail->StartWidth(), scale, factor))
            continue;
        trail->SetStartWidth(trail->StartWidth() * factor);
        trail->SetEndWidth(trail->EndWidth() * factor);
    }
}

void FxLOD::ScaleBillboards(float scale)
{
    // World scale 0 stands for a missing transform as well as a flattened root. Both skip the
    // resizing below, which divides by this value.
    const float worldScale = myT ? myT->LossyScale().x : 0.0f;
    for (std::size_t i = 0; i < billBoards.size() && i < oriBillBoardsSize.size(); ++i)
    {
        Ostrel::MeshRenderer* billboard = billBoards[i].Get();
        if (!billboard)
            continue;
        const Ostrel::Material* material = billboard->SharedMaterial();
        if (!material || !material->HasProperty(billboardScaleProperty))
        {
            Ostrel::EngineLog::LogWarning("mat: " + (material ? material->Name() : std::string("null")) +
                                          " dosen't have a property: " + billboardScaleProperty + "  @ " +
                                          GetSceneObject()->Name());
            continue;
        }
        const float current = material->GetFloat(billboardScaleProperty);
        float factor = 1.0f;
        if (worldScale == 0.0f || !ScaleFactor(oriBillBoardsSize[i], current, scale, factor))
            continue;
        // The local scale cancels the root's world scale, read from x alone: a root at 2 gives
        // 0.5. The visible size then comes from the material property. Nothing is written when the
        // factor falls in the dead band.
        const float inverse = 1.0f / worldScale;
        billboard->GetTransform()->SetLocalScale({inverse, inverse, inverse});
        OstrelExtensions::RendererExtension::SetFloatProperty(billboard, billboardScaleProperty,
                                                              current * factor);
    }
}

// Ends the effect without deactivating its parts or clearing its particles, unlike TurnEnable with
// enable false. The sudden-disappear renderers are switched off at once. TurnEnable with enable
// true brings them back.
void FxLOD::Stop()
{
    for (const auto& system : particleSystems)
    {
        if (system)
            system->Stop(true);
    }
    for (const auto& renderer : suddenDisappearRenderers)
    {
        if (renderer)
            renderer->SetEnabled(false);
    }
    for (const auto& fx : linkingEffects)
    {
        if (fx)
            fx->Stop(false);
    }
}

// Gives the longest start lifetime among the listed systems that still exist, or 0 if there are
// none.
float FxLOD::GetParticleSystemsMaxLifeTime() const
{
    float longest = 0.0f;
    for (const auto& system : particleSystems)
    {
        if (system)
            longest = std::max(longest, system->Main().startLifetimeMultiplier);
    }
    return longest;
}

// Brings the start size to oriScale × scale and applies the same factor to the other start values.
// With oriScale 2, a current size of 4 and scale 1, the factor is 0.5, so speed and gravity are
// halved too. A current size of 0 changes nothing and logs nothing.
void FxLOD::ScaleParticle(Ostrel::ParticleSystem& particle, float scale, float oriScale)
{
    if (scale == 0.0f)
    {
        Ostrel::EngineLog::LogError("should not scale to 0, skipped.");
        return;
    }
    Ostrel::ParticleMainModule& main = particle.Main();
    float factor = 1.0f;
    if (!ScaleFactor(oriScale, main.startSize, scale, factor))
        return;
    main.startSize *= factor;
    main.startSpeed *= factor;
    main.startRotation *= factor;
    main.gravityModifier *= factor;
}

// Looks for ground under t that is no steeper than maxDegree. Callers must check the result before
// using the outputs: on a miss they are the origin and straight up, and on ground that is too
// steep normal holds the real hit while point stays at the origin.
bool FxLOD::GetHitNormal(const Ostrel::Transform& t, int mask, float maxDegree, Ostrel::Vector3& point,
                         Ostrel::Vector3& normal)
{
    point = Ostrel::Vector3::Zero();
    normal = Ostrel::Vector3::Up();
    // The ray starts above the transform so that ground slightly higher than it is still found.
    // The lift is added to the ray's length, so it still reaches downCastDistance below the
    // transform.
    const Ostrel::Vector3 origin = t.Position() + Ostrel::Vector3::Up() * upliftHeight;
    Ostrel::RaycastHit hit;
    if (!Ostrel::Physics::Raycast(origin, Ostrel::Vector3(0.0f, -1.0f, 0.0f), hit,
                                  upliftHeight + downCastDistance, mask))
        return false;
    normal = hit.normal;
    // For a unit normal, y is the cosine of the slope angle, so steeper ground has a smaller y.
    // With a limit of 60 degrees, anything below 0.5 is refused.
    if (normal.y < std::cos(maxDegree * kDeg2Rad))
        return false;
    point = hit.point;
    return true;
}

void FxLOD::AlignToGround()
{
    for (std::size_t i = 0; i < alignGroundTransforms.size(); ++i)
    {
        Ostrel::Transform* t = alignGroundTransforms[i].Get();
        if (!t)
            continue;
        // The height-map source is not there: the ray cast serves both ways.
        Ostrel::Vector3 point;
        Ostrel::Vector3 normal;
        if (!GetHitNormal(*t, layerMask, maxSlopeDegree, point, normal))
        {
            RestoreAlignPose(i);
            return;
        }
        // The facing comes from the root's right axis, so the part keeps the effect's heading
        // while tilting with the slope. On flat ground with an unrotated root, right (1,0,0)
        // crossed with normal (0,1,0) gives forward (0,0,1).
        const Ostrel::Vector3 right = myT->Rotation() * Ostrel::Vector3::Right();
        t->SetPosition(point);
        t->SetRotation(Ostrel::Quaternion::LookRotation(Ostrel::Vector3::Cross(right, normal), normal));
    }
}

void FxLOD::LateUpdate()
{
    if (alignGroundTransforms.empty())
        return;
    if (!myT)
        myT = GetTransform();
    const Ostrel::Vector3 position = myT->Position();
    // Squared lengths avoid a square root. lastPosition changes only when the threshold is passed,
    // so slow drift adds up over frames until it triggers an alignment.
    if ((position - lastPosition).SqrMagnitude() > distanceThreshold * distanceThreshold)
    {
        lastPosition = position;
        needAlignGround = true;
    }
    if (needAlignGround)
    {
        AlignToGround();
        // The flag is cleared whether or not ground was found. The next ray cast waits until the
        // root moves far enough again or TurnEnable sets the flag.
        needAlignGround = false;
    }
}

// The quoted names are what Lua scripts use, so changing one breaks the scripts that call it, even
// if the C++ member keeps its name.
KT_BIND_CLASS(FxLOD, Ostrel::Behaviour, "FxLOD", true, LuaBind::Method<&FxLOD::TurnEnable>("TurnEnable"),
              LuaBind::Method<&FxLOD::Stop>("Stop"),
              LuaBind::Method<&FxLOD::GetParticleSystemsMaxLifeTime>("GetParticleSystemsMaxLifeTime"),
              LuaBind::Method<&FxLOD::CheckEnableFlags>("CheckEnableFlags"),
              LuaBind::Method<&FxLOD::RecordSizeInformation>("RecordSizeInformation"),
              LuaBind::Method<&FxLOD::RecordHiddenRenderers>("RecordHiddenRenderers"),
              LuaBind::Method<&FxLOD::ResetPosRot>("ResetPosRot"),
              LuaBind::Method<&FxLOD::IsSizeRecorded>("IsSizeRecorded"),
              LuaBind::Field<&FxLOD::costLevels>("costLevels"),
              LuaBind::Field<&FxLOD::priorities>("priorities"),
              LuaBind::Property<&FxLOD::GetNormalFromHeightmap, &FxLOD::SetNormalFromHeightmap>(
                  "getNormalFromHeightmap"));
