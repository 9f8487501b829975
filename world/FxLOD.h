// FxLOD: the level-of-detail component on an effect template's root. It
// tells the effect manager the effect's cost at each global level of detail,
// and whenever the effect instance is turned on it shows the key parts of
// the instance's level and side (ally or enemy), restarts the particle
// systems, scales the trail widths and billboard sizes to the instance's
// scale and keeps chosen parts on the ground below them (a ray cast against
// the "Terrain" layer); turned off, it hides the key parts and stops and
// clears the particles. Main thread only.
//
// Template settings (lists of nodes or components are paths joined by ",",
// number lists numbers joined by ",", pose lists "x,y,z" joined by "|"):
//   allKeySceneObjects, priorities, flags, costLevels, particleSystems,
//   trailRenderers, oriTrailStartSize, billBoards, oriBillBoardsSize,
//   m_sizeInfoRecorded, billboardScaleProperty, suddenDisappearRenderers,
//   oriHiddenSuddenDisappearRenderers, alignGroundTransforms,
//   alignGroundLocalPosition, alignGroundLocalRotation (Euler angles in
//   degrees), linkingEffects; without the two pose lists the parts' poses when made are
//   the authored ones. generation, costLevel, oriParticlesSize,
//   billboardOffsetProperty, bRandomX and bRandomY are read and not used.
#pragma once

#include "luabridge/HostType.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/TemplateComponents.h"
#include "platform/engine/Vector3.h"

#include <string>
#include <vector>

namespace Ostrel
{
class ParticleSystem;
class TrailRenderer;
class Transform;
} // namespace Ostrel

// Side restrictions of a key part.
enum class SceneobjectFlags : int
{
    None = 0,
    AlliesOnly = 1,
    EnemyOnly = 2,
};

class FxLinkingEffect;

class FxLOD : public Ostrel::Behaviour
{
public:
    FxLOD() = default;

    static constexpr float upliftHeight = 10.0f;
    static constexpr float downCastDistance = 4.0f;
    static constexpr float maxSlopeDegree = 70.0f;
    static constexpr float distanceThreshold = 1.0f;

    void TurnEnable(bool enable, int threshold, float scale, int enableFlags);
    // Stops emitting (existing particles live on), hides the parts that
    // vanish at once and lets the beams fade out.
    void Stop();
    float GetParticleSystemsMaxLifeTime() const;
    bool CheckEnableFlags(int index, int enableFlags) const;
    void RecordSizeInformation();
    void RecordHiddenRenderers();
    void ResetPosRot();
    bool IsSizeRecorded() const { return m_sizeInfoRecorded; }
    void ScaleParticle(Ostrel::ParticleSystem& particle, float scale, float oriScale);
    // The ground point and normal below t; false (point zero) without a hit
    // or on a slope steeper than maxDegree.
    static bool GetHitNormal(const Ostrel::Transform& t, int layerMask, float maxDegree,
                             Ostrel::Vector3& point, Ostrel::Vector3& normal);
    int LayerMask() const { return layerMask; }

    static bool GetNormalFromHeightmap() { return getNormalFromHeightmap; }
    static void SetNormalFromHeightmap(bool value) { getNormalFromHeightmap = value; }
    static void ClearStaticState() { getNormalFromHeightmap = false; }

    static void Configure(Ostrel::Component& component,
                          const Ostrel::TemplateComponents::Properties& properties,
                          const Ostrel::TemplateContext& context);

    std::vector<Ostrel::Handle<Ostrel::SceneObject>> allKeySceneObjects;
    std::vector<int> priorities;
    std::vector<int> flags;
    std::vector<float> costLevels;
    std::vector<Ostrel::Handle<Ostrel::ParticleSystem>> particleSystems;
    std::vector<Ostrel::Handle<Ostrel::TrailRenderer>> trailRenderers;
    std::vector<float> oriTrailStartSize;
    std::vector<Ostrel::Handle<Ostrel::MeshRenderer>> billBoards;
    std::vector<float> oriBillBoardsSize;
    bool m_sizeInfoRecorded = false;
    std::string billboardScaleProperty = "_Scale";
    std::vector<Ostrel::Handle<Ostrel::Renderer>> suddenDisappearRenderers;
    std::vector<Ostrel::Handle<Ostrel::Renderer>> oriHiddenSuddenDisappearRenderers;
    std::vector<Ostrel::Handle<Ostrel::Transform>> alignGroundTransforms;
    std::vector<Ostrel::Vector3> alignGroundLocalPosition;
    std::vector<Ostrel::Quaternion> alignGroundLocalRotation;
    std::vector<Ostrel::Handle<FxLinkingEffect>> linkingEffects;

protected:
    void Awake() override;
    void LateUpdate() override;

private:
    void AlignToGround();
    void ScaleTrails(float scale);
    void ScaleBillboards(float scale);
    void RestoreAlignPose(std::size_t index);

    Ostrel::Handle<Ostrel::Transform> myT;
    int layerMask = 0;
    Ostrel::Vector3 lastPosition;
    bool needAlignGround = false;

    static inline bool getNormalFromHeightmap = false;
};

KT_HOST_TYPE(FxLOD);
