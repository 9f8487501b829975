// FxLinkingEffectDrawCall: the one dynamic mesh that draws every beam of a
// material. Each beam owns a fixed slot of 2 vertices per node and 6 indices
// per segment; hidden segments are degenerate and indices are rewritten only
// when a beam's visible range changes. After the frame's updates it advances
// the fade-outs and uploads the mesh; 30 seconds after it went empty it
// releases its bundle reference and goes. Main thread only.
#pragma once

#include "platform/engine/Behaviour.h"
#include "platform/engine/Color32.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"
#include "world/FxLinkingEffect.h"

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel
{
class Mesh;
class MeshFilter;
class MeshRenderer;
} // namespace Ostrel

struct MESH_INDEX_INFO
{
    int vertsIndexOffset = 0;
    int vertsLength = 0;
    int indicesIndexOffset = 0;
    int indicesStartSegIndexOffset = 0;
    int indicesEndSegIndexOffset = 0;
    int indicesLength = 0;
};

struct FADE_OUT_INFO
{
    Ostrel::Handle<FxLinkingEffect> fx;
    std::shared_ptr<SegmentList> segmentData;
};

class FxLinkingEffectDrawCall : public Ostrel::Behaviour
{
public:
    FxLinkingEffectDrawCall() = default;

    static constexpr float m_cacheTime = 30.0f;
    static constexpr int kLayer = 10;

    // The draw call of the effect's material, made when missing (or when
    // the one in the map is gone); null without a material.
    static FxLinkingEffectDrawCall* RegisterDrawCall(FxLinkingEffect& linkingFx);
    // The living draw call of a material name, or null.
    static FxLinkingEffectDrawCall* Find(const std::string& materialName);
    static std::size_t Count();

    bool AddLinkingEffectToDrawCall(FxLinkingEffect& fx);
    void RemoveLinkingEffectFromDrawCall(FxLinkingEffect& fx);
    void UpdateDrawCallMesh(const FxLinkingEffect& fx, const SegmentList& segmentData);
    void AddFadeOutSegmentData(FxLinkingEffect& fx, std::shared_ptr<SegmentList> segmentData);
    void SetCapacity(int cap);

    const std::vector<Ostrel::Vector3>& verts() const { return mVerts; }
    const std::vector<Ostrel::Vector2>& uvs() const { return mUVs; }
    const std::vector<Ostrel::Color32>& colors() const { return mColors; }
    const std::vector<int>& indices() const { return mIndices; }
    const MESH_INDEX_INFO* InfoOf(const FxLinkingEffect& fx) const;
    Ostrel::Mesh* GetMesh() const { return mMesh.Get(); }
    Ostrel::MeshRenderer* GetRenderer() const { return mRenderer.Get(); }
    int ResId() const { return m_resId; }
    std::size_t FadeOutCount() const { return fadeOutSegmentData.size(); }

    // Releases every draw call's bundle reference, stops the beams still
    // drawn by them and destroys their scene objects; forgets the map and
    // the root.
    static void ClearStaticState();

protected:
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void UpdateMeshIndexInfo(MESH_INDEX_INFO& info) const;
    // True when the entry is finished.
    bool DrawFadeOut(FADE_OUT_INFO& entry, float dt);
    void ReleaseResource();

    static inline std::map<std::string, Ostrel::Handle<FxLinkingEffectDrawCall>> mDrawCalls;
    static inline Ostrel::Handle<Ostrel::Transform> goRoot;

    std::map<const FxLinkingEffect*, MESH_INDEX_INFO> mMeshIndexInfos;
    Ostrel::Handle<Ostrel::MeshRenderer> mRenderer;
    Ostrel::Handle<Ostrel::MeshFilter> mFilter;
    Ostrel::Handle<Ostrel::Mesh> mMesh;
    std::string mMatName;
    std::vector<Ostrel::Vector3> mVerts;
    std::vector<Ostrel::Vector2> mUVs;
    std::vector<Ostrel::Color32> mColors;
    std::vector<int> mIndices;
    int m_resId = 0;
    float m_lastReleaseTime = 0.0f;
    std::list<FADE_OUT_INFO> fadeOutSegmentData;
};
